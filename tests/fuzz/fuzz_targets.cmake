# The libFuzzer targets, built only by the fuzz preset (clang++, -fsanitize=fuzzer,address,undefined), which
# includes this file right after project() through CMAKE_PROJECT_torval_quine_INCLUDE. The targets are made at
# the end of the top directory, once the libraries they link are defined. The libraries are compiled with
# coverage instrumentation (-fsanitize=fuzzer-no-link in the preset's flags); each target links the fuzzer's
# own main. scripts/fuzz.sh runs them.
set(TQ_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

function(tq_fuzz_targets)
  foreach(target macro_fuzz draw_console_fuzz key_script_fuzz)
    add_executable(${target} ${TQ_FUZZ_DIR}/${target}.cpp)
    target_link_libraries(${target} PRIVATE tq_headless_host tq_draw_console)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fuzz)
  endforeach()
endfunction()

cmake_language(DEFER CALL tq_fuzz_targets)
