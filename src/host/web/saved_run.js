// The reader's run kept in the browser: the keys the magazine took, as a key script, in the page's local storage,
// replayed when the page opens again; "Start over" drops it, and "Link to this screen" puts a run in the address's
// fragment (the script deflated and in base64url), which replays to the same screen wherever it is opened. A link
// never touches the run kept in storage: its keys are kept only while its page is open, and "Back to my run"
// returns to the reader's own. One tab of the browser keeps the run (it holds the page's lock); the others replay it
// as it stood, keep nothing and offer to take it over. A storage that can be read but not written (full, or
// read-only) is still replayed. The web host and the page's tools (page.js, loaded after it) reach it as
// tqSavedRun; it shows its notices through tqPage.
var tqSavedRun = (function () {
  'use strict';

  var storage_key = 'torval-quine.run';
  var link_prefix = '#run=';
  var longest_run = 8 << 20;  // characters of a run read from storage or a link; the magazine checks the rest

  var replay = '';        // the run replayed as the page opened
  var kept = '';          // the run so far: the replay, then the keys of each wait
  var from_link = false;  // the page was opened from a link
  var store = null;       // the local storage, when the page may read it
  var writable = false;   // the page may write the run there: it can, and this tab keeps the run
  var may_keep = true;    // the run is one to keep (not a kept run that could not be replayed)
  var unwritten = false;  // the run changed before this tab knew that it keeps it
  var prepared = false;   // the run to replay is known
  var can_write = false;  // a write to the storage succeeds
  var status = { kept_chars: 0, link: null, notices: [], welcome: null, keeper: null };  // for the page's tests
  window.tqKept = status;

  // The local storage, or null; and whether a write to it succeeds (a full or read-only storage still reads).
  function open_storage() {
    try {
      store = window.localStorage;
      store.getItem(storage_key);
    } catch (error) {
      store = null;
      return false;
    }
    try {
      var probe = storage_key + '.probe';
      store.setItem(probe, '1');
      store.removeItem(probe);
      return true;
    } catch (error) {
      return false;
    }
  }

  // A notice for the reader, beside or under the screen, until the reader dismisses it; a later notice of the
  // same kind replaces it.
  function tell(kind, text) {
    status.notices.push(text);
    return tqPage.show_notice(kind, text);
  }

  // --- The keeping tab: the one that holds the page's lock (the browser's Web Locks, or where it has none a
  // claim in storage that the keeping tab renews and checks before each write) ---

  var lock_name = 'torval-quine.run';
  var claim_key = storage_key + '.tab';
  var tab_id = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var claim_lapses_ms = 6000, claim_renewed_ms = 2000;
  // How long a tab opening waits for the lock: the page it replaces in the same tab lets go of it as it closes.
  var lock_wait_ms = 500;
  var has_locks = !!(navigator.locks && typeof navigator.locks.request === 'function');

  // Resolves to whether this tab keeps the run; `steal` takes it from another tab. `lost` is called when another
  // tab takes it over later.
  function become_keeper(steal, lost) {
    if (has_locks) {
      return new Promise(function (resolve) {
        var held = false;
        var options = { steal: true };
        if (!steal && typeof AbortController === 'function') {
          var waited = new AbortController();
          setTimeout(function () { waited.abort(); }, lock_wait_ms);
          options = { signal: waited.signal };
        } else if (!steal) {
          options = { ifAvailable: true };
        }
        navigator.locks.request(lock_name, options, function (lock) {
          held = lock !== null;
          resolve(held);
          // Held while the page is open.
          return held ? new Promise(function () {}) : null;
        }).catch(function () {
          if (held) lost();
          else resolve(false);
        });
      });
    }
    var claim = read_claim();
    if (!steal && claim !== null && claim.tab !== tab_id && Date.now() - claim.at < claim_lapses_ms)
      return Promise.resolve(false);
    write_claim();
    var renewal = setInterval(function () {
      if (holds_claim()) write_claim();
      else {
        clearInterval(renewal);
        lost();
      }
    }, claim_renewed_ms);
    window.addEventListener('storage', function on_claim(event) {
      if (event.key !== claim_key || holds_claim()) return;
      window.removeEventListener('storage', on_claim);
      clearInterval(renewal);
      lost();
    });
    // A claim of a page that closes lapses at once.
    window.addEventListener('pagehide', function () {
      if (!holds_claim()) return;
      try {
        store.removeItem(claim_key);
      } catch (error) { /* it lapses */ }
    });
    return Promise.resolve(true);
  }

  function read_claim() {
    try {
      var claim = JSON.parse(store.getItem(claim_key) || 'null');
      return claim !== null && typeof claim.tab === 'string' && typeof claim.at === 'number' ? claim : null;
    } catch (error) {
      return null;
    }
  }

  function write_claim() {
    try {
      store.setItem(claim_key, JSON.stringify({ tab: tab_id, at: Date.now() }));
    } catch (error) { /* the write of the run says so */ }
  }

  function holds_claim() {
    if (has_locks) return true;
    var claim = read_claim();
    return claim !== null && claim.tab === tab_id;
  }

  // Another tab keeps the run: this one says so and offers to take it over, which opens the page again here with
  // the run as that tab kept it.
  function kept_elsewhere(taken) {
    writable = false;
    status.keeper = 'another tab';
    tqPage.hide_notice('welcome');
    var notice = tell('tabs', taken ? 'Another tab has taken over this run: what you do here from now on is not kept.'
                                    : 'This run is kept in another tab of this browser: what you do here is not kept.');
    add_notice_button(notice, 'take-over-button', 'Take it over', take_over);
  }

  // A button of a notice, before its dismissing one.
  function add_notice_button(notice, id, label, action) {
    var button = document.createElement('button');
    button.type = 'button';
    button.id = id;
    button.textContent = label;
    button.addEventListener('click', action);
    notice.querySelector('.notice-close').before(button);
  }

  // Taken over by the page opened again, which takes the lock as it starts; where the tab keeps nothing between
  // loads, the lock is taken first.
  var take_over_key = storage_key + '.take-over';
  function take_over() {
    try {
      window.sessionStorage.setItem(take_over_key, '1');
      location.reload();
    } catch (error) {
      become_keeper(true, function () {}).then(function () { location.reload(); });
    }
  }

  function taking_over() {
    try {
      var asked = window.sessionStorage.getItem(take_over_key) !== null;
      window.sessionStorage.removeItem(take_over_key);
      return asked;
    } catch (error) {
      return false;
    }
  }

  // The reader's own run was resumed: said once, with "Start over" at hand beside it.
  function welcome_back() {
    var text = 'Welcome back: your run is kept in this browser, and goes on where you left it.';
    status.welcome = text;
    add_notice_button(tqPage.show_notice('welcome', text), 'run-notice-start-over', 'Start over', start_over);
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
    // Nothing more is written: a key taken before the page goes would keep the run again.
    writable = false;
    may_keep = false;
    // From a tab that does not keep the run, the run is taken over first, so that the keeping tab writes it no more.
    var taken = status.keeper === 'another tab' ? become_keeper(true, function () {}) : Promise.resolve();
    taken.then(function () {
      try { window.localStorage.removeItem(storage_key); } catch (error) { /* nothing was kept, or it stays */ }
      if (status.keeper === 'another tab') {
        try { window.sessionStorage.setItem(take_over_key, '1'); } catch (error) { /* the lock is taken already */ }
      }
      if (location.hash === '') location.reload();
      else location.replace(own_page());
    });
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
    var notice = tqPage.show_notice('link', 'A link to this screen (copied where the browser allows):');
    var field = document.createElement('input');
    field.type = 'text';
    field.readOnly = true;
    field.value = address;
    field.id = 'run-link';
    field.setAttribute('aria-label', 'The link to this screen');
    notice.querySelector('.notice-text').after(field);
    field.select();
  }

  // Writes the run so far, when this tab keeps it.
  function write_run() {
    unwritten = true;
    if (!writable) return;
    unwritten = false;
    if (!holds_claim()) return kept_elsewhere(true);
    try {
      store.setItem(storage_key, kept);
    } catch (error) {
      writable = false;
      tell('storage', 'Progress can no longer be kept in this browser (' + (error.name || error) + '): the run goes ' +
           'on, but a reload returns to where it was last kept.');
    }
  }

  // --- Before the magazine starts: the run to replay, from the link or from storage ---

  function prepare() {
    can_write = open_storage();
    if (from_link) {
      var code = location.hash.slice(link_prefix.length);
      return Promise.resolve().then(function () { return read_link_code(code); }).then(function (run) {
        replay = run;
      }, function (error) {
        tell('link', 'This link to a screen cannot be read (' + error.message + '): the magazine starts afresh.');
      });
    }
    if (store === null) {
      tell('storage', 'Progress cannot be kept in this browser (its storage is unavailable): the magazine works ' +
           'as ever, but a reload starts it afresh.');
      return Promise.resolve();
    }
    var stored = store.getItem(storage_key) || '';
    if (stored.length > longest_run) {
      // Left as it is: "Start over" drops it.
      tell('storage', 'The kept run is too long to replay (' + stored.length + ' characters): the magazine ' +
           'starts afresh, and this run is not kept.');
      return Promise.resolve();
    }
    replay = stored;
    if (!can_write) {
      tell('storage', 'New progress cannot be kept in this browser (its storage is full or read-only).');
      return Promise.resolve();
    }
    // Whether this tab keeps the run is learnt while the magazine starts (the lock is asked of the browser, which
    // takes a few milliseconds): until then the keys are kept here only, and written once the lock is held.
    become_keeper(taking_over(), function () { kept_elsewhere(true); }).then(function (keeper) {
      if (!keeper) return kept_elsewhere(false);
      status.keeper = 'this tab';
      if (!may_keep) return;
      writable = true;
      if (unwritten) write_run();
    });
    return Promise.resolve();
  }

  // "Back to my run" is there only on a link's page.
  from_link = location.hash.indexOf(link_prefix) === 0;
  document.getElementById('own-run-button').hidden = !from_link;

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
      writable = false;
      may_keep = false;
      tell(from_link ? 'link' : 'storage', (from_link ? 'This link to a screen' : 'The kept run') +
           ' cannot be replayed (' + message +
           '): the magazine starts afresh' + (from_link ? '.' : ', and this run is not kept.'));
    },
    // The magazine replays the run kept in storage (a link's run is not the reader's own, and says nothing).
    resumed: function () {
      if (!from_link && can_write && status.keeper !== 'another tab') welcome_back();
    },
    // The reader reads again: the run kept from now on is the new one. A link's run stays unkept, as before.
    start_afresh: function () {
      replay = '';
      kept = '';
      status.kept_chars = 0;
      write_run();
    },
    // The keys of one wait, as lines of the key script.
    keep: function (lines) {
      kept += lines;
      status.kept_chars = kept.length;
      write_run();
    },
  };
})();
