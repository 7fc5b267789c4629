/*
 * Passes a program body's status through, and maps exceptions to status 1 by handlers ordered from
 * specific to general.
 */
#include "host/common/guarded_main.h"

#include <cstdio>
#include <exception>
#include <new>

#include "host/common/quoting.h"

int guarded_main(const char* program, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    // Builds no string, since memory has just run out.
    std::fprintf(stderr, "%s: out of memory\n", program);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", program, quoted_input(failure.what()).c_str());
  } catch (...) {
    std::fprintf(stderr, "%s: stopped by an unexpected failure\n", program);
  }
  return 1;
}
