// Figures of the page's kept run in headless Chromium: the time to the first frame with no kept run and with a
// kept run of 2,000 keys (a crossword solve), the median of several loads each, and the length of the page's
// link to that run.
// usage: node tests/web/saved_run_figures.js   (TQ_WEB_DIR names the web folder; TQ_LOADS how many loads are
//        timed, default 7)
'use strict';
const { serve_web_folder, open_browser, until_idle } = require('./magazine_page');

const loads = Math.max(1, Number(process.env.TQ_LOADS || 7));

// Into the crossword, then letters with a move now and then: a line for each wait, as the page keeps it.
function crossword_solve(keys) {
  const moves = ['{Right}', '{Down}', '{Left}', '{Up}', ']', '+'];
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
  let script = 'x\nx\nc\n';
  for (let k = 3; k < keys; ++k)
    script += (random() % 4 === 0 ? moves[random() % 6] : String.fromCharCode(97 + random() % 26)) + '\n';
  return script;
}

const median = values => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function first_frame_ms(page, url) {
  await page.goto(url);
  await until_idle(page);
  return page.evaluate(() => window.tq.first_frame_ms);
}

(async () => {
  const server = await serve_web_folder();
  const browser = await open_browser();
  try {
    const { page } = browser;
    const fresh = [], kept = [];
    const run = crossword_solve(2000);
    await page.goto(server.url);
    await until_idle(page);
    for (let i = 0; i < loads; ++i) {
      await page.evaluate(() => localStorage.removeItem('torval-quine.run'));
      fresh.push(await first_frame_ms(page, server.url));
      await page.evaluate(text => localStorage.setItem('torval-quine.run', text), run);
      kept.push(await first_frame_ms(page, server.url));
    }
    await page.click('#link-button');
    await page.waitForFunction(() => window.tqKept.link !== null);
    const link = await page.evaluate(() => window.tqKept.link);
    const code = link.slice(link.indexOf('#run=') + 5);
    console.log(`first frame with no kept run: ${median(fresh).toFixed(1)} ms (median of ${loads} loads)`);
    console.log(`first frame with a kept run of 2,000 keys: ${median(kept).toFixed(1)} ms; the replay adds ` +
                `${(median(kept) - median(fresh)).toFixed(1)} ms`);
    console.log(`the run: ${run.length} bytes; its link code: ${code.length} characters`);
  } finally {
    await browser.close();
    await server.close();
  }
})().catch(error => {
  console.error(error);
  process.exit(1);
});
