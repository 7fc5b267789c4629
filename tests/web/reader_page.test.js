// The magazine's web page for every reader: on a phone by taps alone, in portrait and landscape, and reading
// again; the key bar at each wait; the screen's size at windows of every kind; the picture of the screen; what the
// page says when it cannot run; the screen's text for screen readers; offline; and its Content-Security-Policy.
'use strict';
const assert = require('assert');
const { test, before, after } = require('node:test');
const { pathToFileURL } = require('url');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {
  web_dir, single_page, serve_web_folder, open_browser, until_idle, load_magazine, canvas_colour_numbers,
  rgba_colour_numbers, first_difference, headless_pictures, headless_end_picture,
} = require('./magazine_page');
const { read_truecolour_png } = require('./png');
const { screen_text } = require('./screen_text');

let server;
before(async () => { server = await serve_web_folder(); });
after(async () => { await server.close(); });

const phone = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const orientations = [
  { name: 'portrait', viewport: { width: 390, height: 844 } },
  { name: 'landscape', viewport: { width: 844, height: 390 } },
];

// Taps: { tap: 'screen' } (anywhere), { cell: [row, column], key } (the text cell of an index entry or a hint of
// the footer bar, and the key it stands for), { bar: name } (a key of the key bar, by its data-key), { type: text }
// (the device's keyboard, brought up by the bar's key for it), { again: true } ("Read again"), { stop: name }
// (compared with the runner's picture of that name, or of `same_as`). Each but "Read again" with the keyboard key
// it stands for, for the headless runner.
const bar_equivalents = { Space: ' ', Escape: 'Escape', Enter: 'Enter', ArrowUp: 'ArrowUp', ArrowDown: 'ArrowDown',
                          ArrowLeft: 'ArrowLeft', ArrowRight: 'ArrowRight' };
const tap = { tap: 'screen' };
const bar = (...names) => names.map(name => ({ bar: name }));
const type = text => ({ type: text });
const stop = (name, same_as) => ({ stop: name, same_as });
const cell = (row, column, key) => ({ cell: [row, column], key });

const tap_walk = [
  stop('title'), tap, stop('masthead'), tap, stop('index'), cell(10, 46, 'a'), stop('editorial'),
  cell(29, 72, '+'), stop('crossnumber'), ...bar('ArrowRight', 'ArrowDown', '7', 'ArrowLeft', 'ArrowUp', '3'),
  stop('crossnumber_typed'), ...bar('?'), stop('crossnumber_solution'), ...bar('Space', 'Q'),
  stop('crossnumber_left'), ...bar('+'), stop('crossword'), type('tor'), ...bar(']', 'ArrowDown', '+', '+', '-'),
  type('e'), stop('crossword_typed'), ...bar('?'), stop('crossword_solution'), ...bar('Enter'),
  stop('crossword_after_solution'), ...bar('0'), stop('crossword_left'), ...bar('?'), stop('index_again'),
  cell(12, 60, 'c'), stop('crossword_again'), ...bar('0', '-'), stop('crossnumber_again'), ...bar('Q'),
  cell(29, 40, 'Escape'), stop('final'), { again: true }, stop('title_again', 'title'), tap, stop('masthead_again', 'masthead'),
];

function keyboard_walk(walk) {
  const steps = [];
  for (const step of walk) {
    if (step.again) break;
    if (step.stop !== undefined) steps.push(step);
    else if (step.tap) steps.push({ key: ' ' });
    else if (step.cell) steps.push({ key: step.key });
    else if (step.bar) steps.push({ key: bar_equivalents[step.bar] || step.bar.toLowerCase() });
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

// Where the canvas, the panel and the key bar lie, and whether anything scrolls.
function layout(page) {
  return page.evaluate(() => {
    const rect = id => {
      const box = document.getElementById(id).getBoundingClientRect();
      return { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
    };
    return { canvas: rect('screen'), bar: rect('key-bar'), panel: rect('panel'),
             bar_shown: !document.getElementById('key-bar').hidden,
             scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
             viewport: [innerWidth, innerHeight] };
  });
}

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// Taps the text cell at (row, column) of the graphics screen, wherever the canvas shows it.
async function tap_cell(page, [row, column]) {
  const box = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON());
  await page.tap('#screen', { position: { x: (8 * (column - 1) + 4) * box.width / 640,
                                          y: (16 * (row - 1) + 8) * box.height / 480 } });
}

for (const orientation of orientations) {
  test(`ReaderPage.PhoneWalkByTapsMatchesHeadlessPictures.${orientation.name}`, async () => {
    const expected = headless_pictures(keyboard_walk(tap_walk));
    const browser = await open_browser(orientation.viewport, phone);
    const page = browser.page;
    try {
      await load_magazine(page, server.url);
      const shown = await layout(page);
      const { canvas, panel } = shown;
      const [width, height] = [canvas.right - canvas.left, canvas.bottom - canvas.top];
      assert.ok(shown.bar_shown, 'the key bar is shown on a touch screen');
      assert.ok(canvas.left >= 0 && canvas.top >= 0 && canvas.right <= shown.viewport[0] + 0.01 &&
                canvas.bottom <= shown.viewport[1] + 0.01, `the canvas ${JSON.stringify(canvas)} lies inside the viewport`);
      assert.ok(width >= 0.95 * shown.viewport[0] || height >= 0.95 * shown.viewport[1],
                `the canvas (${width} x ${height}) fills 95 % of the viewport's width or height`);
      assert.ok(!overlap(canvas, shown.bar) && !overlap(canvas, panel), 'the panel lies beside the canvas');
      assert.ok(panel.right <= shown.viewport[0] + 0.01 && panel.bottom <= shown.viewport[1] + 0.01,
                `the panel ${JSON.stringify(panel)} lies inside the viewport`);
      assert.deepStrictEqual(shown.scroll, shown.viewport, 'nothing to scroll');
      // The screen and the panel touch, and the pair is centred: no empty band between them.
      if (orientation.name === 'landscape') {
        assert.ok(Math.abs(panel.left - canvas.right) < 1, `the panel (${panel.left}) is right beside the canvas (${canvas.right})`);
        assert.ok(Math.abs(canvas.left - (shown.viewport[0] - panel.right)) < 2, 'the pair is centred across');
      } else {
        assert.ok(Math.abs(panel.top - canvas.bottom) < 1, `the panel (${panel.top}) is right under the canvas (${canvas.bottom})`);
        assert.ok(Math.abs(canvas.top - (shown.viewport[1] - panel.bottom)) < 2, 'the pair is centred down');
      }

      for (const step of tap_walk) {
        if (step.stop !== undefined) await compare_with_runner(page, expected[step.same_as || step.stop], step.stop);
        else if (step.tap) await page.tap('#screen');
        else if (step.cell) await tap_cell(page, step.cell);
        else if (step.bar) await page.tap(`#key-bar button[data-key="${step.bar}"]`);
        else if (step.again) {
          assert.strictEqual(await page.evaluate(() => window.tq.ended), true, 'the run ended');
          await page.tap('#read-again-button');
        } else {
          await page.tap('#key-bar button[data-key="typing"]');
          assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'typing', 'the input has the focus');
          for (const character of step.type) await page.keyboard.insertText(character);
        }
      }
      assert.deepStrictEqual(await page.evaluate(() => [window.tq.runs, window.tq.ended]), [2, false]);
      assert.strictEqual(await page.evaluate(() => window.scrollY), 0);
      assert.deepStrictEqual(await page.evaluate(() => window.tq_policy_violations), []);
      assert.deepStrictEqual(browser.errors, []);
    } finally {
      await browser.close();
    }
  });
}

// The key bar holds what the wait in progress takes, no more: the index's letters, the crossnumber's digits and
// Q, the crossword's 0 and its letters from the device's keyboard.
test('ReaderPage.TheKeyBarHoldsTheKeysOfTheWait', async () => {
  const browser = await open_browser(orientations[0].viewport, phone);
  const page = browser.page;
  const bar_keys = async () => {
    await until_idle(page);
    return page.evaluate(() => [...document.querySelectorAll('#key-bar button')]
                                 .filter(button => getComputedStyle(button).visibility === 'visible')
                                 .map(button => button.dataset.key));
  };
  const arrows = ['ArrowUp', 'ArrowLeft', 'ArrowDown', 'ArrowRight'];
  const cases = [
    { keys: [], bar: ['Space'], screen: 'title' },
    { keys: ['x'], bar: ['Space', 'Escape'], screen: 'masthead' },
    { keys: ['x'], bar: ['A', 'B', 'C', 'Escape'], screen: 'index' },
    { keys: ['a'], bar: ['?', 'Escape', '-', '+'], screen: 'editorial' },
    { keys: ['+'], bar: [...arrows, '1', '2', '3', '4', '5', '6', '7', '8', '9', 'Space', '?', 'Q'], screen: 'crossnumber' },
    { keys: ['?'], bar: ['Space'], screen: 'crossnumber-solution' },
    { keys: [' ', 'q', '+'], bar: [...arrows, '+', '-', ']', '?', 'Space', '0', 'typing'], screen: 'crossword' },
    { keys: ['?'], bar: ['Enter'], screen: 'crossword-solution' },
  ];
  try {
    await load_magazine(page, server.url);
    const box = (await layout(page)).bar;
    for (const c of cases) {
      for (const key of c.keys) await page.keyboard.press(key);
      // A key of the keyboard hides a bar that showed itself: shown again here, as a reader would.
      if (c.keys.length > 0 && await page.evaluate(() => document.getElementById('key-bar').hidden))
        await page.tap('#bar-button');
      assert.deepStrictEqual(await bar_keys(), c.bar, c.screen);
      assert.strictEqual(await page.evaluate(() => window.tq.screen_name), c.screen);
      assert.deepStrictEqual((await layout(page)).bar, box, `${c.screen}: the bar keeps its room`);
    }
  } finally {
    await browser.close();
  }
});

// On a desktop the key bar stays hidden until its button shows it; the legend opens beside the screen, never
// over it; a click on the screen counts anywhere on the title page and the masthead, and then only where a key is
// offered (the middle of the index page has none).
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
    // With the bar shown, the tools are behind the menu button.
    await page.click('#menu-button');
    await page.click('#legend-button');
    const legend = await page.evaluate(() => {
      const box = document.getElementById('legend').getBoundingClientRect();
      return { left: box.left, top: box.top, right: box.right, bottom: box.bottom, text: document.getElementById('legend').innerText };
    });
    shown = await layout(page);
    assert.ok(legend.bottom > legend.top && !overlap(shown.canvas, legend), 'the legend lies beside the canvas');
    assert.match(legend.text, /Crossword/);
    assert.deepStrictEqual(shown.scroll, shown.viewport, 'nothing to scroll');
    // Clicks: the title page and the masthead continue; at the index page a click away from the entries is
    // nothing, one within half a row of an entry chooses it.
    const expected = headless_pictures([stop('title'), { key: ' ' }, { key: ' ' }, stop('index'), { key: 'c' },
                                        stop('crossword'), { key: '0' }, { key: 'Escape' }]);
    const click_at = async (x, y) => {
      const box = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON());
      await page.click('#screen', { position: { x: x * box.width / 640, y: y * box.height / 480 } });
    };
    await page.click('#screen');
    await until_idle(page);
    await page.click('#screen');
    await until_idle(page);
    // Entry C is text row 12, pixels 176 to 191, from column 40 (pixel 312).
    for (const [x, y] of [[320, 240], [400, 204], [300, 184], [400, 120]]) await click_at(x, y);
    await page.waitForTimeout(200);
    await compare_with_runner(page, expected.index, 'index after clicks away from the entries');
    await click_at(400, 196);
    await compare_with_runner(page, expected.crossword, 'a click just under entry C');
  } finally {
    await browser.close();
  }
});

// What the page's controls show: every visible control's box and accessible name, every notice's box, the open
// tool list's.
function controls_shown(page) {
  return page.evaluate(() => {
    const visible = element => {
      const style = getComputedStyle(element);
      return element.getClientRects().length > 0 && style.visibility === 'visible' && Number(style.opacity) > 0;
    };
    const name = element => (element.getAttribute('aria-label') || element.textContent || element.title || '').trim();
    const box = element => {
      const b = element.getBoundingClientRect();
      return { left: b.left, top: b.top, right: b.right, bottom: b.bottom };
    };
    return [...document.querySelectorAll('button, input, .notice, #tool-list')].filter(visible).map(element => ({
      what: element.id || element.dataset.key || element.className, control: element.matches('button, input'),
      name: name(element), box: box(element),
    }));
  });
}

// The screen as large as the phone and the key bar against it, nothing over the screen, nothing scrolled, every
// control a finger's size with a name, at a table of phones in portrait and landscape and a tablet; on a desktop
// the screen takes at least 95 % of the 4:3 area that its controls leave (a row of them under it or a column of
// icons beside it, 52 px with the padding, whichever leaves more). In each: the crossnumber, whose key bar is the fullest, then the tools'
// menu opened over the key bar; and a notice (a link that cannot be read), under or beside the screen, dismissed.
test('ReaderPage.TheScreenIsAsLargeAsThePhoneAndTheKeysAgainstIt', async () => {
  const touch = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const tablet = { deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const phones = [[320, 568], [360, 640], [360, 800], [375, 667], [390, 844], [412, 915]];
  const cases = [];
  for (const [width, height] of phones) {
    cases.push({ name: `phone ${width} x ${height}`, viewport: [width, height], options: touch, portrait: true });
    cases.push({ name: `phone ${height} x ${width}`, viewport: [height, width], options: touch, portrait: false });
  }
  cases.push({ name: 'tablet 768 x 1024', viewport: [768, 1024], options: tablet, portrait: true },
             { name: 'tablet 1024 x 768', viewport: [1024, 768], options: tablet, portrait: false });
  for (const viewport of [[600, 400], [800, 600], [1280, 800], [1920, 1080], [2560, 1080]])
    cases.push({ name: `desktop ${viewport.join(' x ')}`, viewport, options: {}, desktop: true });
  const check_controls = async (page, c, label) => {
    const shown = await layout(page);
    for (const control of await controls_shown(page)) {
      const { box } = control;
      const what = `${c.name}, ${label}: ${control.what}`;
      if (control.control) {
        assert.ok(box.right - box.left >= 44 - 0.01 && box.bottom - box.top >= 44 - 0.01,
                  `${what} is ${box.right - box.left} x ${box.bottom - box.top}`);
        assert.ok(control.name.length > 0, `${what} has a name`);
      }
      assert.ok(!overlap(box, shown.canvas), `${what} ${JSON.stringify(box)} lies off the screen`);
      assert.ok(box.left >= -0.01 && box.top >= -0.01 && box.right <= c.viewport[0] + 0.01 &&
                box.bottom <= c.viewport[1] + 0.01, `${what} ${JSON.stringify(box)} lies inside`);
    }
    assert.deepStrictEqual(shown.scroll, shown.viewport, `${c.name}, ${label}: nothing to scroll`);
    return shown;
  };
  for (const c of cases) {
    const browser = await open_browser({ width: c.viewport[0], height: c.viewport[1] }, c.options);
    const page = browser.page;
    try {
      const press_on = selector => (c.desktop ? page.click(selector) : page.tap(selector));
      await load_magazine(page, server.url);
      // Into the crossnumber: by keys on a desktop, by taps on a touch screen (whose bar a key would hide).
      for (const step of c.desktop ? ['x', 'x', 'b'] : ['#screen', '#screen', '#key-bar button[data-key="B"]']) {
        if (c.desktop) await page.keyboard.press(step);
        else await page.tap(step);
        await until_idle(page);
      }
      assert.strictEqual(await page.evaluate(() => window.tq.screen_name), 'crossnumber', c.name);
      const shown = await check_controls(page, c, 'the crossnumber');
      const { canvas, bar } = shown;
      const [width, height] = [canvas.right - canvas.left, canvas.bottom - canvas.top];
      assert.ok(Math.abs(width / height - 4 / 3) < 0.01, `${c.name}: ${width} x ${height} is 4:3`);
      assert.strictEqual(shown.bar_shown, !c.desktop, `${c.name}: the key bar on a touch screen only`);
      if (c.desktop) {
        // The controls need a row of 52 px under the screen or a column of 52 px beside it.
        const [w, h] = c.viewport;
        const largest = Math.max(Math.min(w - 52, h * 4 / 3), Math.min(w, (h - 52) * 4 / 3));
        assert.ok(width >= 0.95 * largest - 0.5, `${c.name}: the screen ${width} wide in the ${largest} px area left`);
      } else if (c.portrait) {
        assert.ok(width >= c.viewport[0] - 0.01, `${c.name}: the screen (${width}) is as wide as the phone`);
        assert.ok(bar.top >= canvas.bottom - 0.01 && bar.top - canvas.bottom <= 24,
                  `${c.name}: the key bar (${bar.top}) right under the screen (${canvas.bottom})`);
      } else {
        assert.ok(height >= 0.8 * c.viewport[1], `${c.name}: the screen (${height}) is 80 % of the phone's height`);
        assert.ok(bar.left >= canvas.right - 0.01 && bar.left - canvas.right <= 24,
                  `${c.name}: the key bar (${bar.left}) right beside the screen (${canvas.right})`);
      }
      if (!c.desktop) {
        // The tools' menu: over the key bar, never over the screen; the screen stays as it was.
        await page.tap('#menu-button');
        const opened = await check_controls(page, c, 'the menu open');
        assert.deepStrictEqual(opened.canvas, canvas, `${c.name}: the menu moves nothing`);
        for (const id of ['legend-button', 'bar-button', 'picture-button', 'link-button', 'start-over-button'])
          assert.ok(await page.isVisible(`#${id}`), `${c.name}: ${id} in the menu`);
        await page.tap('#menu-close-button');
        assert.strictEqual(await page.isVisible('#start-over-button'), false, `${c.name}: the menu closed`);
      }
      // A notice: under or beside the screen, with its control; dismissed, the screen is as it was.
      await page.goto(server.url + '#run=d$$$');
      await until_idle(page);
      assert.ok(await page.isVisible('.notice'), `${c.name}: the notice is shown`);
      await check_controls(page, c, 'a notice shown');
      await press_on('.notice-close');
      assert.strictEqual(await page.isVisible('.notice'), false, `${c.name}: the notice dismissed`);
      assert.deepStrictEqual(browser.errors, [], c.name);
    } finally {
      await browser.close();
    }
  }
});

// The saved picture is the screen's own pixels, the runner's picture of the same moment, named after the screen.
test('ReaderPage.SavedPictureIsTheRunnersPicture', async () => {
  const walk = [
    { key: 'x' }, { key: 'x' }, { key: 'c' }, { key: 't' }, { key: '?' }, stop('crossword-solution'), { key: '0' },
    { key: 'Escape' }, stop('final'),
  ];
  const expected = headless_pictures(walk);
  const saves = { 'crossword-solution': 'torval-quine-crossword-solution.png', final: 'torval-quine-exit-page.png' };
  const browser = await open_browser({ width: 900, height: 700 });
  const page = browser.page;
  try {
    await load_magazine(page, server.url);
    for (const step of walk) {
      if (step.stop === undefined) {
        await page.keyboard.press(step.key);
        continue;
      }
      await until_idle(page);
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#picture-button')]);
      assert.strictEqual(download.suggestedFilename(), saves[step.stop]);
      const saved = read_truecolour_png(fs.readFileSync(await download.path()));
      const picture = expected[step.stop];
      const difference = first_difference(picture, rgba_colour_numbers(saved, picture.palette));
      assert.strictEqual(difference, null, `the picture saved at ${step.stop}: ${difference}`);
    }
    assert.deepStrictEqual(await page.evaluate(() => window.tq_policy_violations), []);
    assert.deepStrictEqual(browser.errors, []);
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
          assert.strictEqual(await page.isVisible('#panel'), false, `${c.name}: no controls, which would do nothing`);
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
        assert.strictEqual(await page.isVisible('#panel'), false, `${c.name}: no controls with the message`);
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
// copy of the folder): the page says which error, alone (no controls, no notice of the kept run), the screen's
// text is the screen as it stood, nothing after the error runs, and the way the program is left is no error of
// the page's. Once before any wait, once after the program has slept and been woken by a key.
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
        // Without storage, so that the kept run has a notice to show: it goes with the screen.
        await browser.context.addInitScript(() => {
          Object.defineProperty(window, 'localStorage', {
            get() { throw new DOMException('storage is switched off', 'SecurityError'); },
          });
        });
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
        assert.strictEqual(await page.isVisible('#panel'), false, `${name}: no controls with the message`);
        assert.deepStrictEqual(await page.evaluate(() => window.tqKept.notices.length), 1, `${name}: a notice told`);
        assert.strictEqual(await page.isVisible('.notice'), false, `${name}: no notice with the message`);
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

// A tap on a square of either puzzle puts the cursor there by the arrow keys that take it there, which the kept run
// records: near (one arrow), far, across a blocked square (one arrow, which skips it); a tap on a blocked square, a
// given digit or the cursor's own square is nothing. After each tap the canvas is the headless runner's picture of
// the kept run so far: a walk by taps alone (the screen, the index's entries, the key bar, the squares), which a
// reload replays to the same screen.
test('ReaderPage.ATapOnASquarePutsTheCursorThere', async () => {
  const browser = await open_browser(orientations[0].viewport, phone);
  const page = browser.page;
  const kept = () => page.evaluate(() => localStorage.getItem('torval-quine.run') || '');
  const state = () => page.evaluate(() => ({ cursor: window.tq.cursor, squares: window.tq.squares }));
  const index_of = (squares, [row, column]) => squares.findIndex(s => s.row === row && s.column === column);
  // Taps square `target` (an index of the declared squares) in its middle; `arrows`: how many arrow keys it must
  // give, or null for any number, 0 for none.
  const tap_square = async (target, arrows, label) => {
    await until_idle(page);
    const before = { run: await kept(), ...(await state()) };
    const square = before.squares[target];
    const box = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON());
    await page.tap('#screen', { position: { x: (square.area[0] + square.area[2] + 1) / 2 * box.width / 640,
                                            y: (square.area[1] + square.area[3] + 1) / 2 * box.height / 480 } });
    await page.waitForTimeout(50);
    await until_idle(page);
    const after = { run: await kept(), ...(await state()) };
    const added = after.run.slice(before.run.length);
    const keys = added.match(/\{(Up|Down|Left|Right)\}/g) || [];
    assert.strictEqual(after.run.startsWith(before.run), true, `${label}: the kept run goes on`);
    assert.strictEqual(added.replace(/\{(ahead|end|Up|Down|Left|Right)\}|\s/g, ''), '', `${label}: arrows only: ${added}`);
    if (arrows !== null) assert.strictEqual(keys.length, arrows, `${label}: ${keys.join(' ')}`);
    const expected = arrows === 0 ? before.cursor : [square.row, square.column];
    assert.deepStrictEqual(after.cursor, expected, `${label}: the cursor`);
    const picture = headless_end_picture(after.run);
    const shown = await canvas_colour_numbers(page, picture.palette);
    assert.strictEqual(first_difference(picture, shown), null, `${label}: the runner's picture`);
    return keys.length;
  };
  try {
    await load_magazine(page, server.url);
    for (const step of [() => page.tap('#screen'), () => page.tap('#screen'), () => tap_cell(page, [11, 46])]) {
      await step();
      await until_idle(page);
    }
    assert.strictEqual(await page.evaluate(() => window.tq.screen_name), 'crossnumber');
    let { cursor, squares } = await state();
    assert.strictEqual(squares.length, 25);
    const at = index_of(squares, cursor);
    await tap_square(squares[at].to.ArrowRight, 1, 'crossnumber, near');
    const far = index_of(squares, [5, 4]);
    const far_arrows = await tap_square(far, null, 'crossnumber, far');
    assert.ok(far_arrows >= 1, 'crossnumber, far: some arrows');
    await tap_square(index_of(squares, [3, 3]), 0, 'crossnumber, a given digit');
    await tap_square(far, 0, "crossnumber, the cursor's own square");
    await page.tap('#key-bar button[data-key="7"]');
    await tap_square(index_of(squares, [2, 1]), null, 'crossnumber, after a digit');

    for (const key of ['Q', '+']) {
      await page.tap(`#key-bar button[data-key="${key}"]`);
      await until_idle(page);
    }
    assert.strictEqual(await page.evaluate(() => window.tq.screen_name), 'crossword');
    ({ cursor, squares } = await state());
    const start = index_of(squares, cursor);
    await tap_square(squares[start].to.ArrowDown, 1, 'crossword, near');
    // An open square whose right arrow skips blocked squares, then the one it leads to.
    const before_block = squares.findIndex(s => s.kind === 'open' && squares[s.to.ArrowRight] &&
                                                squares[s.to.ArrowRight].row === s.row &&
                                                squares[s.to.ArrowRight].column > s.column + 1);
    assert.ok(before_block >= 0, 'the crossword has a blocked square between two open ones');
    await tap_square(before_block, null, 'crossword, far');
    await tap_square(squares[before_block].to.ArrowRight, 1, 'crossword, across a blocked square');
    const blocked = squares.findIndex(s => s.kind === 'blocked');
    await tap_square(blocked, 0, 'crossword, a blocked square');
    const corner = squares.length - 1 - [...squares].reverse().findIndex(s => s.kind === 'open');
    await tap_square(corner, null, 'crossword, the farthest open square');

    // The walk by taps alone, as kept: a reload replays it to the same screen.
    const run = await kept();
    await page.reload();
    await until_idle(page);
    const picture = headless_end_picture(run);
    assert.strictEqual(first_difference(picture, await canvas_colour_numbers(page, picture.palette)), null, 'reloaded');
    assert.deepStrictEqual(browser.errors, []);
  } finally {
    await browser.close();
  }
});
