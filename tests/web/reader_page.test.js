// The magazine's web page for every reader: on a phone by taps alone, in portrait and landscape; what the page
// says when it cannot run; the screen's text for screen readers; offline; and its Content-Security-Policy.
'use strict';
const assert = require('assert');
const { test, before, after } = require('node:test');
const { pathToFileURL } = require('url');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {
  web_dir, single_page, serve_web_folder, open_browser, until_idle, load_magazine, canvas_colour_numbers,
  first_difference, headless_pictures,
} = require('./magazine_page');
const { screen_text } = require('./screen_text');

let server;
before(async () => { server = await serve_web_folder(); });
after(async () => { await server.close(); });

const phone = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const orientations = [
  { name: 'portrait', viewport: { width: 390, height: 844 } },
  { name: 'landscape', viewport: { width: 844, height: 390 } },
];

// Taps: { tap: 'screen' }, { bar: name } (a key of the key bar, by its data-key), { type: text } (the device's
// keyboard, brought up by the bar's key for it), { stop: name }. Each with the keyboard key it stands for, for the
// headless runner.
const bar_equivalents = {
  up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight', escape: 'Escape', space: ' ',
  enter: 'Enter', plus: '+', minus: '-', question: '?', bracket: ']', zero: '0',
};
const tap = { tap: 'screen' };
const bar = (...names) => names.map(name => ({ bar: name }));
const type = text => ({ type: text });
const stop = name => ({ stop: name });

const tap_walk = [
  stop('title'), tap, stop('masthead'), tap, stop('index'), type('a'), stop('editorial'),
  ...bar('plus'), stop('crossnumber'), ...bar('right', 'down'), type('7'), ...bar('left', 'up'), type('3'),
  stop('crossnumber_typed'), ...bar('question'), stop('crossnumber_solution'), ...bar('space'), type('q'),
  stop('crossnumber_left'), ...bar('plus'), stop('crossword'), type('tor'), ...bar('bracket', 'down', 'plus', 'plus', 'minus'),
  type('e'), stop('crossword_typed'), ...bar('question'), stop('crossword_solution'), ...bar('enter'),
  stop('crossword_after_solution'), ...bar('zero'), stop('crossword_left'), ...bar('question'), stop('index_again'),
  type('c'), stop('crossword_again'), ...bar('zero', 'minus'), stop('crossnumber_again'), type('q'), ...bar('escape'),
  stop('final'),
];

function keyboard_walk(walk) {
  const steps = [];
  for (const step of walk) {
    if (step.stop !== undefined) steps.push(step);
    else if (step.tap) steps.push({ key: ' ' });
    else if (step.bar) steps.push({ key: bar_equivalents[step.bar] });
    else for (const character of step.type) steps.push({ key: character });
  }
  return steps;
}

async function compare_with_runner(page, picture, label) {
  await until_idle(page);
  const shown = await canvas_colour_numbers(page, picture.palette);
  const difference = first_difference(picture, shown);
  assert.strictEqual(difference, null, `at ${label}: ${difference}`);
}

// Where the canvas and the key bar lie, and whether anything scrolls.
function layout(page) {
  return page.evaluate(() => {
    const rect = id => {
      const box = document.getElementById(id).getBoundingClientRect();
      return { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
    };
    return { canvas: rect('screen'), bar: rect('key-bar'), bar_shown: !document.getElementById('key-bar').hidden,
             scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
             viewport: [innerWidth, innerHeight] };
  });
}

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

for (const orientation of orientations) {
  test(`ReaderPage.PhoneWalkByTapsMatchesHeadlessPictures.${orientation.name}`, async () => {
    const expected = headless_pictures(keyboard_walk(tap_walk));
    const browser = await open_browser(orientation.viewport, phone);
    const page = browser.page;
    try {
      await load_magazine(page, server.url);
      const shown = await layout(page);
      const { canvas } = shown;
      const [width, height] = [canvas.right - canvas.left, canvas.bottom - canvas.top];
      assert.ok(shown.bar_shown, 'the key bar is shown on a touch screen');
      assert.ok(canvas.left >= 0 && canvas.top >= 0 && canvas.right <= shown.viewport[0] + 0.01 &&
                canvas.bottom <= shown.viewport[1] + 0.01, `the canvas ${JSON.stringify(canvas)} lies inside the viewport`);
      assert.ok(width >= 0.95 * shown.viewport[0] || height >= 0.95 * shown.viewport[1],
                `the canvas (${width} x ${height}) fills 95 % of the viewport's width or height`);
      assert.ok(!overlap(canvas, shown.bar), 'the key bar lies beside the canvas');
      assert.ok(shown.bar.right <= shown.viewport[0] + 0.01 && shown.bar.bottom <= shown.viewport[1] + 0.01,
                `the key bar ${JSON.stringify(shown.bar)} lies inside the viewport`);
      assert.deepStrictEqual(shown.scroll, shown.viewport, 'nothing to scroll');
      if (orientation.name === 'landscape') assert.ok(shown.bar.left >= canvas.right, 'the bar is at the side');
      else assert.ok(shown.bar.top >= canvas.bottom, 'the bar is below');

      for (const step of tap_walk) {
        if (step.stop !== undefined) await compare_with_runner(page, expected[step.stop], step.stop);
        else if (step.tap) await page.tap('#screen');
        else if (step.bar) await page.tap(`#key-bar button[data-key="${step.bar}"]`);
        else {
          await page.tap('#key-bar button[data-key="typing"]');
          assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'typing', 'the input has the focus');
          for (const character of step.type) await page.keyboard.insertText(character);
        }
      }
      assert.strictEqual(await page.evaluate(() => window.tq.ended), true, 'the program ended');
      assert.strictEqual(await page.evaluate(() => window.scrollY), 0);
      assert.deepStrictEqual(await page.evaluate(() => window.tq_policy_violations), []);
      assert.deepStrictEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });
}

// On a desktop the key bar stays hidden until its button shows it; the legend opens beside the screen, never
// over it; a tap on the screen counts only while the title page and the masthead wait.
test('ReaderPage.DesktopKeepsTheBarHiddenAndTheLegendBesideTheScreen', async () => {
  const browser = await open_browser({ width: 1300, height: 1000 });
  const page = browser.page;
  try {
    await load_magazine(page, server.url);
    let shown = await layout(page);
    assert.strictEqual(shown.bar_shown, false);
    await page.click('#bar-button');
    shown = await layout(page);
    assert.strictEqual(shown.bar_shown, true);
    assert.ok(!overlap(shown.canvas, shown.bar), 'the bar lies beside the canvas');
    await page.click('#legend-button');
    const legend = await page.evaluate(() => {
      const box = document.getElementById('legend').getBoundingClientRect();
      return { left: box.left, top: box.top, right: box.right, bottom: box.bottom, text: document.getElementById('legend').innerText };
    });
    shown = await layout(page);
    assert.ok(legend.bottom > legend.top && !overlap(shown.canvas, legend), 'the legend lies beside the canvas');
    assert.match(legend.text, /Crossword/);
    assert.deepStrictEqual(shown.scroll, shown.viewport, 'nothing to scroll');
    // Taps: the title page and the masthead continue; at the index page a tap is nothing.
    const expected = headless_pictures([stop('title'), { key: ' ' }, { key: ' ' }, stop('index'), { key: 'Escape' }]);
    await page.click('#screen');
    await until_idle(page);
    await page.click('#screen');
    await page.click('#screen');
    await page.waitForTimeout(200);
    await compare_with_runner(page, expected.index, 'index after taps');
  } finally {
    await browser.close();
  }
});

// The text for screen readers: at every stop, the lines that the runner's picture of the same moment shows.
test('ReaderPage.ScreenTextEqualsTheTextOfTheRunnersPicture', async () => {
  const walk = [
    { key: 'x' }, { key: 'Enter' }, stop('index'), { key: 'a' }, stop('editorial'), { key: '?' }, { key: 'c' },
    { key: ']' }, { key: '+' }, stop('crossword_clue'), { key: '0' }, { key: 'Escape' }, stop('final'),
  ];
  const expected = headless_pictures(walk);
  const browser = await open_browser();
  const page = browser.page;
  try {
    await load_magazine(page, server.url);
    const region = await page.evaluate(() => document.getElementById('screen-text').getAttribute('aria-live'));
    assert.strictEqual(region, 'polite');
    for (const step of walk) {
      if (step.stop === undefined) {
        await page.keyboard.press(step.key);
        continue;
      }
      await until_idle(page);
      const text = await page.evaluate(() => document.getElementById('screen-text').textContent);
      const wanted = screen_text(expected[step.stop]);
      assert.ok(wanted.split('\n').length > 3, `${step.stop}: the runner's picture shows text`);
      assert.deepStrictEqual(text.split('\n'), wanted.split('\n'), `the text at ${step.stop}`);
    }
  } finally {
    await browser.close();
  }
});

// What the reader sees when the page cannot run, and the page in one file, which runs from the disk.
test('ReaderPage.FailuresAreShownInPlaceOfTheScreen', async () => {
  const missing_server = await serve_web_folder({ missing: ['torval-quine.wasm'] });
  const title = headless_pictures([stop('title'), { key: 'x' }, { key: 'Escape' }]).title;
  const cases = [
    { name: 'JavaScript off', url: server.url, options: { javaScriptEnabled: false }, says: /needs JavaScript|switch JavaScript on/ },
    { name: 'no WebAssembly', url: server.url, init: () => { delete window.WebAssembly; },
      says: /This browser cannot run WebAssembly/ },
    { name: 'the module missing', url: missing_server.url, says: /torval-quine\.wasm is missing \(the server answered 404\)/ },
    { name: "the folder's page from the disk", url: pathToFileURL(path.join(web_dir, 'index.html')).href,
      says: /refused to load torval-quine\.wasm from the disk.*torval-quine\.html/ },
    { name: 'the page in one file from the disk', url: pathToFileURL(single_page).href, runs: true },
  ];
  try {
    for (const c of cases) {
      const browser = await open_browser({ width: 1000, height: 800 }, c.options || {});
      const page = browser.page;
      try {
        if (c.init) await browser.context.addInitScript(c.init);
        await page.goto(c.url);
        if (c.runs) {
          await compare_with_runner(page, title, c.name);
          assert.deepStrictEqual(await page.evaluate(() => window.tq_policy_violations), [], c.name);
          continue;
        }
        await page.waitForFunction(() => !document.getElementById('message') || !document.getElementById('message').hidden ||
                                          document.querySelector('noscript') !== null, null, { timeout: 10000 });
        if (c.options && c.options.javaScriptEnabled === false) {
          assert.match(await page.innerText('body'), c.says, c.name);
          assert.strictEqual(await page.isVisible('#screen'), false, `${c.name}: no empty screen`);
          continue;
        }
        await page.waitForFunction(() => window.tq.error !== null, null, { timeout: 10000 });
        const shown = await page.evaluate(() => ({
          message: document.getElementById('message').innerText, error: window.tq.error,
          canvas_hidden: document.getElementById('screen').hidden,
          box: document.getElementById('message').getBoundingClientRect().height,
        }));
        assert.match(shown.message, c.says, c.name);
        assert.strictEqual(shown.error, shown.message, `${c.name}: tq.error carries the message`);
        assert.ok(shown.canvas_hidden && shown.box > 0, `${c.name}: the message takes the canvas's place`);
      } finally {
        await browser.close();
      }
    }
  } finally {
    await missing_server.close();
  }
});

// While the module loads, a line says so; the screen replaces it.
test('ReaderPage.SaysSoWhileTheFilesLoad', async () => {
  const browser = await open_browser();
  const page = browser.page;
  let release;
  const held = new Promise(resolve => { release = resolve; });
  try {
    await browser.context.route('**/torval-quine.wasm', async route => {
      await held;
      await route.continue();
    });
    await page.goto(server.url);
    const shown = () => page.evaluate(() => ({ message: document.getElementById('message').hidden ? null :
                                                   document.getElementById('message').innerText,
                                               canvas: !document.getElementById('screen').hidden }));
    assert.deepStrictEqual(await shown(), { message: 'Loading the magazine\u2026', canvas: false });
    release();
    await until_idle(page);
    assert.deepStrictEqual(await shown(), { message: null, canvas: true });
  } finally {
    release();
    await browser.close();
  }
});

// After one visit the page loads offline; its Content-Security-Policy is in force and nothing breaks it.
test('ReaderPage.LoadsOfflineAfterOneVisit', async () => {
  const title = headless_pictures([stop('title'), { key: 'x' }, { key: 'Escape' }]).title;
  const browser = await open_browser();
  const page = browser.page;
  try {
    await load_magazine(page, server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
    const policy = await page.evaluate(() =>
      document.querySelector('meta[http-equiv="Content-Security-Policy"]').getAttribute('content'));
    assert.match(policy, /^default-src 'none';/);
    await browser.context.setOffline(true);
    await page.reload();
    await compare_with_runner(page, title, 'title offline');
    assert.deepStrictEqual(await page.evaluate(() => window.tq_policy_violations), []);
  } finally {
    await browser.close();
  }
});

// A new build replaces the kept files: its service worker (a new cache name, as the build's files changed)
// installs its cache, drops the old one, and the next load shows the new files.
test('ReaderPage.NewBuildReplacesTheKeptFiles', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-web-build-'));
  for (const name of fs.readdirSync(web_dir)) fs.copyFileSync(path.join(web_dir, name), path.join(folder, name));
  const copy_server = await serve_web_folder({ folder });
  const browser = await open_browser();
  const page = browser.page;
  const cache_names = () => page.evaluate(() => caches.keys());
  try {
    await load_magazine(page, copy_server.url);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
    const [old_cache] = await cache_names();
    assert.match(old_cache, /^torval-quine-[0-9a-f]{16}$/);
    // The new build: another title, and the service worker that the build writes for it.
    const edit = (name, change) => fs.writeFileSync(path.join(folder, name), change(fs.readFileSync(path.join(folder, name), 'utf8')));
    edit('index.html', text => text.replace('<title>', '<title>New build: '));
    edit('service-worker.js', text => text.replace(old_cache, `${old_cache.slice(0, -4)}beef`));
    await page.reload();
    const new_cache = `${old_cache.slice(0, -4)}beef`;
    for (let tries = 0; tries < 150 && JSON.stringify(await cache_names()) !== JSON.stringify([new_cache]); ++tries)
      await page.waitForTimeout(100);
    await page.reload();
    await until_idle(page);
    assert.match(await page.title(), /^New build: /);
    assert.deepStrictEqual(await cache_names(), [new_cache]);
  } finally {
    await browser.close();
    await copy_server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// A run that the display layer stops with an error (here a program made for it, in place of the magazine in a
// copy of the folder): the page says which error, the screen's text is the screen as it stood, nothing after the
// error runs, and the way the program is left is no error of the page's. Once before any wait, once after the
// program has slept and been woken by a key.
test('ReaderPage.AStoppedRunSaysWhyAndRunsNoFurther', async () => {
  const checks = path.resolve(process.env.TQ_WEB_CHECKS || path.join(web_dir, '../checks'));
  assert.ok(fs.existsSync(path.join(checks, 'torval-quine.wasm')),
            `${checks} holds no stop check (scripts/web.sh test builds it)`);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-web-stop-'));
  for (const name of fs.readdirSync(web_dir)) fs.copyFileSync(path.join(web_dir, name), path.join(folder, name));
  for (const name of ['torval-quine.js', 'torval-quine.wasm']) fs.copyFileSync(path.join(checks, name), path.join(folder, name));
  const check_server = await serve_web_folder({ folder });
  try {
    for (const early of [true, false]) {
      const name = early ? 'before any wait' : 'after a wait';
      const browser = await open_browser();
      const page = browser.page;
      try {
        await page.goto(check_server.url + (early ? '#early' : ''));
        if (!early) {
          await page.waitForFunction(() => window.tq.first_frame_ms !== null, null, { timeout: 10000 });
          await page.keyboard.press('x');
        }
        await page.waitForFunction(() => window.tq.error !== null, null, { timeout: 10000 });
        await page.waitForTimeout(300);  // time for anything that would still run, or be reported
        const shown = await page.evaluate(() => ({
          message: document.getElementById('message').innerText, ended: window.tq.ended,
          text: document.getElementById('screen-text').textContent,
        }));
        assert.match(shown.message, /stopped with the error "Illegal function call"/, name);
        assert.ok(shown.ended, `${name}: the run has ended`);
        assert.match(shown.text, /before the error/, name);
        assert.doesNotMatch(shown.text, /after the error/, `${name}: nothing after the error ran`);
        assert.deepStrictEqual(browser.errors, [`torval-quine: ${shown.message}`], `${name}: the page's only error is its message`);
      } finally {
        await browser.close();
      }
    }
  } finally {
    await check_server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
