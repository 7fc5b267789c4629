// The run kept by the page: reloaded, it is back on its screen (and on the headless runner's for the same keys);
// "Start over" drops it; a link to a screen opens on that screen in a new browser and leaves the reader's own run
// as it was; without storage the page works and says so once; a link that cannot be read starts afresh; one tab
// keeps the run and another takes it over; a full or read-only storage still replays it.
'use strict';
const assert = require('assert');
const { test, before, after } = require('node:test');
const {
  serve_web_folder, open_browser, until_idle, load_magazine, canvas_colour_numbers, first_difference,
  headless_end_picture,
} = require('./magazine_page');

let server;
before(async () => { server = await serve_web_folder(); });
after(async () => { await server.close(); });

const headless_end = headless_end_picture;

async function press(page, keys) {
  for (const key of keys) {
    await page.keyboard.press(key);
    await until_idle(page);
  }
}

async function expect_screen(page, picture, label) {
  await until_idle(page);
  const difference = first_difference(picture, await canvas_colour_numbers(page, picture.palette));
  assert.strictEqual(difference, null, `${label}: ${difference}`);
}

// Half of the crossword's first across answer and a letter down, with keys typed ahead on the way.
const crossword_keys = ['x', 'x', 'c', 't', 'o', 'ArrowDown', 'ArrowDown', 'e', 'ArrowRight', 'a'];
const crossword_script = 'x x c t o {Down} {Down} e {Right} a';
const editorial_keys = ['x', 'x', 'a'];
const editorial_script = 'x x a';

test('KeptRun.AReloadIsBackOnTheScreenWithNoOtherFrameFirst', async () => {
  const expected = headless_end(crossword_script);
  const browser = await open_browser();
  try {
    await load_magazine(browser.page, server.url);
    await press(browser.page, crossword_keys);
    await expect_screen(browser.page, expected, 'as typed');
    await browser.page.reload();
    await expect_screen(browser.page, expected, 'reloaded');
    assert.strictEqual(await browser.page.evaluate(() => window.tq.frames), 1, 'the replay showed no frame of its own');
    // The run goes on from there, and is kept further.
    await press(browser.page, ['ArrowLeft', 'ArrowLeft', 'r']);
    await browser.page.reload();
    await expect_screen(browser.page, headless_end(crossword_script + ' {Left} {Left} r'), 'reloaded again');
    assert.deepStrictEqual(browser.errors, []);
  } finally {
    await browser.close();
  }
});

// Random walks through every section, some keys typed ahead (sent without waiting for the page) and the lock
// keys among them: the kept run, played by the headless runner, ends on the page's last screen, and a reload
// shows that screen as its first frame.
test('KeptRun.RandomWalksReplayToThePagesLastScreen', async () => {
  const keys = ['a', 'b', 'c', '+', '-', '?', '/', 'q', '0', '5', 'e', 't', ']', ' ', 'ArrowUp', 'ArrowDown',
                'ArrowLeft', 'ArrowRight', 'Enter', 'Backspace', 'Numpad4', 'CapsLock', 'NumLock', 'F1'];
  for (const seed of [41, 42, 43]) {
    let state = seed;
    const random = n => (state = (state * 1103515245 + 12345) % 2147483648) % n;
    const browser = await open_browser();
    try {
      await load_magazine(browser.page, server.url);
      await press(browser.page, ['x', 'x']);
      for (let i = 0; i < 80; ++i) {
        const ahead = random(4) === 0 ? 2 + random(3) : 1;
        for (let k = 0; k < ahead; ++k) await browser.page.keyboard.press(keys[random(keys.length)]);
        await until_idle(browser.page);
      }
      const shown = await canvas_colour_numbers(browser.page, headless_end('').palette);
      const run = await browser.page.evaluate(() => localStorage.getItem('torval-quine.run'));
      const replayed = headless_end(run);
      assert.strictEqual(first_difference(replayed, shown), null, `seed ${seed}: the kept run played by the runner`);
      await browser.page.reload();
      await expect_screen(browser.page, replayed, `seed ${seed}: reloaded`);
      assert.strictEqual(await browser.page.evaluate(() => window.tq.frames), 1, `seed ${seed}: one frame`);
      assert.deepStrictEqual(browser.errors, [], `seed ${seed}`);
    } finally {
      await browser.close();
    }
  }
});

test('KeptRun.StartOverAsksFirstAndThenBeginsAfresh', async () => {
  const browser = await open_browser();
  try {
    await load_magazine(browser.page, server.url);
    await press(browser.page, editorial_keys);
    const editorial = headless_end(editorial_script);
    let answer = false;
    browser.page.on('dialog', dialog => (answer ? dialog.accept() : dialog.dismiss()));
    await browser.page.click('#start-over-button');
    await expect_screen(browser.page, editorial, 'a start over that was not confirmed');
    answer = true;
    await Promise.all([browser.page.waitForNavigation(), browser.page.click('#start-over-button')]);
    await expect_screen(browser.page, headless_end(''), 'started over');
    assert.strictEqual(await browser.page.evaluate(() => localStorage.getItem('torval-quine.run')), null);
    // A key the magazine takes after the reader confirms, before the page goes, does not keep the run again.
    await press(browser.page, editorial_keys);
    const [, kept_again] = await Promise.all([browser.page.waitForNavigation(), browser.page.evaluate(async () => {
      window.confirm = () => true;
      tqSavedRun.start_over();
      await Promise.resolve();
      tqSavedRun.keep('x\n');
      return localStorage.getItem('torval-quine.run');
    })]);
    assert.strictEqual(kept_again, null);
    await expect_screen(browser.page, headless_end(''), 'started over with a key taken on the way');
  } finally {
    await browser.close();
  }
});

// The page's part of the hosts' table: a kept run resumed is welcomed beside the screen with "Start over" at
// hand; a kept run that cannot be replayed is said there from the start; a page opened afresh says nothing.
test('KeptRun.TheNoticeSaysFromTheStartWhetherTheRunWasResumedOrCannotBeReplayed', async () => {
  const cases = [
    { name: 'a kept run resumed', stored: 'x\nx\na\n', screen: editorial_script,
      said: /^Welcome back: your run is kept in this browser/, start_over: true },
    { name: 'an unusable kept run', stored: 'x\n{Bogus}\n', screen: '',
      said: /^The kept run cannot be replayed \(line 2: unknown key token: \{Bogus\}\)/, start_over: false },
    { name: 'nothing kept', stored: null, screen: '', said: null, start_over: false },
  ];
  for (const c of cases) {
    const browser = await open_browser();
    try {
      await load_magazine(browser.page, server.url);
      await browser.page.evaluate(text => {
        if (text === null) localStorage.removeItem('torval-quine.run');
        else localStorage.setItem('torval-quine.run', text);
      }, c.stored);
      await load_magazine(browser.page, server.url);
      await expect_screen(browser.page, headless_end(c.screen), c.name);
      const shown = await browser.page.evaluate(() => ({
        visible: document.querySelector('.notice') !== null,
        text: [...document.querySelectorAll('.notice-text')].map(text => text.textContent).join(' / '),
      }));
      assert.strictEqual(shown.visible, c.said !== null, `${c.name}: ${shown.text}`);
      if (c.said !== null) assert.match(shown.text, c.said, c.name);
      assert.strictEqual(await browser.page.isVisible('#run-notice-start-over'), c.start_over, c.name);
      if (c.start_over) {
        browser.page.on('dialog', dialog => dialog.accept());
        await Promise.all([browser.page.waitForNavigation(), browser.page.click('#run-notice-start-over')]);
        await expect_screen(browser.page, headless_end(''), `${c.name}: started over from the notice`);
        assert.strictEqual(await browser.page.evaluate(() => localStorage.getItem('torval-quine.run')), null);
      }
      assert.deepStrictEqual(browser.errors, [], c.name);
    } finally {
      await browser.close();
    }
  }
});

test('KeptRun.ALinkOpensOnItsScreenElsewhereAndLeavesTheReadersOwnRun', async () => {
  const crossword = headless_end(crossword_script), editorial = headless_end(editorial_script);
  const friend = await open_browser(), reader = await open_browser();
  try {
    // The friend's run, on the crossword, as a link.
    await load_magazine(friend.page, server.url);
    await press(friend.page, crossword_keys);
    await friend.page.click('#link-button');
    await friend.page.waitForFunction(() => window.tqKept.link !== null);
    const link = await friend.page.evaluate(() => window.tqKept.link);
    assert.match(link, /#run=d[A-Za-z0-9_-]+$/);
    assert.ok(link.length < server.url.length + 80, `the link is ${link.length} characters`);

    // The reader has a run of their own, on the editorial; the link opens on the friend's screen.
    await load_magazine(reader.page, server.url);
    await press(reader.page, editorial_keys);
    await reader.page.goto(link);
    await expect_screen(reader.page, crossword, 'the link opened');
    await press(reader.page, ['ArrowUp', 'z']);  // keys on the link's page are not the reader's run
    await reader.page.click('#own-run-button');
    await reader.page.waitForURL(server.url);
    await expect_screen(reader.page, editorial, 'back to the reader\'s own run');
    assert.deepStrictEqual(friend.errors, []);
    assert.deepStrictEqual(reader.errors, []);
  } finally {
    await friend.close();
    await reader.close();
  }
});

test('KeptRun.WithoutStorageThePageWorksAndSaysSoOnce', async () => {
  const browser = await open_browser();
  try {
    await browser.context.addInitScript(() => {
      Object.defineProperty(window, 'localStorage', {
        get() { throw new DOMException('storage is switched off', 'SecurityError'); },
      });
    });
    await load_magazine(browser.page, server.url);
    await press(browser.page, editorial_keys);
    await expect_screen(browser.page, headless_end(editorial_script), 'without storage');
    const notices = await browser.page.evaluate(() => window.tqKept.notices);
    assert.strictEqual(notices.length, 1, notices.join(' / '));
    assert.match(notices[0], /^Progress cannot be kept in this browser/);
    assert.strictEqual(await browser.page.isVisible('.notice[data-kind="storage"]'), true);
    assert.deepStrictEqual(browser.errors, []);
  } finally {
    await browser.close();
  }
});

test('KeptRun.ALinkOrAKeptRunThatCannotBeReadStartsAfresh', async () => {
  const title = headless_end('');
  const cases = [
    { name: 'not base64url', hash: '#run=d$$$', said: /^This link to a screen cannot be read/ },
    { name: 'not deflated', hash: '#run=dAAAAAAAA', said: /^This link to a screen cannot be read/ },
    { name: 'a bad token', hash: '#run=t' + Buffer.from('x\n{Bogus}\n').toString('base64url'),
      said: /^This link to a screen cannot be replayed \(line 2: unknown key token: \{Bogus\}\)/ },
    { name: 'a kept run with a bad token', stored: 'x\n{ahead}x', said: /^The kept run cannot be replayed/ },
  ];
  for (const c of cases) {
    const browser = await open_browser();
    try {
      if (c.stored !== undefined) {
        await load_magazine(browser.page, server.url);
        await browser.page.evaluate(text => localStorage.setItem('torval-quine.run', text), c.stored);
      }
      await load_magazine(browser.page, server.url + (c.hash || ''));
      await expect_screen(browser.page, title, c.name);
      const notices = await browser.page.evaluate(() => window.tqKept.notices);
      assert.strictEqual(notices.length, 1, `${c.name}: ${notices.join(' / ')}`);
      assert.match(notices[0], c.said, c.name);
      if (c.stored !== undefined) {
        await press(browser.page, ['x']);
        assert.strictEqual(await browser.page.evaluate(() => localStorage.getItem('torval-quine.run')), c.stored,
                           `${c.name}: the kept run is left as it was`);
      }
      assert.deepStrictEqual(browser.errors, [], c.name);
    } finally {
      await browser.close();
    }
  }
});

const kept_run = page => page.evaluate(() => localStorage.getItem('torval-quine.run'));

// Two tabs of one browser: the first keeps the run; the second replays it as it stood, says so and keeps nothing,
// so that the letters typed in either never vanish through the other's writes; asked, the second takes the run
// over, opening again on the first's screen, and the first then keeps nothing; "Start over" in the first then
// drops the run for good. With the browser's Web Locks, and with the claim in storage that stands in for them
// where a browser has none.
test('KeptRun.OneTabKeepsTheRunAndAnotherTakesItOver', async () => {
  for (const locks of [true, false]) {
    const label = locks ? 'Web Locks' : 'a claim in storage';
    const browser = await open_browser();
    try {
      if (!locks)
        await browser.context.addInitScript(() => Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined }));
      const first = browser.page;
      await load_magazine(first, server.url);
      await press(first, crossword_keys);
      const second = await browser.context.newPage();
      await load_magazine(second, server.url);
      await expect_screen(second, headless_end(crossword_script), `${label}: the second tab replays the run`);
      // Which tab keeps the run is learnt as the magazine starts.
      for (const tab of [first, second]) await tab.waitForFunction(() => window.tqKept.keeper !== null);
      assert.deepStrictEqual([await first.evaluate(() => window.tqKept.keeper), await second.evaluate(() => window.tqKept.keeper)],
                             ['this tab', 'another tab'], label);
      assert.match(await second.innerText('.notice[data-kind="tabs"]'), /^This run is kept in another tab/, label);

      await press(second, ['z', 'z']);
      await press(first, ['ArrowLeft', 'r']);
      await press(second, ['q']);
      const first_run = crossword_script + ' {Left} r';
      await expect_screen(first, headless_end(first_run), `${label}: the first tab's own letters`);
      assert.strictEqual(first_difference(headless_end(first_run), headless_end(await kept_run(first))), null,
                         `${label}: the kept run is the first tab's, with none of the second's keys`);

      await Promise.all([second.waitForNavigation(), second.click('#take-over-button')]);
      await expect_screen(second, headless_end(first_run), `${label}: taken over, on the first tab's screen`);
      await second.waitForFunction(() => window.tqKept.keeper !== null);
      await first.waitForFunction(() => window.tqKept.keeper === 'another tab', null, { timeout: 10000 });
      assert.match(await first.innerText('.notice[data-kind="tabs"]'), /^Another tab has taken over this run/, label);
      assert.strictEqual(await second.evaluate(() => window.tqKept.keeper), 'this tab', label);
      await press(first, ['n', 'n']);
      await press(second, ['s']);
      assert.strictEqual(first_difference(headless_end(first_run + ' s'), headless_end(await kept_run(second))), null,
                         `${label}: the run goes on in the second tab, with none of the first's keys since`);
      await second.reload();
      await expect_screen(second, headless_end(first_run + ' s'), `${label}: the second tab reloaded keeps the run`);
      await second.waitForFunction(() => window.tqKept.keeper !== null);
      assert.strictEqual(await second.evaluate(() => window.tqKept.keeper), 'this tab', `${label}: reloaded`);

      // "Start over" in the tab that does not keep the run drops it for good: that tab takes the run over first.
      first.on('dialog', dialog => dialog.accept());
      await Promise.all([first.waitForNavigation(), first.click('#start-over-button')]);
      await expect_screen(first, headless_end(''), `${label}: started over`);
      await second.waitForFunction(() => window.tqKept.keeper === 'another tab', null, { timeout: 10000 });
      await press(second, ['t']);
      await press(first, ['x']);
      assert.strictEqual(await kept_run(first), 'x\n', `${label}: the run started over, with none of the other tab's keys`);
      assert.deepStrictEqual(browser.errors, [], label);
    } finally {
      await browser.close();
    }
  }
});

// A storage that is full, or read-only, still gives the kept run back: the page replays it, says only that new
// progress cannot be kept, and leaves the run as it was for the next load.
test('KeptRun.AFullOrReadOnlyStorageStillReplaysTheKeptRun', async () => {
  const cases = [
    { name: 'full', failing: ['setItem'], error: 'QuotaExceededError' },
    { name: 'read-only', failing: ['setItem', 'removeItem', 'clear'], error: 'SecurityError' },
  ];
  const expected = headless_end(crossword_script);
  for (const c of cases) {
    const browser = await open_browser();
    try {
      await load_magazine(browser.page, server.url);
      await press(browser.page, crossword_keys);
      const run = await kept_run(browser.page);
      await browser.context.addInitScript(({ failing, error }) => {
        for (const name of failing)
          Storage.prototype[name] = function () { throw new DOMException(`the storage refuses ${name}`, error); };
      }, c);
      await browser.page.reload();
      await expect_screen(browser.page, expected, `${c.name}: the kept run replayed`);
      const notices = await browser.page.evaluate(() => window.tqKept.notices);
      assert.deepStrictEqual(notices, ['New progress cannot be kept in this browser (its storage is full or read-only).'],
                             c.name);
      await press(browser.page, ['ArrowLeft', 'r']);
      assert.strictEqual(await kept_run(browser.page), run, `${c.name}: the kept run left as it was`);
      await browser.page.reload();
      await expect_screen(browser.page, expected, `${c.name}: the same run on the next load`);
      assert.deepStrictEqual(browser.errors, [], c.name);
    } finally {
      await browser.close();
    }
  }
});

// Storage that fills while the run goes on: the page says that new progress is no longer kept, keeps what it wrote
// last, and a reload returns there.
test('KeptRun.AStorageThatFillsDuringTheRunKeepsWhatWasWrittenLast', async () => {
  const expected = headless_end(crossword_script);
  const browser = await open_browser();
  try {
    await load_magazine(browser.page, server.url);
    await press(browser.page, crossword_keys);
    const run = await kept_run(browser.page);
    await browser.page.evaluate(() => {
      window.tq_working_set_item = Storage.prototype.setItem;
      Storage.prototype.setItem = function () { throw new DOMException('the storage is full', 'QuotaExceededError'); };
    });
    await press(browser.page, ['ArrowLeft', 'r']);
    const notices = await browser.page.evaluate(() => window.tqKept.notices);
    assert.strictEqual(notices.length, 1, 'one notice');
    assert.match(notices[0], /^Progress can no longer be kept in this browser \(QuotaExceededError\)/);
    assert.match(notices[0], /a reload returns to where it was last kept\.$/);
    await browser.page.evaluate(() => { Storage.prototype.setItem = window.tq_working_set_item; });
    assert.strictEqual(await kept_run(browser.page), run, 'the run as it was last written');
    await browser.page.reload();
    await expect_screen(browser.page, expected, 'the reload is back where the run was last kept');
    assert.deepStrictEqual(browser.errors, [], 'no errors');
  } finally {
    await browser.close();
  }
});
