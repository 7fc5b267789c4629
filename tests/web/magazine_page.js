// What the web page's tests and measurements share: the folder's server on 127.0.0.1, Chromium, the
// magazine's page with real key presses, the canvas read back as colour numbers, and the headless runner's
// pictures of the same key script.
'use strict';
const child_process = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');
const { read_palette_png } = require('./png');

const source_dir = path.resolve(__dirname, '../..');
const web_dir = path.resolve(process.env.TQ_WEB_DIR || path.join(source_dir, 'build/web/web'));
const headless_program = path.resolve(
    process.env.TQ_HEADLESS || path.join(source_dir, 'build/dev/src/host/torval-quine-headless'));
const chromium_program = process.env.TQ_CHROMIUM || '/usr/bin/chromium';
const single_page = path.resolve(process.env.TQ_WEB_SINGLE || path.join(web_dir, '../single/torval-quine.html'));

const content_types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the web folder (or `folder`) on 127.0.0.1 at a free port; resolves to { url, close() }. `missing`:
// names of files that the server answers with 404, as if they were not there.
function serve_web_folder({ missing = [], folder = web_dir } = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : name);
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile() ||
        missing.includes(path.basename(file))) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': content_types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  const sockets = new Set();
  server.on('connection', socket => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise(r => {
          server.close(r);
          for (const socket of sockets) socket.destroy();
        }),
      });
    });
  });
}

// Chromium with a new profile of its own; resolves to { context, page, errors, close() }. `options` are the
// context's further options (a phone's: deviceScaleFactor, isMobile, hasTouch; javaScriptEnabled). The page
// records the Content-Security-Policy violations it sees in window.tq_policy_violations.
async function open_browser(viewport = { width: 1300, height: 1000 }, options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-web-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromium_program,
    headless: true,
    viewport,
    deviceScaleFactor: 1,
    ...options,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  await context.addInitScript(() => {
    window.tq_policy_violations = [];
    document.addEventListener('securitypolicyviolation',
                              event => window.tq_policy_violations.push(`${event.violatedDirective} ${event.blockedURI}`));
  });
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(String(error)));
  page.on('console', message => { if (message.type() === 'error') errors.push(message.text()); });
  return {
    context, page, errors,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Waits until the magazine waits for a key with every key taken and the screen shown (or has ended).
async function until_idle(page) {
  await page.waitForFunction(() => window.tq !== undefined && window.tq.idle, null, { timeout: 20000, polling: 5 });
}

// Loads the page and waits for the title page.
async function load_magazine(page, url) {
  await page.goto(url);
  await until_idle(page);
}

// The canvas as colour numbers, mapped back through the palette; a colour outside it is an error. The canvas
// holds the screen scaled by whole factors: every block of canvas pixels must be one colour, the screen pixel's.
async function canvas_colour_numbers(page, palette) {
  const { width, height, rgba, error } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const picture_height = canvas.height % 480 === 0 ? 480 : 400;
    const across = canvas.width / 640, down = canvas.height / picture_height;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const words = new Uint32Array(data.buffer);
    const out = new Uint32Array(640 * picture_height);
    for (let y = 0; y < picture_height; ++y)
      for (let x = 0; x < 640; ++x) {
        const value = words[y * down * canvas.width + x * across];
        for (let j = 0; j < down; ++j)
          for (let i = 0; i < across; ++i)
            if (words[(y * down + j) * canvas.width + x * across + i] !== value)
              return { error: `screen pixel (${x},${y}) is not one colour on the canvas at ${across} x ${down}` };
        out[y * 640 + x] = value;
      }
    const bytes = new Uint8Array(out.buffer);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return { width: 640, height: picture_height, rgba: btoa(text) };
  });
  if (error) throw new Error(error);
  return rgba_colour_numbers({ width, height, rgba: Buffer.from(rgba, 'base64') }, palette, 'canvas');
}

// A picture in RGBA as colour numbers, mapped back through the palette; a colour outside it is an error.
function rgba_colour_numbers({ width, height, rgba }, palette, what = 'picture') {
  const by_rgb = new Map(palette.map(([r, g, b], colour) => [(r << 16) | (g << 8) | b, colour]));
  const pixels = new Uint8Array(width * height);
  for (let i = 0; i < pixels.length; ++i) {
    const [r, g, b, a] = rgba.subarray(i * 4, i * 4 + 4);
    const colour = by_rgb.get((r << 16) | (g << 8) | b);
    if (colour === undefined || a !== 255)
      throw new Error(`${what} pixel (${i % width},${Math.floor(i / width)}) is rgba(${r},${g},${b},${a}), ` +
                      'no colour of the palette');
    pixels[i] = colour;
  }
  return { width, height, pixels };
}

// The first pixel where two pictures differ, as a message, or null when they are equal.
function first_difference(expected, actual) {
  if (expected.width !== actual.width || expected.height !== actual.height)
    return `size ${actual.width} x ${actual.height}, expected ${expected.width} x ${expected.height}`;
  for (let i = 0; i < expected.pixels.length; ++i)
    if (expected.pixels[i] !== actual.pixels[i])
      return `pixel (${i % expected.width},${Math.floor(i / expected.width)}) is colour ${actual.pixels[i]}, ` +
             `expected ${expected.pixels[i]}`;
  return null;
}

// A walk: a list of steps, each { key: NAME } (a key as the page's keyboard names it: 'x', '+', 'ArrowUp',
// 'Numpad8', 'F5', 'CapsLock') or { stop: NAME } (compare the page with the headless runner here; "final" is the
// page left when the magazine has ended).
const script_tokens = {
  Escape: 'Esc', Enter: 'Enter', ' ': 'Space', Tab: 'Tab', Backspace: 'Backspace', '{': 'LBrace',
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right', Home: 'Home', End: 'End',
  PageUp: 'PgUp', PageDown: 'PgDn', Insert: 'Ins', Delete: 'Del', NumpadDecimal: 'KP.', Shift: 'Shift',
  NumLock: 'NumLock', CapsLock: 'CapsLock',
};

function script_token(key) {
  if (script_tokens[key]) return `{${script_tokens[key]}}`;
  if (/^F([1-9]|10)$/.test(key)) return `{${key}}`;
  if (/^Numpad[0-9]$/.test(key)) return `{KP${key[6]}}`;
  if (key.length === 1 && key >= '!' && key <= '~') return key;
  throw new Error(`no key script token for ${key}`);
}

// The headless runner's pictures of the walk: { NAME: { width, height, pixels, palette, shift_state } }.
function headless_pictures(walk, options = []) {
  const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-web-shots-'));
  try {
    // The runner itself takes the picture named "final" when the magazine has ended.
    const script = walk.filter(step => step.stop !== 'final')
                       .map(step => step.stop !== undefined ? `{shot ${step.stop}}` : script_token(step.key)).join(' ');
    const run = child_process.spawnSync(headless_program, ['--keys', script, '--shots', shots, ...options],
                                        { encoding: 'latin1', timeout: 60000 });
    if (run.status !== 0)
      throw new Error(`${headless_program} ended with status ${run.status}: ${run.stderr}${run.error || ''}`);
    const pictures = {};
    for (const step of walk) {
      if (step.stop === undefined) continue;
      const picture = read_palette_png(fs.readFileSync(path.join(shots, `${step.stop}.png`)));
      picture.shift_state = JSON.parse(fs.readFileSync(path.join(shots, `${step.stop}.json`), 'utf8')).shift_state;
      pictures[step.stop] = picture;
    }
    return pictures;
  } finally {
    fs.rmSync(shots, { recursive: true, force: true });
  }
}

// The headless runner's last picture after a key script that leaves the magazine waiting (a run the page kept).
function headless_end_picture(script) {
  const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-web-kept-'));
  try {
    const run = child_process.spawnSync(headless_program, ['--keys', script, '--shots', shots],
                                        { encoding: 'latin1', timeout: 60000 });
    if (run.status !== 3) throw new Error(`${headless_program} ended with status ${run.status}: ${run.stderr}`);
    return read_palette_png(fs.readFileSync(path.join(shots, 'end.png')));
  } finally {
    fs.rmSync(shots, { recursive: true, force: true });
  }
}

module.exports = {
  web_dir, single_page, headless_program, chromium_program, serve_web_folder, open_browser, until_idle, load_magazine,
  canvas_colour_numbers, rgba_colour_numbers, first_difference, headless_pictures, headless_end_picture,
};
