// Figures of the web page in headless Chromium: time from page load to the title page shown, the calls from
// WebAssembly into JavaScript up to the first frame and while idle, CPU of an open page while the magazine waits
// for a key and while it polls, the sizes of the files served, and pictures of the phone layout.
// usage: node tests/web/figures.js [PICTURE_DIR]   (TQ_WEB_DIR names the web folder, default build/web/web;
//        TQ_MEASURE_SECONDS how long each CPU figure is measured, default 10; TQ_LOADS how many loads are
//        timed, default 5; PICTURE_DIR receives web-phone-portrait.png and web-phone-landscape.png)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');
const { web_dir, single_page, chromium_program, serve_web_folder, until_idle } = require('./magazine_page');
const { count_wasm_calls } = require('./wasm_calls');

const measure_seconds = Number(process.env.TQ_MEASURE_SECONDS || 10);
const loads = Math.max(1, Number(process.env.TQ_LOADS || 5));

async function process_cpu_seconds(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const by_type = {};
  for (const p of processInfo) by_type[p.type] = (by_type[p.type] || 0) + p.cpuTime;
  return by_type;
}

// Per cent of one core used over `seconds`, by the renderer's main thread (Chromium's task time) and by each kind
// of Chromium process.
async function cpu_while(page, page_cdp, browser_cdp, seconds) {
  const calls = () => page.evaluate(() => window.tq_calls.total);
  const calls_before = await calls();
  const task = async () => (await page_cdp.send('Performance.getMetrics')).metrics
                               .find(m => m.name === 'TaskDuration').value;
  const task_before = await task(), processes_before = await process_cpu_seconds(browser_cdp);
  const started = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const wall = (Date.now() - started) / 1000;
  const task_after = await task(), processes_after = await process_cpu_seconds(browser_cdp);
  const result = { 'renderer main thread': 100 * (task_after - task_before) / wall };
  result['calls from WebAssembly into JavaScript a second'] = (await calls() - calls_before) / wall;
  for (const type of Object.keys(processes_after))
    result[`${type} process`] = 100 * (processes_after[type] - (processes_before[type] || 0)) / wall;
  return result;
}

// From a key going down to the picture it makes reaching the canvas: a letter typed into the crossword (e and f
// by turns, so that each changes the screen), each key sent once the page is idle again. Resolves to [median, slowest] in milliseconds.
async function key_to_picture(page) {
  const times = [];
  for (let i = 0; i < 40; ++i) {
    times.push(await page.evaluate(letter => new Promise(resolve => {
      const put_picture = tqPage.put_picture;
      let started;
      tqPage.put_picture = function () {
        put_picture.apply(this, arguments);
        tqPage.put_picture = put_picture;
        resolve(performance.now() - started);
      };
      started = performance.now();
      window.dispatchEvent(new KeyboardEvent('keydown', { key: letter, code: `Key${letter.toUpperCase()}`, bubbles: true, cancelable: true }));
    }), i % 2 ? 'e' : 'f'));
    await until_idle(page);
  }
  times.sort((a, b) => a - b);
  return [times[times.length >> 1], times[times.length - 1]];
}

function print_cpu(label, figures) {
  console.log(`CPU while ${label} (${measure_seconds} s, % of one core):`);
  for (const [name, value] of Object.entries(figures)) console.log(`  ${name}: ${value.toFixed(2)}`);
}

async function main() {
  const server = await serve_web_folder();
  const browser = await chromium.launch({
    executablePath: chromium_program, headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  try {
    const browser_cdp = await browser.newBrowserCDPSession();
    console.log(`Page load to title page shown (${loads} loads, ms; the first with an empty cache):`);
    const first_frames = [];
    for (let run = 0; run < loads; ++run) {
      const context = await browser.newContext({ viewport: { width: 1300, height: 1000 } });
      await context.addInitScript(count_wasm_calls);
      const page = await context.newPage();
      await page.goto(server.url);
      await until_idle(page);
      const { shown, calls } = await page.evaluate(() => ({ shown: window.tq.first_frame_ms, calls: window.tq_calls }));
      console.log(`  ${shown.toFixed(1)}; instantiation to first frame ${(shown - calls.instantiated_ms).toFixed(1)} ms, ` +
                  `${calls.at_first_frame} calls from WebAssembly into JavaScript`);
      first_frames.push(shown - calls.instantiated_ms);
      if (run < loads - 1) await context.close();
      else {
        const sorted = first_frames.slice().sort((a, b) => a - b);
        console.log(`Instantiation to first frame: median ${sorted[sorted.length >> 1].toFixed(1)} ms, ` +
                    `${sorted[0].toFixed(1)}-${sorted[sorted.length - 1].toFixed(1)} ms, ` +
                    `${sorted.filter(ms => ms <= 10).length} of ${sorted.length} within 10 ms`);
        const page_cdp = await context.newCDPSession(page);
        await page_cdp.send('Performance.enable');
        // The service worker keeps the page's files once, just after the first load: not part of any wait.
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.waitForTimeout(2000);
        print_cpu('the title page waits for a key', await cpu_while(page, page_cdp, browser_cdp, measure_seconds));
        for (const key of ['x', 'x', 'a']) {
          await page.keyboard.press(key);
          await until_idle(page);
        }
        await page.waitForTimeout(1000);
        print_cpu('the navigation loop polls', await cpu_while(page, page_cdp, browser_cdp, measure_seconds));
        await page.keyboard.press('+');
        await until_idle(page);
        await page.waitForTimeout(1000);
        print_cpu('the crossnumber loop polls', await cpu_while(page, page_cdp, browser_cdp, measure_seconds));
        for (const key of ['q', '+']) {
          await page.keyboard.press(key);
          await until_idle(page);
        }
        await page.waitForTimeout(1000);
        print_cpu('the crossword loop polls', await cpu_while(page, page_cdp, browser_cdp, measure_seconds));
        console.log(`Key to picture in the crossword (a letter typed, 40 keys), median and slowest: ${
          (await key_to_picture(page)).map(ms => `${ms.toFixed(2)} ms`).join(', ')}`);
        await context.close();
      }
    }
    {
      // For comparison: an empty page, which costs Chromium its own housekeeping.
      const context = await browser.newContext({ viewport: { width: 1300, height: 1000 } });
      const page = await context.newPage();
      await page.goto('about:blank');
      const page_cdp = await context.newCDPSession(page);
      await page_cdp.send('Performance.enable');
      await page.evaluate(() => { window.tq_calls = { total: 0 }; });
      await page.waitForTimeout(2000);
      print_cpu('an empty page (about:blank) is open', await cpu_while(page, page_cdp, browser_cdp, measure_seconds));
      await context.close();
    }
    {
      // The phone's layout at a table of phones and a tablet: the screen's size (and its share of the width in
      // portrait, of the height in landscape), the gap between the screen and the key bar, the bar's keys.
      console.log("The page on phones (CSS pixels; the crossnumber, whose key bar is the fullest):");
      const phones = [[320, 568], [360, 640], [360, 800], [375, 667], [390, 844], [412, 915], [768, 1024]];
      for (const [width, height] of phones.concat(phones.map(([w, h]) => [h, w]))) {
        const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 3, isMobile: true,
                                                   hasTouch: true });
        const page = await context.newPage();
        await page.goto(server.url);
        await until_idle(page);
        for (const selector of ['#screen', '#screen', '#key-bar button[data-key="B"]']) {
          await page.tap(selector);
          await until_idle(page);
        }
        const shown = await page.evaluate(() => {
          const box = id => document.getElementById(id).getBoundingClientRect();
          const screen = box('screen'), bar = box('key-bar');
          const beside = document.body.classList.contains('beside');
          return { screen: [screen.width, screen.height], beside,
                   gap: beside ? bar.left - screen.right : bar.top - screen.bottom,
                   key: getComputedStyle(document.getElementById('panel')).getPropertyValue('--key').trim(),
                   shape: document.body.classList.contains('bar-column') ? 'a column' : 'a row' };
        });
        const share = width < height ? `${(100 * shown.screen[0] / width).toFixed(0)} % of the width`
                                     : `${(100 * shown.screen[1] / height).toFixed(0)} % of the height`;
        console.log(`  ${width} x ${height}: the screen ${shown.screen.map(v => v.toFixed(0)).join(' x ')} (${share}), ` +
                    `the key bar ${shown.beside ? 'beside' : 'under'} it ${shown.gap.toFixed(0)} px away, ` +
                    `${shown.shape}, keys of ${shown.key}`);
        await context.close();
      }
    }
    const picture_dir = process.argv[2];
    if (picture_dir) {
      // The phone's layout: the crossword with its arrows and keys on the key bar in portrait, the crossnumber with
      // its digits in landscape.
      for (const [name, viewport] of [['portrait', { width: 390, height: 844 }], ['landscape', { width: 844, height: 390 }]]) {
        const context = await browser.newContext({ viewport, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
        const page = await context.newPage();
        await page.goto(server.url);
        await until_idle(page);
        for (let tap = 0; tap < 2; ++tap) {
          await page.tap('#screen');
          await until_idle(page);
        }
        await page.tap(`#key-bar button[data-key="${name === 'landscape' ? 'B' : 'C'}"]`);
        await until_idle(page);
        const file = path.join(picture_dir, `web-phone-${name}.png`);
        await page.screenshot({ path: file, scale: 'css' });
        console.log(`The phone's layout in ${name}: ${file}`);
        await context.close();
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
  console.log('Files served:');
  let total = 0, total_gzipped = 0;
  for (const name of fs.readdirSync(web_dir).sort()) {
    const bytes = fs.readFileSync(path.join(web_dir, name));
    const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
    total += bytes.length;
    total_gzipped += gzipped;
    console.log(`  ${name}: ${bytes.length} bytes, ${gzipped} gzipped`);
  }
  console.log(`  all: ${total} bytes, ${total_gzipped} gzipped`);
  const single = fs.readFileSync(single_page);
  console.log(`The page in one file: ${single.length} bytes, ${zlib.gzipSync(single, { level: 9 }).length} gzipped`);
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
