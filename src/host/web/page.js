// The page around the magazine: loading the WebAssembly and saying what went wrong, the canvas and its
// scaling, the layout of the screen and the panel, the keys that went down (on the keyboard, the key bar, a tap on
// the screen or the device's own keyboard) and are not yet taken, what the magazine's wait offers, the screen's
// text for screen readers, a picture of the screen, reading again after the end, and the waits of the web host.
// The web host's C++ reaches it as tqPage; window.tq tells how the run stands.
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
  var message = element('message');
  var panel = element('panel');
  var key_bar = element('key-bar');
  var bar_keys_grid = key_bar.querySelector('.keys');
  var legend = element('legend');
  var typing = element('typing');
  var screen_text = element('screen-text');
  var notices = element('notices');
  var context = canvas.getContext('2d', { alpha: false });
  // The screen at one canvas pixel a pixel; the visible canvas holds it scaled by a whole factor.
  var picture = document.createElement('canvas');
  var picture_context = picture.getContext('2d', { alpha: false });
  var last_pixels = 0;  // where the screen as last put on the page lies in the module's memory (RGBA), or 0
  var keys = [];      // key-down records the magazine has not taken yet
  var wake = null;    // ends the wait in progress
  var ended = false;
  var bar_chosen = false;  // the reader showed or hid the key bar: it stays as chosen
  // What the magazine's wait takes, as its offer said: the screen's name, and the keys with their tap areas.
  var offer = { screen_name: '', keys: [], letters: false, squares: [] };
  // The square of the declared grid that the cursor stands on once the keys given so far are taken (an index of
  // offer.squares), or -1: from the web host at each wait, and after a tap the square tapped.
  var cursor_square = -1;

  // How the run stands, for anyone who looks: the page's tests and its measurements.
  var status = {
    idle: false,          // the magazine waits for a key, with every key taken and the screen shown
    waits: 0,             // waits begun
    frames: 0,            // pictures put on the canvas
    screen: [640, 480],   // the size of the screen shown, in its own pixels
    shift_state: 0,       // the magazine's shift-state byte at the last wait
    first_frame_ms: null, // performance.now() when the first picture was put on the canvas
    runs: 1,              // runs of the magazine begun (reading again begins another)
    screen_name: null,    // the name of the screen shown, as the magazine's offer gives it
    squares: [],          // the squares of the page's grid, as its offer declares them (see take_offer)
    cursor: null,         // the grid row and column of the page's declared cursor, or null
    ended: false,         // the run has ended; the last page stays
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
    panel.hidden = true;  // nothing there would do anything now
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

  // The layouts tried, in order of preference. Without the key bar: the panel below the screen or beside it, the
  // tools with their labels or as icons alone, beside the screen in a column or in rows. With it: the tools behind
  // the menu button in the bar's free corner, the bar in a row (arrows, then keys) or a column (arrows above the
  // keys), below the screen or, as a column, beside it; its keys from 52 px down to the 44 px a finger needs. The
  // one that leaves the screen the largest 4:3 area wins; the earlier at a tie (a row under the screen, then the
  // larger keys). A notice lies in the panel's layout, or, where that would make the screen smaller and the key bar
  // is shown, over the foot of the key bar until it is dismissed.
  var key_sizes = [52, 48, 46, 44];
  var layouts = [
    { beside: false, compact: false, column: false }, { beside: true, compact: false, column: true },
    { beside: true, compact: false, column: false }, { beside: false, compact: true, column: false },
    { beside: true, compact: true, column: true }, { beside: true, compact: true, column: false },
  ];
  var bar_layouts = [];
  [[false, false], [true, true], [false, true]].forEach(function (shape) {
    key_sizes.forEach(function (key) {
      bar_layouts.push({ beside: shape[0], menu: true, bar_column: shape[1], key: key });
    });
  });

  var menu_button = element('menu-button');
  var tool_list = element('tool-list');

  function apply_layout(layout) {
    var body = document.body.classList;
    body.toggle('beside', layout.beside);
    body.toggle('compact', layout.compact === true);
    body.toggle('tools-column', layout.column === true);
    body.toggle('menu', layout.menu === true);
    body.toggle('bar-column', layout.bar_column === true);
    body.toggle('notices-over', layout.notices_over === true);
    panel.style.setProperty('--key', (layout.key || 48) + 'px');
    menu_button.hidden = layout.menu !== true;
    tool_list.hidden = layout.menu === true && menu_button.getAttribute('aria-expanded') !== 'true';
  }

  // The largest 4:3 area, in CSS pixels, that a layout leaves the screen in the window; 0 when its panel does not
  // fit.
  function screen_width_left(layout, window_width, window_height) {
    apply_layout(layout);
    var box = panel.hidden ? { width: 0, height: 0 } : panel.getBoundingClientRect();
    var width = window_width, height = window_height;
    if (box.height > window_height + 0.5 || box.width > window_width + 0.5) return 0;
    if (layout.beside) width -= box.width;
    else height -= box.height;
    return Math.max(0, Math.min(width, height * 4 / 3));
  }

  // Lays out the page: the layout that leaves the screen the largest 4:3 area (the 640 x 400 text screen too, as
  // a monitor shows it). The picture is shown pixel for pixel at a whole factor of device pixels when that covers
  // the area to within 5 %; otherwise the canvas holds it scaled up by the next whole factors and the browser
  // smooths it down to the area, which keeps its pixels sharp at any size.
  function fit() {
    var window_width = document.documentElement.clientWidth, window_height = document.documentElement.clientHeight;
    var tried = key_bar.hidden ? layouts : bar_layouts;
    // Notices lie in the layout where they leave the screen as large; else over the foot of the key bar.
    if (!key_bar.hidden && notices.childElementCount > 0 && !notices.hidden)
      tried = tried.concat(tried.map(function (layout) { return Object.assign({ notices_over: true }, layout); }));
    var best = tried[0], best_width = -1;
    for (var i = 0; i < tried.length; ++i) {
      var left = screen_width_left(tried[i], window_width, window_height);
      if (left > best_width + 0.5) {
        best = tried[i];
        best_width = left;
      }
    }
    apply_layout(best);
    var ratio = window.devicePixelRatio || 1;
    // The 4:3 area, in device pixels.
    var width = Math.floor(best_width * ratio);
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

  // The picture, scaled by the canvas's whole factors (put_picture puts it straight on a canvas of its size): the
  // rows top..top + rows - 1 of it, or all of them.
  function draw(top, rows) {
    if (last_pixels === 0) return;
    if (top === undefined) {
      top = 0;
      rows = picture.height;
    }
    if (rows <= 0) return;
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, last_pixels, picture.width * picture.height * 4),
                              picture.width, picture.height);
    if (canvas.width === picture.width && canvas.height === picture.height) {
      context.putImageData(image, 0, 0, 0, top, picture.width, rows);
      return;
    }
    picture_context.putImageData(image, 0, 0, 0, top, picture.width, rows);
    context.imageSmoothingEnabled = false;
    var down = canvas.height / picture.height;
    if (down !== Math.floor(down)) {
      context.drawImage(picture, 0, 0, canvas.width, canvas.height);
      return;
    }
    context.drawImage(picture, 0, top, picture.width, rows, 0, top * down, canvas.width, rows * down);
  }

  // --- Keys ---

  // Keys the browser keeps for itself: its shortcuts with Ctrl, Alt or the command key, F11 (full screen) and
  // F12 (developer tools). Every other key is the magazine's and does nothing else: no scrolling, no quick find,
  // no leaving the page (F1-F10, Space, Tab, Backspace, the arrows and "/" included).
  function browser_keeps(event) {
    return event.ctrlKey || event.altKey || event.metaKey || event.code === 'F11' || event.code === 'F12';
  }

  // A key given: where the cursor will stand is known again at the next wait (a tap knows it itself).
  function push_key(code, key, flags) {
    if (ended) return;
    keys.push({ code: code, key: key, flags: flags });
    cursor_square = -1;
    status.idle = false;
    if (wake !== null) wake();
  }

  function on_key_down(event) {
    if (menu_open() && event.key === 'Escape') {
      event.preventDefault();
      open_menu(false);
      menu_button.focus({ preventScroll: true });
      return;
    }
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

  // --- What the wait offers ---

  // The keyboard key that gives a key of an offer (named as KeyboardEvent.key names it): code, key and whether
  // Shift is held. Then the keys' labels on the key bar where they are not the key itself, and their names for a
  // screen reader where a sign alone would not say.
  var signs = { '+': ['Equal', '+', true], '-': ['Minus', '-'], '?': ['Slash', '?', true], '/': ['Slash', '/'],
                ']': ['BracketRight', ']'], ' ': ['Space', ' '] };
  var labels = { ' ': 'Space', Escape: 'Esc', Enter: 'Enter' };
  var spoken = { '+': 'Plus', '-': 'Minus', '?': 'Question mark', '/': 'Slash', ']': 'Closing bracket' };

  function keyboard_key(name) {
    if (signs[name]) return signs[name];
    if (/^[A-Za-z]$/.test(name)) return ['Key' + name.toUpperCase(), name.toLowerCase()];
    if (/^[0-9]$/.test(name)) return ['Digit' + name, name];
    return [name, name];
  }

  // The bar button of a key: its name in data-key (Space for the space bar).
  function bar_button(name, label) {
    var button = document.createElement('button');
    button.type = 'button';
    button.dataset.key = name === ' ' ? 'Space' : name;
    button.textContent = label;
    if (spoken[name]) button.setAttribute('aria-label', spoken[name]);
    if (name === ' ') button.className = 'wide-key';
    return button;
  }

  // The offer of the wait about to begin, as the web host writes it: the screen's name, "letters" or nothing,
  // then a line for each key: its name and, after tabs, its tap area's left, top, right and bottom in the
  // screen's pixels; then, for a page with a grid, "squares" and a line for each square (see read_square). The bar
  // shows the keys offered (the arrows in their places), and "abc", which brings up the device's keyboard, when
  // letters are taken.
  function take_offer(text) {
    var lines = text.split('\n');
    offer = { screen_name: lines[0], letters: lines[1] === 'letters', keys: [], squares: [] };
    status.screen_name = offer.screen_name;
    var arrows_taken = {};
    var grid = document.createDocumentFragment();
    var i = 2;
    for (; i < lines.length && lines[i] !== 'squares'; ++i) {
      if (lines[i] === '') continue;
      var fields = lines[i].split('\t');
      var name = fields[0];
      var area = fields.length === 5 ? fields.slice(1).map(Number) : null;
      offer.keys.push({ name: name, area: area });
      if (/^Arrow/.test(name)) arrows_taken[name] = true;
      else grid.appendChild(bar_button(name, labels[name] || name));
    }
    for (++i; i < lines.length; ++i)
      if (lines[i] !== '') offer.squares.push(read_square(lines[i].split('\t')));
    status.squares = offer.squares;
    cursor_square = square_at_grid(status.cursor);
    if (offer.letters) {
      var letters = bar_button('typing', 'abc');
      letters.setAttribute('aria-label', "Letters: the device's keyboard");
      grid.appendChild(letters);
    }
    var arrows = key_bar.querySelectorAll('.arrows button');
    for (var k = 0; k < arrows.length; ++k) {
      var taken = arrows_taken[arrows[k].dataset.key] === true;
      arrows[k].classList.toggle('untaken', !taken);
      arrows[k].disabled = !taken;
    }
    bar_keys_grid.replaceChildren(grid);
  }

  // A square of the grid: its grid row and column, what it is ("open": it takes an entry; "blocked"; "given": an
  // entry of the page's own), the index of the square that each arrow takes the cursor to (-1: none) and its area.
  function read_square(fields) {
    return { row: Number(fields[0]), column: Number(fields[1]), kind: fields[2],
             to: { ArrowUp: Number(fields[3]), ArrowDown: Number(fields[4]), ArrowLeft: Number(fields[5]),
                   ArrowRight: Number(fields[6]) },
             area: fields.slice(7, 11).map(Number) };
  }

  function square_at_grid(cursor) {
    if (cursor === null) return -1;
    for (var i = 0; i < offer.squares.length; ++i)
      if (offer.squares[i].row === cursor[0] && offer.squares[i].column === cursor[1]) return i;
    return -1;
  }

  // The fewest arrow keys that take the cursor from square `from` to square `to` along the declared arrows
  // (breadth first), or null when none do.
  function arrow_path(from, to) {
    var came = {};
    came[from] = null;
    var queue = [from];
    var arrows = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];
    for (var head = 0; head < queue.length; ++head) {
      var at = queue[head];
      if (at === to) {
        var path = [];
        for (var step = came[to]; step !== null; step = came[step.from]) path.unshift(step.arrow);
        return path;
      }
      for (var k = 0; k < arrows.length; ++k) {
        var next = offer.squares[at].to[arrows[k]];
        if (next < 0 || next >= offer.squares.length || Object.prototype.hasOwnProperty.call(came, next)) continue;
        came[next] = { from: at, arrow: arrows[k] };
        queue.push(next);
      }
    }
    return null;
  }

  // A tap on a square of the grid: the arrow keys that take the cursor there, as if pressed. A square that takes no
  // entry, or the cursor's own, is nothing. Whether the tap fell on a square.
  function tap_square(point) {
    var i = square_at(point);
    if (i < 0) return false;
    if (offer.squares[i].kind !== 'open' || cursor_square < 0 || i === cursor_square) return true;
    var path = arrow_path(cursor_square, i);
    if (path === null) return true;
    for (var k = 0; k < path.length; ++k) push_offered(path[k]);
    cursor_square = i;
    return true;
  }

  // The index of the square under a point of the screen, or -1.
  function square_at(point) {
    for (var i = 0; i < offer.squares.length; ++i) {
      var area = offer.squares[i].area;
      if (point.x >= area[0] && point.x < area[2] + 1 && point.y >= area[1] && point.y < area[3] + 1) return i;
    }
    return -1;
  }

  function push_offered(name) {
    var key = keyboard_key(name);
    push_key(key[0], key[1], key[2] ? flag.shift : 0);
  }

  function on_bar_key(event) {
    var button = event.target.closest('button');
    if (button === null || button.disabled || button.dataset.key === 'typing') return;
    event.preventDefault();
    push_offered(button.dataset.key === 'Space' ? ' ' : button.dataset.key);
  }

  // A tap on the screen: the key offered where it landed (an index entry, a hint of the footer, or anywhere on
  // the title page and the masthead), in the screen's own pixels.
  function on_screen_tap(event) {
    if (ended) return;
    if (tap_square(screen_point(event))) return event.preventDefault();
    var name = offered_at(event);
    if (name === null) return;
    event.preventDefault();
    push_offered(name);
  }

  // The key offered where a pointer event lies on the screen, or null: the area that holds the point, else the
  // nearest within half a text row (a fingertip covers more than one row of a phone's screen).
  var tap_reach = 8;  // screen pixels
  function screen_point(event) {
    var box = canvas.getBoundingClientRect();
    return { x: (event.clientX - box.left) * screen_width / box.width,
             y: (event.clientY - box.top) * screen_height / box.height };
  }

  function offered_at(event) {
    var point = screen_point(event);
    var x = point.x, y = point.y;
    var nearest = null, nearest_distance = Infinity;
    for (var i = 0; i < offer.keys.length; ++i) {
      var area = offer.keys[i].area;
      if (area === null) continue;
      var distance = Math.max(area[0] - x, x - (area[2] + 1), area[1] - y, y - (area[3] + 1), 0);
      if (distance < nearest_distance) {
        nearest = offer.keys[i].name;
        nearest_distance = distance;
      }
    }
    return nearest_distance <= tap_reach ? nearest : null;
  }

  // The pointer shows where a click is a key, or a square that the cursor can go to.
  function on_screen_hover(event) {
    var square = square_at(screen_point(event));
    canvas.classList.toggle('tappable', !ended && (square >= 0 ? offer.squares[square].kind === 'open'
                                                               : offered_at(event) !== null));
  }

  // --- A picture of the screen ---

  // Saves the screen as it stands, at one pixel a pixel of its own (640 x 480, or 640 x 400 for the text
  // screen), as a PNG named after the screen.
  function save_picture() {
    if (last_pixels === 0) return;
    var shot = document.createElement('canvas');
    shot.width = picture.width;
    shot.height = picture.height;
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, last_pixels, shot.width * shot.height * 4).slice();
    shot.getContext('2d').putImageData(new ImageData(pixels, shot.width, shot.height), 0, 0);
    var name = 'torval-quine-' + (status.screen_name || 'screen') + '.png';
    shot.toBlob(function (blob) {
      if (blob === null) return;
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
    }, 'image/png');
  }

  // --- The puzzles to take away ---

  // The puzzles as the run so far left them: the sheet printed by the browser (its pages as SVG, which the page
  // prints instead of itself from then on; Letter where the browser's language is of a country that uses it, else
  // A4) and the three files saved. The run so far is replayed by the module for it, with no picture, while the
  // magazine sleeps at its wait.
  var puzzle_names = ['sheet', 'crossword.ipuz', 'crossword.puz', 'crossnumber.ipuz'];

  function save_file(name, bytes, type) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
  }

  function take_puzzles() {
    if (status.error !== null || !status.idle) return;
    var letter = /-(US|CA|MX|PH)$/i.test(navigator.language || '') ? 1 : 0;
    if (Module._tq_make_puzzles(letter) !== 0) return say('The puzzles cannot be made from this run.');
    var made = puzzle_names.map(function (name, which) {
      var at = Module._tq_puzzle_bytes(which);
      return HEAPU8.slice(at, at + Module._tq_puzzle_size(which));
    });
    status.puzzles = { names: puzzle_names, sizes: made.map(function (bytes) { return bytes.length; }) };
    var sheet = document.getElementById('puzzle-sheet');
    if (sheet === null) {
      sheet = document.createElement('div');
      sheet.id = 'puzzle-sheet';
      document.body.appendChild(sheet);
    }
    sheet.className = letter ? 'letter' : 'a4';
    sheet.innerHTML = new TextDecoder().decode(made[0]);
    document.body.classList.add('printing-puzzles');
    save_file(puzzle_names[1], made[1], 'application/json');
    save_file(puzzle_names[2], made[2], 'application/octet-stream');
    save_file(puzzle_names[3], made[3], 'application/json');
    window.print();
  }

  // --- Reading again ---

  var read_again_button = element('read-again-button');
  var begin_again = null;  // ends the wait for the reader to read again
  var again_asked = false;  // the reader asked before the wait began

  function ask_read_again() {
    if (!ended || status.error !== null) return;
    window.removeEventListener('keydown', on_key_at_end, true);
    read_again_button.hidden = true;
    ended = false;
    status.ended = false;
    status.runs++;
    window.addEventListener('keydown', on_key_down, true);
    fit();
    canvas.focus({ preventScroll: true });
    if (begin_again !== null) {
      var resume = begin_again;
      begin_again = null;
      resume();
    } else {
      again_asked = true;
    }
  }

  // After the end, Enter and Space read again; every other key is the browser's.
  function on_key_at_end(event) {
    if (event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return;
    if (event.code !== 'Enter' && event.code !== 'NumpadEnter' && event.code !== 'Space') return;
    event.preventDefault();
    ask_read_again();
  }

  function offer_read_again() {
    read_again_button.hidden = false;
    window.addEventListener('keydown', on_key_at_end, true);
    fit();
  }

  // --- Notices ---

  // What the page has to say, one notice of each kind at a time (a later one replaces it), in the panel: beside
  // or under the screen, never over it (fit() places them). Shown once the screen is.

  // Shows a notice of `kind` with its text and a control that dismisses it; returns it, for the caller to add its
  // own fields or buttons to (they come before the dismiss control).
  function show_notice(kind, text) {
    hide_notice(kind);
    var notice = document.createElement('div');
    notice.className = 'notice';
    notice.dataset.kind = kind;
    var words = document.createElement('p');
    words.className = 'notice-text';
    words.textContent = text;
    var close = document.createElement('button');
    close.type = 'button';
    close.className = 'notice-close';
    close.setAttribute('aria-label', 'Dismiss the notice');
    close.title = 'Dismiss';
    close.textContent = '\u00d7';
    close.addEventListener('click', function () { hide_notice(kind); });
    notice.append(words, close);
    notices.appendChild(notice);
    fit();
    return notice;
  }

  function hide_notice(kind) {
    var old = notices.querySelector('.notice[data-kind="' + kind + '"]');
    if (old === null) return;
    old.remove();
    fit();
  }

  // --- The tools' menu ---

  function open_menu(open) {
    if (menu_button.hidden && open) return;
    menu_button.setAttribute('aria-expanded', String(open));
    tool_list.hidden = !open && !menu_button.hidden;
    if (open) {
      var first = tool_list.querySelector('.tool:not([hidden])');
      if (first !== null) first.focus({ preventScroll: true });
    }
  }

  function menu_open() { return !menu_button.hidden && !tool_list.hidden; }

  // A tap or a click outside the open menu closes it; so does Escape, which the magazine then does not get.
  function on_pointer_anywhere(event) {
    if (menu_open() && !tool_list.contains(event.target) && !menu_button.contains(event.target)) open_menu(false);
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
    if (button.id === 'menu-button') return open_menu(!menu_open());
    if (tool_list.contains(button)) {
      open_menu(false);
      if (button.id === 'menu-close-button') menu_button.focus({ preventScroll: true });
    }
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
    } else if (button.id === 'picture-button') {
      save_picture();
    } else if (button.id === 'read-again-button') {
      ask_read_again();
    } else if (button.id === 'start-over-button') {
      tqSavedRun.start_over();
    } else if (button.id === 'puzzles-button') {
      take_puzzles();
    } else if (button.id === 'link-button') {
      tqSavedRun.link_to_screen();
    } else if (button.id === 'own-run-button') {
      tqSavedRun.back_to_own_run();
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
  canvas.addEventListener('pointermove', on_screen_hover);
  document.addEventListener('pointerdown', on_pointer_anywhere, true);
  element('tools').addEventListener('click', on_tool);
  if (!document.fullscreenEnabled) element('full-screen-button').hidden = true;
  panel.hidden = false;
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

    // Puts a picture on the canvas, scaling it as fit() chose: the rows top..top + rows - 1, which changed since
    // the last picture (all of them when its size changed). `pixels` is where its RGBA lies in the module's memory,
    // which keeps it until the next picture (a view is made for each drawing, as the memory may move).
    put_picture: function (pixels, width, height, top, rows) {
      if (picture.width !== width || picture.height !== height) {
        picture.width = width;
        picture.height = height;
        screen_width = width;
        screen_height = height;
        status.screen = [width, height];
        fit();
      }
      last_pixels = pixels;
      draw(top, rows);
      status.frames++;
      if (status.first_frame_ms === null) {
        status.first_frame_ms = performance.now();
        message.hidden = true;
        canvas.hidden = false;
        notices.hidden = false;
        if (notices.childElementCount > 0) fit();
        if (document.activeElement === document.body) canvas.focus({ preventScroll: true });
      }
    },

    // The notices (see show_notice): the kept run's, a link's, the storage's.
    show_notice: show_notice,
    hide_notice: hide_notice,

    // What the wait about to begin takes, and the screen's name (see take_offer): given when it changed.
    offer: take_offer,

    // The grid square of the page's declared cursor (0, 0 for none), given at each wait once the keys given so far
    // have been taken.
    cursor: function (grid_row, grid_column) {
      status.cursor = grid_row > 0 ? [grid_row, grid_column] : null;
      cursor_square = square_at_grid(status.cursor);
    },

    // The text the screen shows, for screen readers: rewritten only when it changed.
    put_text: function (text) {
      screen_text.textContent = text;
    },

    // The run has ended: the last page stays, and the keyboard is the browser's again but for Enter and Space,
    // which read again, as the "Read again" button does. An error stopped it before the index page: its message
    // takes the canvas's place, for good.
    end: function (shift_state, error) {
      ended = true;
      keys.length = 0;
      window.removeEventListener('keydown', on_key_down, true);
      status.shift_state = shift_state;
      if (error !== null) fail('The magazine stopped with the error "' + error + '". Reload the page to start it again.');
      else offer_read_again();
      status.idle = true;
      status.ended = true;
    },

    // A promise that the reader's asking to read again resolves.
    read_again: function () {
      return new Promise(function (resolve) {
        if (again_asked) {
          again_asked = false;
          return resolve();
        }
        begin_again = resolve;
      });
    },
  };
})();
