// The reader's run kept in the browser: the keys the magazine took, as a key script, in the page's local storage,
// replayed when the page opens again; "Start over" drops it, and "Link to this screen" puts a run in the address's
// fragment (the script deflated and in base64url), which replays to the same screen wherever it is opened. A link
// never touches the run kept in storage: its keys are kept only while its page is open, and "Back to my run"
// returns to the reader's own. The web host and the page's tools (page.js, loaded after it) reach it as tqSavedRun.
var tqSavedRun = (function () {
  'use strict';

  var storage_key = 'torval-quine.run';
  var link_prefix = '#run=';
  var longest_run = 8 << 20;  // characters of a run read from storage or a link; the magazine checks the rest

  var replay = '';        // the run replayed as the page opened
  var kept = '';          // the run so far: the replay, then the keys of each wait
  var from_link = false;  // the page was opened from a link
  var storage = null;     // the local storage, when the page may write it
  var prepared = false;   // the run to replay is known
  var notice = document.getElementById('run-notice');
  var notice_text = document.getElementById('run-notice-text');
  var status = { kept_chars: 0, link: null, notices: [], welcome: null };  // for the page's tests
  window.tqKept = status;

  function open_storage() {
    try {
      var store = window.localStorage;
      var probe = storage_key + '.probe';
      store.setItem(probe, '1');
      store.removeItem(probe);
      return store;
    } catch (error) {
      return null;
    }
  }

  // One line for the reader, over the top of the screen, until the reader dismisses it; a later line replaces it.
  function tell(text) {
    status.notices.push(text);
    show_notice(text);
  }

  function show_notice(text) {
    notice_text.textContent = text;
    ['run-link', 'run-notice-start-over'].forEach(function (id) {
      var extra = document.getElementById(id);
      if (extra !== null) extra.remove();
    });
    notice.hidden = false;
  }

  // The reader's own run was resumed: said once, with "Start over" at hand beside it.
  function welcome_back() {
    var text = 'Welcome back: your run is kept in this browser, and goes on where you left it.';
    status.welcome = text;
    show_notice(text);
    var button = document.createElement('button');
    button.type = 'button';
    button.id = 'run-notice-start-over';
    button.textContent = 'Start over';
    button.addEventListener('click', start_over);
    notice_text.after(button);
  }

  // --- The link's code: the key script deflated ("d") or, where the browser cannot deflate, as it is ("t"),
  // in base64url ---

  function to_base64url(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function from_base64url(code) {
    if (!/^[A-Za-z0-9_-]*$/.test(code)) throw new Error('it holds characters that base64url has not');
    var text = atob(code.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  function through(stream, bytes) {
    var piped = new Blob([bytes]).stream().pipeThrough(stream);
    return new Response(piped).arrayBuffer().then(function (buffer) { return new Uint8Array(buffer); });
  }

  function link_code(run) {
    var bytes = new TextEncoder().encode(run);
    if (typeof CompressionStream !== 'function') return Promise.resolve('t' + to_base64url(bytes));
    return through(new CompressionStream('deflate-raw'), bytes).then(function (deflated) {
      return 'd' + to_base64url(deflated);
    });
  }

  function read_link_code(code) {
    var kind = code.charAt(0);
    var bytes = from_base64url(code.slice(1));
    if (kind === 't') {
      if (bytes.length > longest_run) return Promise.reject(new Error('it holds more than ' + longest_run + ' characters'));
      return Promise.resolve(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
    }
    if (kind !== 'd') return Promise.reject(new Error('it is not a link to a screen of this magazine'));
    if (typeof DecompressionStream !== 'function') return Promise.reject(new Error('this browser cannot inflate it'));
    // Inflated a part at a time, so that a link that inflates without end is stopped at the limit.
    var reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    var parts = [], size = 0;
    function next() {
      return reader.read().then(function (part) {
        if (part.done) return new TextDecoder('utf-8', { fatal: true }).decode(joined(parts, size));
        size += part.value.length;
        if (size > longest_run) {
          reader.cancel();
          throw new Error('it holds more than ' + longest_run + ' characters');
        }
        parts.push(part.value);
        return next();
      });
    }
    return next();
  }

  function joined(parts, size) {
    var all = new Uint8Array(size), at = 0;
    parts.forEach(function (part) { all.set(part, at); at += part.length; });
    return all;
  }

  function own_page() { return location.pathname + location.search; }

  // --- The controls: buttons of the page's tools, which the page hands the reader's clicks ---

  function start_over() {
    if (!window.confirm('Start over? The run kept in this browser is dropped and the magazine starts again at ' +
                        'its title page.')) return;
    if (storage !== null) storage.removeItem(storage_key);
    else try { window.localStorage.removeItem(storage_key); } catch (error) { /* nothing was kept */ }
    if (location.hash === '') location.reload();
    else location.replace(own_page());
  }

  function link_to_screen() {
    if (!prepared) return;  // the run is not known yet
    link_code(kept).then(function (code) {
      var address = location.origin + own_page() + link_prefix + code;
      status.link = address;
      if (navigator.clipboard) navigator.clipboard.writeText(address).catch(function () {});
      show_link(address);
    });
  }

  function show_link(address) {
    show_notice('A link to this screen (copied where the browser allows): ');
    var field = document.createElement('input');
    field.type = 'text';
    field.readOnly = true;
    field.value = address;
    field.id = 'run-link';
    field.setAttribute('aria-label', 'The link to this screen');
    notice_text.after(field);
    field.select();
  }

  // --- Before the magazine starts: the run to replay, from the link or from storage ---

  function prepare() {
    storage = open_storage();
    if (from_link) {
      var code = location.hash.slice(link_prefix.length);
      return Promise.resolve().then(function () { return read_link_code(code); }).then(function (run) {
        replay = run;
      }, function (error) {
        tell('This link to a screen cannot be read (' + error.message + '): the magazine starts afresh.');
      });
    }
    if (storage === null) {
      tell('Progress cannot be kept in this browser (its storage is unavailable): the magazine works as ever, ' +
           'but a reload starts it afresh.');
      return Promise.resolve();
    }
    var stored = storage.getItem(storage_key) || '';
    if (stored.length > longest_run) {
      // Left as it is: "Start over" drops it.
      storage = null;
      tell('The kept run is too long to replay (' + stored.length + ' characters): the magazine starts afresh, ' +
           'and this run is not kept.');
    } else {
      replay = stored;
    }
    return Promise.resolve();
  }

  // "Back to my run" is there only on a link's page.
  from_link = location.hash.indexOf(link_prefix) === 0;
  document.getElementById('own-run-button').hidden = !from_link;
  document.getElementById('run-notice-close').addEventListener('click', function () { notice.hidden = true; });

  // A link opened in the page's own tab changes only the fragment: the page opens it as it would open anew.
  window.addEventListener('hashchange', function () {
    if (location.hash.indexOf(link_prefix) === 0) location.reload();
  });

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency('saved-run');
    prepare().then(function () {
      kept = replay;
      status.kept_chars = kept.length;
      prepared = true;
      removeRunDependency('saved-run');
    });
  });

  return {
    // "Start over": after the reader confirms, the kept run is dropped and the page opens afresh.
    start_over: start_over,
    // "Link to this screen": the link to the run so far, shown with its field and copied where the browser allows.
    link_to_screen: link_to_screen,
    // "Back to my run": from a link's page to the reader's own run.
    back_to_own_run: function () { location.replace(own_page()); },
    // The run to replay before the first picture, or ''.
    run_to_replay: function () { return replay; },
    // The run so far, as a key script: what "Puzzles" replays.
    run_so_far: function () { return kept; },
    // The magazine could not replay the run: what is wrong with it. A kept run is left as it is, and not
    // written over.
    refused: function (message) {
      kept = '';
      status.kept_chars = 0;
      if (!from_link) storage = null;
      tell((from_link ? 'This link to a screen' : 'The kept run') + ' cannot be replayed (' + message +
           '): the magazine starts afresh' + (from_link ? '.' : ', and this run is not kept.'));
    },
    // The magazine replays the run kept in storage (a link's run is not the reader's own, and says nothing).
    resumed: function () {
      if (!from_link && storage !== null) welcome_back();
    },
    // The reader reads again: the run kept from now on is the new one. A link's run stays unkept, as before.
    start_afresh: function () {
      replay = '';
      kept = '';
      status.kept_chars = 0;
      if (from_link || storage === null) return;
      try {
        storage.removeItem(storage_key);
      } catch (error) {
        storage = null;
      }
    },
    // The keys of one wait, as lines of the key script.
    keep: function (lines) {
      kept += lines;
      status.kept_chars = kept.length;
      if (from_link || storage === null) return;
      try {
        storage.setItem(storage_key, kept);
      } catch (error) {
        storage = null;
        tell('Progress can no longer be kept in this browser (' + (error.name || error) + '): the run goes on, ' +
             'but a reload starts it afresh.');
      }
    },
  };
})();
