// The page around the magazine: loading the WebAssembly and saying what went wrong, the canvas and its
// scaling, the keys that went down (on the keyboard, the on-screen key bar or the device's own keyboard) and are
// not yet taken, the screen's text for screen readers, and the waits of the web host. The web host's C++
// reaches it as tqPage; window.tq tells how the run stands.
var tqPage = (function () {
  'use strict';

  // Flags of a key-down record, as web_host.cpp reads them.
  var flag = { shift: 1, ctrl: 2, alt: 4, alt_graph: 8, repeat: 16, caps_lock: 32, num_lock: 64, meta: 128 };
  // The waits: until a key goes down; or also until the page has been painted.
  var wait_shown = 1;
  var frame_fallback_ms = 100;  // a hidden page gets no animation frames

  var screen_width = 640, screen_height = 480;  // the screen's pixels: 640 x 480, or 640 x 400 for the text screen

  var element = function (id) { return document.getElementById(id); };
  var canvas = element('screen');
  var stage = element('stage');
  var message = element('message');
  var key_bar = element('key-bar');
  var legend = element('legend');
  var typing = element('typing');
  var screen_text = element('screen-text');
  var context = canvas.getContext('2d', { alpha: false });
  // The screen at one canvas pixel a pixel; the visible canvas holds it scaled by a whole factor.
  var picture = document.createElement('canvas');
  var picture_context = picture.getContext('2d', { alpha: false });
  var last_pixels = 0;  // where the screen as last put on the page lies in the module's memory (RGBA), or 0
  var keys = [];      // key-down records the magazine has not taken yet
  var wake = null;    // ends the wait in progress
  var ended = false;
  var taps_count = false;  // a tap on the screen counts as a key (the title page and the masthead)
  var bar_chosen = false;  // the reader showed or hid the key bar: it stays as chosen

  // How the run stands, for anyone who looks: the page's tests and its measurements.
  var status = {
    idle: false,          // the magazine waits for a key, with every key taken and the screen shown
    waits: 0,             // waits begun
    frames: 0,            // pictures put on the canvas
    screen: [640, 480],   // the size of the screen shown, in its own pixels
    shift_state: 0,       // the magazine's shift-state byte at the last wait
    first_frame_ms: null, // performance.now() when the first picture was put on the canvas
    ended: false,         // the program has ended; the last page stays
    error: null,          // what stopped the page or the magazine, as the reader is told it
  };
  window.tq = status;

  // --- What the reader is told ---

  function say(text) {
    message.textContent = text;
    message.hidden = false;
  }

  // The page cannot go on: the message takes the canvas's place.
  function fail(text) {
    if (status.error !== null) return;
    status.error = text;
    status.idle = true;
    status.ended = true;
    ended = true;
    canvas.hidden = true;
    say(text);
    console.error('torval-quine: ' + text);
  }

  var from_disk = location.protocol === 'file:';

  function loading_failed(reason) {
    if (typeof WebAssembly !== 'object') {
      fail('This browser cannot run WebAssembly, which the magazine needs. Open the page in a current version ' +
           'of Firefox, Chrome, Edge or Safari.');
    } else if (from_disk) {
      fail('The browser refused to load torval-quine.wasm from the disk (' + reason + '). Open ' +
           'torval-quine.html, the page in one file, instead, or serve this folder with a web server.');
    } else {
      fail('The magazine could not be loaded: torval-quine.wasm ' + reason + '. Reload the page; if this ' +
           'stays, the files on the server are incomplete.');
    }
  }

  say('Loading the magazine\u2026');

  // The module's instantiation, done here so that every way it can fail is told: no WebAssembly, the file
  // missing or refused, a page opened from the disk. The page in one file carries the module inside it.
  Module.instantiateWasm = function (imports, receive) {
    if (typeof WebAssembly !== 'object') {
      loading_failed('');
      return {};
    }
    var cannot_run = function (error) {
      throw new Error('is not a module this browser can run (' + error + ')');
    };
    var instantiated;
    if (isDataURI(wasmBinaryFile)) {
      instantiated = WebAssembly.instantiate(getBinary(wasmBinaryFile), imports).catch(cannot_run);
    } else {
      // Compiled while it downloads, when the server says what it is (the browser then also keeps the compiled code).
      instantiated = fetch(wasmBinaryFile, { credentials: 'same-origin' }).then(function (response) {
        if (!response.ok) throw new Error('is missing (the server answered ' + response.status + ')');
        var type = response.headers.get('Content-Type') || '';
        if (typeof WebAssembly.instantiateStreaming === 'function' && type.indexOf('application/wasm') === 0)
          return WebAssembly.instantiateStreaming(response, imports).catch(cannot_run);
        return response.arrayBuffer().then(function (buffer) {
          return WebAssembly.instantiate(buffer, imports).catch(cannot_run);
        });
      }, function (error) {
        throw new Error(from_disk ? String(error.message || error) : 'could not be fetched (' + error + ')');
      });
    }
    instantiated.then(function (result) {
      receive(result.instance, result.module);
    }, function (error) {
      loading_failed(error.message || String(error));
    });
    return {};
  };
  // A run that stopped leaves the program by the exception the runtime ends a program with; when it stops after a
  // wait, that exception reaches the browser from the promise that woke the program: it is no error.
  window.addEventListener('unhandledrejection', function (event) {
    if (event.reason === 'unwind') event.preventDefault();
  });
  Module.onAbort = function (what) {
    if (typeof WebAssembly !== 'object') return loading_failed('');
    fail('The magazine stopped: ' + (what || 'it ran out of memory') + '. Reload the page to start it again.');
  };

  // --- Fit ---

  // Lays out the page: the panel (key bar, legend, buttons) beside the screen when the window is wider than
  // 4:3, else below it; the screen fills the largest 4:3 area left (the 640 x 400 text screen too, as a monitor
  // shows it). The picture is shown pixel for pixel at a whole factor of device pixels when that covers the area
  // to within 5 %; otherwise the canvas holds it scaled up by the next whole factors and the browser smooths it
  // down to the area, which keeps its pixels sharp at any size.
  function fit() {
    document.body.classList.toggle('wide', window.innerWidth * 3 > window.innerHeight * 4);
    var ratio = window.devicePixelRatio || 1;
    // The 4:3 area, in device pixels.
    var area = stage.getBoundingClientRect();
    var width = Math.floor(Math.min(area.width * ratio, area.height * ratio * 4 / 3));
    var height = Math.floor(width * 3 / 4);
    var whole = Math.floor(Math.min(width / screen_width, height / screen_height));
    var exact = whole >= 1 && screen_width * whole >= 0.95 * width && screen_height * whole >= 0.95 * height;
    // Pixel for pixel, the canvas holds the screen as it is and the browser enlarges it by the whole factor.
    var across = exact ? 1 : Math.max(1, Math.ceil(width / screen_width));
    var down = exact ? 1 : Math.max(1, Math.ceil(height / screen_height));
    if (exact) {
      width = screen_width * whole;
      height = screen_height * whole;
    }
    if (canvas.width !== screen_width * across || canvas.height !== screen_height * down) {
      canvas.width = screen_width * across;
      canvas.height = screen_height * down;
      draw();
    }
    canvas.style.width = (width / ratio) + 'px';
    canvas.style.height = (height / ratio) + 'px';
    canvas.classList.toggle('exact', exact);
  }

  // The picture, scaled by the canvas's whole factors (put_picture puts it straight on a canvas of its size).
  function draw() {
    if (last_pixels === 0) return;
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, last_pixels, picture.width * picture.height * 4),
                              picture.width, picture.height);
    if (canvas.width === picture.width && canvas.height === picture.height) {
      context.putImageData(image, 0, 0);
      return;
    }
    picture_context.putImageData(image, 0, 0);
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, 0, 0, canvas.width, canvas.height);
  }

  // --- Keys ---

  // Keys the browser keeps for itself: its shortcuts with Ctrl, Alt or the command key, F11 (full screen) and
  // F12 (developer tools). Every other key is the magazine's and does nothing else: no scrolling, no quick find,
  // no leaving the page (F1-F10, Space, Tab, Backspace, the arrows and "/" included).
  function browser_keeps(event) {
    return event.ctrlKey || event.altKey || event.metaKey || event.code === 'F11' || event.code === 'F12';
  }

  function push_key(code, key, flags) {
    if (ended) return;
    keys.push({ code: code, key: key, flags: flags });
    status.idle = false;
    if (wake !== null) wake();
  }

  function on_key_down(event) {
    if (ended || event.isComposing) return;
    // The device's keyboard types into its input: what it types arrives as text (on_typed) when the key
    // itself is not named.
    if (event.target === typing && (event.key === 'Unidentified' || event.key === 'Process' || event.keyCode === 229))
      return;
    if (event.target !== typing && !bar_chosen) show_key_bar(false);
    var flags = (event.shiftKey ? flag.shift : 0) | (event.ctrlKey ? flag.ctrl : 0) |
                (event.altKey ? flag.alt : 0) | (event.getModifierState('AltGraph') ? flag.alt_graph : 0) |
                (event.repeat ? flag.repeat : 0) | (event.getModifierState('CapsLock') ? flag.caps_lock : 0) |
                (event.getModifierState('NumLock') ? flag.num_lock : 0) | (event.metaKey ? flag.meta : 0);
    if (!browser_keeps(event)) event.preventDefault();
    push_key(event.code || '', event.key || '', flags);
  }

  // Text from the device's keyboard: each character is a key that types it; a line break is Enter, a deletion
  // Backspace.
  function on_typed(event) {
    var text = typing.value;
    typing.value = '';
    if (ended) return;
    if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') push_key('Enter', 'Enter', 0);
    else if (event.inputType === 'deleteContentBackward') push_key('Backspace', 'Backspace', 0);
    else for (var i = 0; i < text.length; ++i) {
      var character = text.codePointAt(i);
      if (character > 0xFFFF) ++i;
      push_key('', String.fromCodePoint(character), 0);
    }
  }

  // The key bar's keys, as the keyboard's keys that give them: code, key and whether Shift is held.
  var bar_keys = {
    up: ['ArrowUp', 'ArrowUp'], down: ['ArrowDown', 'ArrowDown'], left: ['ArrowLeft', 'ArrowLeft'],
    right: ['ArrowRight', 'ArrowRight'], escape: ['Escape', 'Escape'], space: ['Space', ' '], enter: ['Enter', 'Enter'],
    plus: ['Equal', '+', true], minus: ['Minus', '-'], question: ['Slash', '?', true], bracket: ['BracketRight', ']'],
    zero: ['Digit0', '0'],
  };

  function on_bar_key(event) {
    var button = event.target.closest('button');
    if (button === null) return;
    event.preventDefault();
    var key = bar_keys[button.dataset.key];
    if (key !== undefined) push_key(key[0], key[1], key[2] ? flag.shift : 0);
  }

  // A tap on the screen while the title page or the masthead waits: a key that only continues.
  function on_screen_tap(event) {
    if (!taps_count || ended) return;
    event.preventDefault();
    push_key('Space', ' ', 0);
  }

  // --- Around the canvas ---

  function show_key_bar(shown) {
    if (key_bar.hidden === !shown) return;
    key_bar.hidden = !shown;
    element('bar-button').setAttribute('aria-pressed', String(shown));
    fit();
  }

  function on_tool(event) {
    var button = event.target.closest('button');
    if (button === null) return;
    if (button.id === 'bar-button') {
      bar_chosen = true;
      show_key_bar(key_bar.hidden);
    } else if (button.id === 'legend-button') {
      legend.hidden = !legend.hidden;
      button.setAttribute('aria-expanded', String(!legend.hidden));
      fit();
    } else if (button.id === 'full-screen-button') {
      if (document.fullscreenElement) document.exitFullscreen();
      else document.documentElement.requestFullscreen().catch(function () {});
    }
  }

  window.addEventListener('keydown', on_key_down, true);
  window.addEventListener('resize', fit);
  typing.addEventListener('input', on_typed);
  key_bar.addEventListener('pointerdown', on_bar_key);
  // The device's keyboard comes up for an input focused from a click (some browsers allow nothing earlier).
  key_bar.addEventListener('click', function (event) {
    var button = event.target.closest('button');
    if (button !== null && button.dataset.key === 'typing') typing.focus({ preventScroll: true });
  });
  canvas.addEventListener('pointerdown', on_screen_tap);
  element('tools').addEventListener('click', on_tool);
  if (!document.fullscreenEnabled) element('full-screen-button').hidden = true;
  key_bar.hidden = !window.matchMedia('(pointer: coarse)').matches;
  element('bar-button').setAttribute('aria-pressed', String(!key_bar.hidden));
  fit();
  // The canvases' first drawings set them up, which takes a few milliseconds: done while the module loads, at the
  // size of the title page, so that the first picture waits for neither them nor a new layout.
  picture.width = screen_width;
  picture.height = screen_height;
  context.putImageData(new ImageData(canvas.width, canvas.height), 0, 0);
  picture_context.putImageData(new ImageData(picture.width, picture.height), 0, 0);
  canvas.focus({ preventScroll: true });
  window.addEventListener('load', function () {
    window.focus();
    canvas.focus({ preventScroll: true });
  });
  // The page's files for offline use, from a server only.
  if ('serviceWorker' in navigator && (location.protocol === 'https:' || location.protocol === 'http:'))
    navigator.serviceWorker.register('service-worker.js').catch(function () {});

  return {
    flag: flag,

    // The oldest key-down record, or null.
    take_key: function () { return keys.length > 0 ? keys.shift() : null; },

    // A promise that a wait of the given kind resolves. Keys already down end it at once. `taps`: a tap on the
    // screen counts as a key during the wait.
    wait: function (kind, taps) {
      status.waits++;
      taps_count = taps !== 0;
      return new Promise(function (resolve) {
        if (keys.length > 0) return resolve();
        var timer = null, frame = null;
        wake = function () {
          wake = null;
          if (timer !== null) clearTimeout(timer);
          if (frame !== null) cancelAnimationFrame(frame);
          resolve();
        };
        if (kind === wait_shown) {
          // Animation frame callbacks run just before the page is painted: the wait ends just after.
          frame = requestAnimationFrame(function () {
            frame = null;
            clearTimeout(timer);
            timer = setTimeout(function () { timer = null; wake(); }, 0);
          });
          timer = setTimeout(function () { timer = null; wake(); }, frame_fallback_ms);
        }
      });
    },

    // The magazine is about to wait with nothing left to do.
    report_idle: function (shift_state) {
      status.shift_state = shift_state;
      status.idle = keys.length === 0;
    },

    // Puts a picture on the canvas, scaling it as fit() chose. `pixels` is where its RGBA lies in the module's
    // memory, which keeps it until the next picture (a view is made for each drawing, as the memory may move).
    put_picture: function (pixels, width, height) {
      if (picture.width !== width || picture.height !== height) {
        picture.width = width;
        picture.height = height;
        screen_width = width;
        screen_height = height;
        status.screen = [width, height];
        fit();
      }
      last_pixels = pixels;
      draw();
      status.frames++;
      if (status.first_frame_ms === null) {
        status.first_frame_ms = performance.now();
        message.hidden = true;
        canvas.hidden = false;
        if (document.activeElement === document.body) canvas.focus({ preventScroll: true });
      }
    },

    // The text the screen shows, for screen readers: rewritten only when it changed.
    put_text: function (text) {
      screen_text.textContent = text;
    },

    // The program has ended: the last page stays, and the keyboard is the browser's again. An error stopped it
    // before the index page: its message takes the canvas's place.
    end: function (shift_state, error) {
      ended = true;
      keys.length = 0;
      window.removeEventListener('keydown', on_key_down, true);
      status.shift_state = shift_state;
      if (error !== null) fail('The magazine stopped with the error "' + error + '". Reload the page to start it again.');
      status.idle = true;
      status.ended = true;
    },
  };
})();
