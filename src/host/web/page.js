// The page around the magazine: the canvas and its scaling, the keys that
// went down and are not yet taken, and the waits of the web host. The web
// host's C++ reaches it as tqPage; window.tq tells how the run stands.
var tqPage = (function () {
  'use strict';

  // Flags of a key-down record, as web_host.cpp reads them.
  var flag = { shift: 1, ctrl: 2, alt: 4, alt_graph: 8, repeat: 16, caps_lock: 32, num_lock: 64, meta: 128 };
  // The waits: until a key goes down; or also until the next animation frame; or also about one frame's time.
  var wait_key = 0, wait_frame = 1, wait_pause = 2;
  var pause_ms = 16;
  var frame_fallback_ms = 100;  // a hidden page gets no animation frames

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var keys = [];      // key-down records the magazine has not taken yet
  var wake = null;    // ends the wait in progress
  var ended = false;

  // How the run stands, for anyone who looks: the page's tests and its measurements.
  var status = {
    idle: false,          // the magazine waits for a key, with every key taken and the screen shown
    waits: 0,             // waits begun
    frames: 0,            // pictures put on the canvas
    shift_state: 0,       // the magazine's shift-state byte at the last wait
    first_frame_ms: null, // performance.now() when the first picture was put on the canvas
    ended: false,         // the program has ended; the last page stays
    error: null,          // the message of an error that ended the program
  };
  window.tq = status;

  // The largest whole factor (in device pixels) at which the screen fits the page.
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var factor = Math.max(1, Math.floor(Math.min(window.innerWidth * ratio / canvas.width,
                                                 window.innerHeight * ratio / canvas.height)));
    canvas.style.width = (canvas.width * factor / ratio) + 'px';
    canvas.style.height = (canvas.height * factor / ratio) + 'px';
  }

  // Keys the browser keeps for itself: its shortcuts with Ctrl, Alt or the command key, F11 (full screen) and
  // F12 (developer tools). Every other key is the magazine's and does nothing else: no scrolling, no quick find,
  // no leaving the page (F1-F10, Space, Tab, Backspace, the arrows and "/" included).
  function browser_keeps(event) {
    return event.ctrlKey || event.altKey || event.metaKey || event.code === 'F11' || event.code === 'F12';
  }

  function on_key_down(event) {
    if (ended || event.isComposing) return;
    var flags = (event.shiftKey ? flag.shift : 0) | (event.ctrlKey ? flag.ctrl : 0) |
                (event.altKey ? flag.alt : 0) | (event.getModifierState('AltGraph') ? flag.alt_graph : 0) |
                (event.repeat ? flag.repeat : 0) | (event.getModifierState('CapsLock') ? flag.caps_lock : 0) |
                (event.getModifierState('NumLock') ? flag.num_lock : 0) | (event.metaKey ? flag.meta : 0);
    keys.push({ code: event.code || '', key: event.key || '', flags: flags });
    if (!browser_keeps(event)) event.preventDefault();
    status.idle = false;
    if (wake !== null) wake();
  }

  window.addEventListener('keydown', on_key_down, true);
  window.addEventListener('resize', fit);
  fit();
  canvas.focus({ preventScroll: true });
  window.addEventListener('load', function () {
    window.focus();
    canvas.focus({ preventScroll: true });
  });

  return {
    flag: flag,

    // The oldest key-down record, or null.
    take_key: function () { return keys.length > 0 ? keys.shift() : null; },

    // A promise that a wait of the given kind resolves. Keys already down end it at once.
    wait: function (kind) {
      status.waits++;
      return new Promise(function (resolve) {
        if (keys.length > 0) return resolve();
        var timer = null, frame = null;
        wake = function () {
          wake = null;
          if (timer !== null) clearTimeout(timer);
          if (frame !== null) cancelAnimationFrame(frame);
          resolve();
        };
        if (kind === wait_frame) {
          frame = requestAnimationFrame(function () { frame = null; wake(); });
          timer = setTimeout(function () { timer = null; wake(); }, frame_fallback_ms);
        } else if (kind === wait_pause) {
          timer = setTimeout(function () { timer = null; wake(); }, pause_ms);
        }
      });
    },

    // The magazine is about to wait with nothing left to do.
    report_idle: function (shift_state) {
      status.shift_state = shift_state;
      status.idle = keys.length === 0;
    },

    // Puts a picture of RGBA pixels on the canvas, resizing it when the screen's size changed.
    put_picture: function (pixels, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        fit();
      }
      context.putImageData(new ImageData(pixels, width, height), 0, 0);
      status.frames++;
      if (status.first_frame_ms === null) status.first_frame_ms = performance.now();
    },

    // The program has ended: the last page stays, and the keyboard is the browser's again.
    end: function (shift_state, error) {
      ended = true;
      keys.length = 0;
      window.removeEventListener('keydown', on_key_down, true);
      status.shift_state = shift_state;
      status.error = error;
      status.idle = true;
      status.ended = true;
      if (error !== null) console.error('torval-quine: ' + error);
    },
  };
})();
