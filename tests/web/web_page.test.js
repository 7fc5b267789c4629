// The magazine's web page in headless Chromium, driven with real key presses: at every stop the canvas holds,
// colour number for colour number, the headless runner's picture of the same moment of the same keys.
'use strict';
const assert = require('assert');
const { test, before, after } = require('node:test');
const {
  serve_web_folder, open_browser, until_idle, load_magazine, canvas_colour_numbers, first_difference,
  headless_pictures,
} = require('./magazine_page');

let server;
before(async () => { server = await serve_web_folder(); });
after(async () => { await server.close(); });

const keys = (...names) => names.map(key => ({ key }));
const stop = name => ({ stop: name });

// Every section, its puzzle keys, the solutions, the index between, and the way out.
const walk = [
  stop('title'), ...keys('x'), stop('masthead'), ...keys('Enter'), stop('index'),
  ...keys('a'), stop('editorial'),
  ...keys('F5', 'ArrowDown', 'PageDown', ' '), stop('editorial_other_keys'),
  ...keys('+'), stop('crossnumber'),
  ...keys('ArrowRight', 'ArrowRight', '5', 'ArrowDown', '7', 'Numpad2', '9', 'Numpad6', ' ', 'ArrowLeft', 'Home'),
  stop('crossnumber_typed'),
  ...keys('?'), stop('crossnumber_solution'), ...keys('x', ' '), stop('crossnumber_after_solution'),
  ...keys('q'), stop('crossnumber_left'),
  ...keys('+'), stop('crossword'),
  ...keys('t', 'o', 'r', 'ArrowDown', 'Numpad3', 'e', '+', '+', '-', ']', 'ArrowRight', 'CapsLock', 'b', 'Tab',
          'Backspace'),
  stop('crossword_typed'),
  ...keys('/'), stop('crossword_solution'), ...keys('x'), stop('crossword_after_solution'),
  ...keys('0'), stop('crossword_left'),
  ...keys('?'), stop('index_again'), ...keys('b'), stop('crossnumber_again'), ...keys('Q', '-'),
  stop('editorial_again'),
  ...keys('-'), stop('crossword_again'), ...keys('0', 'Escape'), stop('final'),
];

// Presses the walk's keys and compares at its stops. A step { key, page_locks: { num_lock, caps_lock } } sends its
// key (a letter) as a key event that carries the page's lock states, which the test keyboard's presses cannot.
// The page learns its locks only from the first key: before it, the shift-state byte is compared only when
// `locks_known_at_start`.
async function walk_page(page, steps, expected, { locks_known_at_start = true } = {}) {
  let keys_pressed = 0;
  for (const step of steps) {
    if (step.stop === undefined) {
      if (step.page_locks === undefined) {
        await page.keyboard.press(step.key);
      } else {
        await page.evaluate(({ key, page_locks }) => window.dispatchEvent(new KeyboardEvent('keydown', {
          key, code: `Key${key.toUpperCase()}`, modifierNumLock: page_locks.num_lock,
          modifierCapsLock: page_locks.caps_lock, bubbles: true, cancelable: true,
        })), step);
      }
      ++keys_pressed;
      continue;
    }
    await until_idle(page);
    const picture = expected[step.stop];
    const shown = await canvas_colour_numbers(page, picture.palette);
    const difference = first_difference(picture, shown);
    assert.strictEqual(difference, null, `at ${step.stop}: ${difference}`);
    if (keys_pressed === 0 && !locks_known_at_start) continue;
    const shift_state = await page.evaluate(() => window.tq.shift_state);
    assert.strictEqual(shift_state, picture.shift_state, `shift-state byte at ${step.stop}`);
  }
}

test('WebPage.WalkThroughEverySectionMatchesHeadlessPictures', async () => {
  const expected = headless_pictures(walk);
  const browser = await open_browser();
  try {
    await load_magazine(browser.page, server.url);
    await walk_page(browser.page, walk, expected);
    assert.strictEqual(await browser.page.evaluate(() => window.tq.ended), true, 'the program ended');
    assert.deepStrictEqual(browser.errors, []);
  } finally {
    await browser.close();
  }
});

// The page's Num Lock and Caps Lock as they stand at the first key start the magazine's own copy: with both on,
// the magazine switches Num Lock off (the keypad moves), leaves Caps Lock alone, and at the end inverts only what
// it switched.
test('WebPage.LocksStartFromTheFirstKeyEvent', async () => {
  const lock_walk = [
    stop('title'), { key: 'x', page_locks: { num_lock: true, caps_lock: true } }, stop('masthead'), ...keys('x'),
    stop('index'), ...keys('b'), stop('crossnumber'),
    ...keys('Numpad6', 'Numpad2', 'NumLock', 'Numpad3', 'Numpad4'), stop('typed'), ...keys('q', 'Escape'),
    stop('final'),
  ];
  const expected = headless_pictures(lock_walk, ['--num-lock', 'on', '--caps-lock', 'on']);
  assert.strictEqual(expected.final.shift_state & 96, 64, 'the headless run restored the locks as expected');
  const browser = await open_browser();
  try {
    await load_magazine(browser.page, server.url);
    // The keys after the first carry no lock states (as the test's keyboard sends them): only the first counts.
    await walk_page(browser.page, lock_walk, expected, { locks_known_at_start: false });
  } finally {
    await browser.close();
  }
});

// Keys the magazine uses do nothing else on the page (no scrolling, no find, no reload); the browser keeps its
// shortcuts; once the program has ended, the page leaves every key to the browser and its picture stays.
test('WebPage.MagazineKeysStayOnThePageUntilTheEnd', async () => {
  const browser = await open_browser();
  const page = browser.page;
  try {
    await load_magazine(page, server.url);
    await page.evaluate(() => {
      window.seen_keys = [];
      window.addEventListener('keydown', event => window.seen_keys.push([event.code, event.defaultPrevented]));
    });
    // Title page, masthead, then keys that the index page ignores.
    const magazine_keys = ['x', 'Enter', 'ArrowDown', 'PageDown', ' ', 'End', 'F1', 'F3', 'F5', 'F10', '/', "'",
                           'Tab', 'Backspace', 'Numpad8', 'Shift'];
    const browser_keys = ['Control+KeyF', 'Alt+KeyX', 'Meta+KeyA', 'F11', 'F12'];
    for (const key of [...magazine_keys, ...browser_keys]) await page.keyboard.press(key);
    await until_idle(page);
    const seen = await page.evaluate(() => window.seen_keys.splice(0)).then(all => all.filter(
        ([code]) => !['ControlLeft', 'AltLeft', 'MetaLeft'].includes(code)));
    assert.deepStrictEqual(seen.map(([code]) => code).length, magazine_keys.length + browser_keys.length);
    seen.forEach(([code, prevented], i) =>
      assert.strictEqual(prevented, i < magazine_keys.length, `${code}: ${prevented ? 'prevented' : 'left alone'}`));
    assert.strictEqual(await page.evaluate(() => window.scrollY), 0);
    assert.strictEqual(await page.evaluate(() => window.tq.ended), false, 'the index page still waits');
    await page.keyboard.press('Escape');
    await until_idle(page);
    await page.evaluate(() => window.seen_keys.splice(0));

    // Esc at the index page ended the run: the exit page stays, and keys are the browser's again but for Enter
    // and Space, which read again.
    assert.strictEqual(await page.evaluate(() => window.tq.ended), true);
    const frames = await page.evaluate(() => window.tq.frames);
    for (const key of ['ArrowDown', 'x', 'Shift+Space', 'Tab']) await page.keyboard.press(key);
    await page.waitForTimeout(100);
    const after_end = await page.evaluate(() => window.seen_keys.splice(0));
    assert.deepStrictEqual(after_end.filter(([code]) => code !== 'ShiftLeft').map(([, prevented]) => prevented),
                           [false, false, false, false]);
    assert.strictEqual(await page.evaluate(() => window.tq.frames), frames, 'nothing drawn after the end');
    assert.deepStrictEqual(await page.evaluate(() => window.tq.screen), [640, 400]);
    // Space reads again: a new run from the title page, which takes the magazine's keys again.
    const title = headless_pictures([stop('title'), { key: 'x' }, { key: 'Escape' }]).title;
    for (const [n, key] of [[2, ' '], [3, 'Enter']]) {
      if (n === 3) {
        for (const step of ['x', 'Escape']) {
          await page.keyboard.press(step);
          await until_idle(page);
        }
        await page.evaluate(() => window.seen_keys.splice(0));
      }
      await page.keyboard.press(key);
      await until_idle(page);
      const shown = await canvas_colour_numbers(page, title.palette);
      assert.strictEqual(first_difference(title, shown), null, `${key} read again: ${first_difference(title, shown)}`);
      assert.deepStrictEqual(await page.evaluate(() => [window.tq.runs, window.tq.ended, window.tq.screen]),
                             [n, false, [640, 480]]);
      assert.deepStrictEqual(await page.evaluate(() => window.seen_keys.splice(0).map(([, prevented]) => prevented)),
                             [true], `${key} is the page's`);
    }
  } finally {
    await browser.close();
  }
});

// The screen fills the largest 4:3 area that the panel leaves (the 640 x 400 text screen too), never cropped and
// never scrolled: pixel for pixel at a whole factor of device pixels when that covers the area to within 5 %,
// otherwise scaled up by whole factors and smoothed down.
test('WebPage.ScreenFillsTheLargestFourByThreeArea', async () => {
  const browser = await open_browser({ width: 1300, height: 1000 });
  const page = browser.page;
  const placement = () => page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect(), panel = document.getElementById('panel').getBoundingClientRect();
    // What the panel leaves the screen, beside it or below it.
    const beside = document.body.classList.contains('beside');
    const stage = [innerWidth - (beside ? panel.width : 0), innerHeight - (beside ? 0 : panel.height)];
    return { box: [box.left, box.top, box.right, box.bottom], stage,
             backing: [canvas.width, canvas.height], rendering: getComputedStyle(canvas).imageRendering,
             scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
             viewport: [innerWidth, innerHeight] };
  });
  const cases = [
    // viewport, screen shown, whether a whole factor is shown pixel for pixel, the canvas's factors (pixel for
    // pixel the browser enlarges the canvas by the factor shown)
    { viewport: [1300, 1020], screen: 'graphics', exact: true, factors: [1, 1], shown_factor: 2 },
    { viewport: [1920, 1500], screen: 'graphics', exact: true, factors: [1, 1], shown_factor: 3 },
    { viewport: [600, 400], screen: 'graphics', exact: false, factors: [1, 1] },
    { viewport: [1100, 700], screen: 'graphics', exact: false, factors: [2, 2] },
    { viewport: [400, 1000], screen: 'graphics', exact: false, factors: [1, 1] },
    { viewport: [1300, 1000], screen: 'text', exact: false, factors: [2, 3] },
    { viewport: [600, 520], screen: 'text', exact: false, factors: [1, 2] },
  ];
  try {
    await load_magazine(page, server.url);
    for (const c of cases) {
      if (c.screen === 'text' && !(await page.evaluate(() => window.tq.ended))) {
        for (const key of ['x', 'x', 'Escape']) {
          await page.keyboard.press(key);
          await until_idle(page);
        }
      }
      await page.setViewportSize({ width: c.viewport[0], height: c.viewport[1] });
      await page.waitForTimeout(100);
      const shown = await placement();
      const label = `${c.screen} screen in ${c.viewport.join(' x ')}`;
      const [left, top, right, bottom] = shown.box;
      const [width, height] = [right - left, bottom - top];
      assert.ok(left >= 0 && top >= 0 && right <= c.viewport[0] && bottom <= c.viewport[1],
                `${label}: the canvas ${shown.box} lies inside the viewport`);
      assert.deepStrictEqual(shown.scroll, shown.viewport, `${label}: nothing to scroll`);
      const aspect = c.screen === 'graphics' || !c.exact ? 4 / 3 : 8 / 5;
      assert.ok(Math.abs(width / height - aspect) < 0.01, `${label}: ${width} x ${height} is 4:3`);
      // The largest 4:3 area that the panel leaves, within the 5 % a whole factor may leave.
      const area = Math.min(shown.stage[0], shown.stage[1] * 4 / 3);
      assert.ok(width <= area + 0.5 && width >= (c.exact ? 0.95 : 1) * area - 1,
                `${label}: width ${width} fills the 4:3 area ${area}`);
      assert.strictEqual(shown.rendering, c.exact ? 'pixelated' : 'auto', `${label}: rendering`);
      const picture = c.screen === 'graphics' ? [640, 480] : [640, 400];
      assert.deepStrictEqual([shown.backing[0] / picture[0], shown.backing[1] / picture[1]], c.factors,
                             `${label}: the canvas holds the screen at whole factors`);
      if (c.exact) assert.deepStrictEqual([width, height], [picture[0] * c.shown_factor, picture[1] * c.shown_factor]);
    }
  } finally {
    await browser.close();
  }
});
