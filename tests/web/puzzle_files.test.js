// The puzzles' files of the golden walk read by readers that are not ours: the ipuz files as plain JSON and through
// the xword-parser package, the Across Lite file through xword-parser and through the checksums and the clue
// assignment of the format's description, written here again. And the page's "Puzzles", which gives for the same
// keys the runner's three files and, printed by the browser, a sheet with the same texts as the runner's PDF.
const test = require('node:test');
const assert = require('node:assert');
const child_process = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { headless_program, serve_web_folder, open_browser, until_idle, load_magazine } = require('./magazine_page.js');

const walk_keys = path.join(__dirname, '../golden/walk.keys');

// The magazine's solution, as its solution view shows it.
const solution = [
  'BUS#ACNE#DYE#AGO', 'ASH#DUO#MEOW#NOW', 'DERIDE###SWEETEN', '#SIN#DERAIL#HIS#', '##N###NODS###D##',
  '#SKI#SIESTA#HOP#', 'BAITING###GUITAR', 'URN#TAME#BEG#ERA', 'GIG#SPA#MESH#SKY',
];

function walk_puzzles() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-puzzle-files-'));
  const run = child_process.spawnSync(headless_program,
      ['--keys-file', walk_keys, '--shots', dir, '--puzzles', dir], { encoding: 'latin1', timeout: 60000 });
  assert.strictEqual(run.status, 0, run.stderr);
  const files = {};
  for (const name of ['crossword.ipuz', 'crossnumber.ipuz', 'crossword.puz']) files[name] = fs.readFileSync(path.join(dir, name));
  fs.rmSync(dir, { recursive: true, force: true });
  return files;
}

const files = walk_puzzles();

// The squares that begin entries, numbered by the ordinary rule, from a grid of rows with '#' or '.' for blocks.
function numbered_squares(rows, blocked) {
  const open = (r, c) => r >= 0 && r < rows.length && c >= 0 && c < rows[0].length && !blocked(rows[r][c]);
  const squares = [];
  for (let r = 0; r < rows.length; ++r)
    for (let c = 0; c < rows[0].length; ++c) {
      if (!open(r, c)) continue;
      const across = !open(r, c - 1) && open(r, c + 1), down = !open(r - 1, c) && open(r + 1, c);
      if (across || down) squares.push({ number: squares.length + 1, r, c, across, down });
    }
  return squares;
}

function answer(rows, square, across, blocked) {
  let word = '';
  for (let r = square.r, c = square.c; r < rows.length && c < rows[0].length && !blocked(rows[r][c]);
       across ? ++c : ++r)
    word += rows[r][c];
  return word;
}

test('crossword.ipuz: every answer read from its numbered square is the magazine\'s, and the walk\'s letters are saved', () => {
  const ipuz = JSON.parse(files['crossword.ipuz'].toString('utf8'));
  assert.strictEqual(ipuz.version, 'http://ipuz.org/v2');
  assert.deepStrictEqual(ipuz.kind, ['http://ipuz.org/crossword#1']);
  assert.deepStrictEqual(ipuz.dimensions, { width: 16, height: 9 });
  const cell_rows = ipuz.solution.map(row => row.join(''));
  assert.deepStrictEqual(cell_rows, solution);
  for (const [direction, across] of [['Across', true], ['Down', false]]) {
    assert.strictEqual(ipuz.clues[direction].length, across ? 27 : 28);
    for (const [number, clue] of ipuz.clues[direction]) {
      let found = null;
      ipuz.puzzle.forEach((row, r) => row.forEach((cell, c) => { if (cell === number) found = { r, c }; }));
      assert.ok(found, `no square numbered ${number}`);
      const word = answer(solution, found, across, ch => ch === '#');
      assert.ok(word.length >= 2, `${number} ${direction}: ${clue}`);
      assert.strictEqual(answer(cell_rows, found, across, ch => ch === '#'), word);
    }
  }
  assert.ok(ipuz.clues.Down.some(([number, clue]) => number === 24 && clue.endsWith('\u263A')));
  // The walk typed b, u, s into the first square and moved on: the S is all that stays.
  assert.deepStrictEqual(ipuz.saved[0].slice(0, 4), ['S', '', '', '#']);
  assert.strictEqual(ipuz.saved.flat().filter(cell => cell !== '' && cell !== '#').length, 1);
});

test('crossnumber.ipuz: the givens, the walk\'s digits and totals that the solution adds up to', async () => {
  const ipuz = JSON.parse(files['crossnumber.ipuz'].toString('utf8'));
  assert.strictEqual(ipuz.charset, '0123456789');
  const digits = ipuz.solution.map(row => row.map(Number));
  const totals = [...ipuz.clues.Across, ...ipuz.clues.Down].map(([, clue]) => Number(clue.match(/(\d+)$/)[1]));
  const sums = [...digits.map(row => row.reduce((a, b) => a + b)),
                ...digits[0].map((_, c) => digits.reduce((a, row) => a + row[c], 0))];
  assert.deepStrictEqual(totals, sums);
  const givens = ipuz.puzzle.flat().filter(cell => typeof cell === 'object');
  assert.strictEqual(givens.length, 13);
  // The walk typed 5 into the first hidden cell and 7 into the one below.
  assert.strictEqual(ipuz.saved[0][1], '5');
  assert.strictEqual(ipuz.saved[2][1], '7');
  const { parseIpuz } = await import('@xwordly/xword-parser');
  const parsed = parseIpuz(files['crossnumber.ipuz'].toString('utf8'));
  assert.strictEqual(parsed.puzzle[0][0].value, '7');
  assert.strictEqual(parsed.clues.Across[0].text, 'Row 1 adds up to 29');
});

function cksum(bytes, sum) {
  for (const b of bytes) {
    sum = (sum & 1) ? (sum >> 1) + 0x8000 : sum >> 1;
    sum = (sum + b) & 0xffff;
  }
  return sum;
}

test('crossword.puz: its checksums hold, its clues fall to their entries, and another reader opens it', async () => {
  const puz = files['crossword.puz'];
  assert.strictEqual(puz.toString('latin1', 2, 14), 'ACROSS&DOWN\0');
  const width = puz[0x2c], height = puz[0x2d], count = puz.readUInt16LE(0x2e), cells = width * height;
  const sol = puz.subarray(0x34, 0x34 + cells), grid = puz.subarray(0x34 + cells, 0x34 + 2 * cells);
  const strings = puz.toString('latin1', 0x34 + 2 * cells).split('\0');
  const [title, author, copyright] = strings, clues = strings.slice(3, 3 + count), notes = strings[3 + count];
  const text_sum = (sum) => {
    for (const s of [title, author, copyright]) if (s) sum = cksum(Buffer.from(s + '\0', 'latin1'), sum);
    for (const clue of clues) sum = cksum(Buffer.from(clue, 'latin1'), sum);
    if (notes) sum = cksum(Buffer.from(notes + '\0', 'latin1'), sum);
    return sum;
  };
  const cib = cksum(puz.subarray(0x2c, 0x34), 0);
  assert.strictEqual(puz.readUInt16LE(0x0e), cib, 'the board checksum');
  assert.strictEqual(puz.readUInt16LE(0x00), text_sum(cksum(grid, cksum(sol, cib))), 'the file checksum');
  const parts = [cib, cksum(sol, 0), cksum(grid, 0), text_sum(0)];
  parts.forEach((sum, i) => {
    assert.strictEqual(puz[0x10 + i], 'ICHE'.charCodeAt(i) ^ (sum & 0xff), `masked low ${i}`);
    assert.strictEqual(puz[0x14 + i], 'ATED'.charCodeAt(i) ^ (sum >> 8), `masked high ${i}`);
  });

  // The clues in file order go to the numbered squares in turn, each square's across clue before its down clue.
  const rows = [];
  for (let r = 0; r < height; ++r) rows.push(sol.toString('latin1', r * width, (r + 1) * width));
  const ipuz = JSON.parse(files['crossword.ipuz'].toString('utf8'));
  const expected = { Across: new Map(ipuz.clues.Across), Down: new Map(ipuz.clues.Down) };
  let next = 0;
  for (const square of numbered_squares(rows, ch => ch === '.')) {
    for (const [direction, starts] of [['Across', square.across], ['Down', square.down]]) {
      if (!starts) continue;
      assert.strictEqual(clues[next++], expected[direction].get(square.number).replace('\u263A', ':-)'),
                         `${square.number} ${direction}`);
    }
  }
  assert.strictEqual(next, count);

  const { parsePuz } = await import('@xwordly/xword-parser');
  const parsed = parsePuz(puz);
  assert.strictEqual(parsed.width, 16);
  assert.strictEqual(parsed.metadata.title, 'Velmorine Crossword');
  assert.deepStrictEqual(parsed.across.map(c => c.number), ipuz.clues.Across.map(([n]) => n));
  assert.deepStrictEqual(parsed.down.map(c => c.number), ipuz.clues.Down.map(([n]) => n));
  assert.strictEqual(parsed.grid[0][0].playerState, 'S');
  assert.strictEqual(parsed.grid.flat().filter(cell => cell.playerState).length, 1);
  assert.deepStrictEqual(parsed.grid.map(row => row.map(cell => cell.isBlack ? '#' : cell.solution).join('')), solution);
});

// The lines of a PDF's text, sorted: what the sheet says, whatever the order its texts were drawn in.
function pdf_lines(file) {
  const text = child_process.execFileSync('pdftotext', ['-enc', 'UTF-8', file, '-'], { encoding: 'utf8' });
  return text.split('\n').map(line => line.trimEnd()).filter(line => line !== '').sort();
}

test('the page\'s Puzzles gives the runner\'s files for the same keys, and a sheet that prints the same texts', async () => {
  const keys = ['x', 'x', 'b', '3', 'ArrowRight', '6', 'q', '+', 'b', 'ArrowRight', 'u', 'ArrowRight', 's'];
  const script = keys.map(key => key.startsWith('Arrow') ? `{${key.slice(5)}}` : key).join(' ');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-page-puzzles-'));
  const server = await serve_web_folder();
  const browser = await open_browser(undefined, { acceptDownloads: true, locale: 'en-US' });
  try {
    const run = child_process.spawnSync(headless_program, ['--keys', script, '--puzzles', dir, '--paper', 'letter'],
                                        { encoding: 'latin1', timeout: 60000 });
    assert.strictEqual(run.status, 3, run.stderr);
    const page = browser.page;
    await load_magazine(page, server.url);
    for (const key of keys) {
      await page.keyboard.press(key);
      await until_idle(page);
    }
    const downloads = [];
    page.on('download', download => downloads.push(download));
    // The print dialog is the browser's: here the page's asking for it is noted, and the page printed below.
    await page.evaluate(() => { window.print = () => { window.tq_print_asked = true; }; });
    await page.click('#puzzles-button');
    await page.waitForFunction(() => window.tq.puzzles !== undefined, null, { timeout: 20000 });
    while (downloads.length < 3) await new Promise(resolve => setTimeout(resolve, 20));
    for (const download of downloads) {
      const name = download.suggestedFilename();
      const given = fs.readFileSync(await download.path());
      assert.ok(given.equals(fs.readFileSync(path.join(dir, name))), `${name} as the runner wrote it`);
    }
    assert.deepStrictEqual(downloads.map(d => d.suggestedFilename()).sort(),
                           ['crossnumber.ipuz', 'crossword.ipuz', 'crossword.puz']);
    assert.strictEqual(await page.evaluate(() => window.tq_print_asked), true);
    // The browser's print of the page is now the sheet: three Letter pages with the texts of the runner's PDF.
    const printed = path.join(dir, 'printed.pdf');
    await page.pdf({ path: printed, preferCSSPageSize: true });
    const info = child_process.execFileSync('pdfinfo', [printed], { encoding: 'utf8' });
    assert.match(info, /Pages:\s+3\n/);
    assert.match(info, /Page size:\s+612 x 792 pts/);
    assert.deepStrictEqual(pdf_lines(printed), pdf_lines(path.join(dir, 'puzzles.pdf')));
    assert.deepStrictEqual(browser.errors, []);
    assert.deepStrictEqual(await page.evaluate(() => window.tq_policy_violations), []);
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
