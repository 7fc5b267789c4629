// Counts the calls from WebAssembly into JavaScript: an init script for the page that wraps every function the
// module imports before it is instantiated. window.tq_calls then holds { total, at_instantiation_ms,
// at_first_frame } (the count when the first picture reached the canvas).
'use strict';

function count_wasm_calls() {
  const counter = { total: 0, instantiated_ms: null, at_first_frame: null };
  window.tq_calls = counter;
  const wrap = imports => {
    const wrapped = {};
    for (const [module_name, members] of Object.entries(imports)) {
      wrapped[module_name] = {};
      for (const [name, member] of Object.entries(members)) {
        wrapped[module_name][name] = typeof member !== 'function' ? member : function () {
          counter.total++;
          if (counter.at_first_frame === null && window.tq && window.tq.first_frame_ms !== null)
            counter.at_first_frame = counter.total - 1;
          return member.apply(this, arguments);
        };
      }
    }
    return wrapped;
  };
  const note = result => {
    counter.instantiated_ms = performance.now();
    return result;
  };
  const instantiate = WebAssembly.instantiate, instantiate_streaming = WebAssembly.instantiateStreaming;
  WebAssembly.instantiate = (source, imports) => instantiate(source, wrap(imports || {})).then(note);
  if (instantiate_streaming)
    WebAssembly.instantiateStreaming = (source, imports) => instantiate_streaming(source, wrap(imports || {})).then(note);
}

module.exports = { count_wasm_calls };
