// The page doing what the window does, in Debian's chromium through playwright-core, each area a
// table of cases: loads typed from cell to cell by the mouse and by the keys (no pause between
// the keys: only the calculations they start are waited for), imports and worksheets of 10^5
// loads and at the limits, worksheets read by the core's one reader as pmmcurve-cli reads them,
// long and bidirectional names, the loads' pager, the description after a failure, the layout on
// a phone and zoomed in, and the window's title block, keys, file names and closing question.
//
//   (cd web && npm ci) && node --no-experimental-fetch --test web/page-test/
//
// PMM_CHROMIUM names the browser (default /usr/bin/chromium), PMM_CLI the native program.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const cli = resolve(root, process.env.PMM_CLI ?? 'build/cli/pmmcurve-cli');
const page_url = pathToFileURL(join(root, 'build-web/site/index.html')).href;
const folder = mkdtempSync(join(tmpdir(), 'pmm-window-'));

let browser;

// Waits for a condition polled from here: the page's policy refuses the evaluated strings that
// playwright's own waiting uses.
async function until(p, predicate, arg, timeout = 120000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await p.evaluate(predicate, arg)) return;
    if (Date.now() > end) throw new Error(`timed out: ${predicate}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function open_page(options = {}) {
  const context = await browser.newContext({ locale: 'en-GB', acceptDownloads: true, ...options });
  const p = await context.newPage();
  p.dialogs = [];
  p.on('dialog', (d) => { p.dialogs.push(d.type()); d.dismiss().catch(() => {}); });
  await p.goto(page_url);
  await until(p, () => document.body.dataset.ready === 'true');
  return p;
}

before(async () => {
  browser = await chromium.launch({ executablePath: process.env.PMM_CHROMIUM ?? '/usr/bin/chromium' });
});
after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
});

function run_cli(args) {
  return spawnSync(cli, args, { encoding: 'utf8', maxBuffer: 1 << 30 });
}

const runs = (p) => p.evaluate(() => Number(document.body.dataset.runs ?? 0));
async function settled(p, from, count = 1) {
  await until(p, (n) => Number(document.body.dataset.runs ?? 0) >= n, from + count);
}

// Presses Calculation and waits for its answer.
async function calculate(p) {
  const before_run = await runs(p);
  await p.getByRole('button', { name: 'Calculation', exact: true }).click();
  await settled(p, before_run);
}

const list = (p) => p.evaluate(() => document.getElementById('list').pmmText ?? '');
const focused = (p) => p.evaluate(() => document.activeElement.getAttribute('aria-label') ?? document.activeElement.id);
const box = (p, label) => p.getByLabel(label, { exact: true });
const failure = (p) => p.textContent('#failure');
const points_of = (tool_list) => tool_list.slice(0, tool_list.indexOf('control points:'));

// A file given to one of the page's file boxes, by its bytes (written to a file of that name).
async function give(p, input, name, bytes) {
  const before_run = await runs(p);
  const path = join(folder, name);
  writeFileSync(path, bytes);
  await p.setInputFiles(input, path);
  return before_run;
}

function worksheet(loads, extra = {}) {
  return JSON.stringify({
    format_version: 1,
    inputs: { B: '500', H: '600', as1: '35', As: '5024', fcu: '14.3', Fy: '300', steps: '30' },
    separator: '.', loads, ...extra });
}

const many_loads = (n) => Array.from({ length: n }, (_, i) => ({ name: `L${i + 1}`, N: String(100 + (i % 5000)), M: String(i % 700) }));

// --- loads typed from cell to cell ------------------------------------------------------------

// Each step: an action, then (where it starts a calculation) its answer waited for; the focus
// and the texts must survive the answers arriving.
const typing_cases = [
  {
    name: 'by the mouse: click N, type, click M, type',
    steps: async (p) => {
      let b = await runs(p);
      await p.click('#load-add');
      await settled(p, b);
      await box(p, 'Load 1 N (kN)').click();
      await p.keyboard.type('1000');
      b = await runs(p);
      await box(p, 'Load 1 M (kN·m)').click();
      await settled(p, b);
      await p.keyboard.type('300');
      b = await runs(p);
      await box(p, 'Load 1 Name').click();
      await settled(p, b);
      await p.keyboard.type('C1');
      await p.keyboard.press('Tab');
    },
    want: { name: 'C1', N: '1000', M: '300' },
  },
  {
    name: 'by the keys: Enter on Add, type, Tab, type, Tab',
    steps: async (p) => {
      await p.focus('#load-add');
      let b = await runs(p);
      await p.keyboard.press('Enter');
      await settled(p, b);
      assert.equal(await focused(p), 'Load 1 N (kN)');
      await p.keyboard.type('1000');
      b = await runs(p);
      await p.keyboard.press('Tab');
      await settled(p, b);
      assert.equal(await focused(p), 'Load 1 M (kN·m)');
      await p.keyboard.type('300');
      await p.keyboard.press('Enter');
    },
    want: { name: '', N: '1000', M: '300' },
  },
  {
    name: 'by the keys without a pause: two rows typed straight through',
    steps: async (p) => {
      await p.focus('#load-add');
      await p.keyboard.press('Enter');
      await p.keyboard.type('1000');
      await p.keyboard.press('Tab');
      await p.keyboard.type('300');
      await p.keyboard.press('Shift+Tab');
      await p.keyboard.press('Shift+Tab');
      await p.keyboard.type('C1');
      await p.keyboard.press('Tab');
    },
    want: { name: 'C1', N: '1000', M: '300' },
  },
];

for (const c of typing_cases) {
  test(`loads typed ${c.name}: every text where it was typed`, async () => {
    const p = await open_page();
    await calculate(p);
    await c.steps(p);
    // Every calculation the typing started has answered: nothing typed was lost meanwhile.
    await until(p, () => document.getElementById('loads-overall').textContent.startsWith('All'));
    for (const [field, label] of [['name', 'Name'], ['N', 'N (kN)'], ['M', 'M (kN·m)']])
      assert.equal(await box(p, `Load 1 ${label}`).inputValue(), c.want[field], field);
    assert.equal(await p.textContent('#loads-table tbody td.verdict'), 'ok');
    await p.context().close();
  });
}

// --- big files and the limits -----------------------------------------------------------------

const limit_cases = [
  {
    name: 'an import of 10^5 loads',
    input: '#load-import-file', file: 'many.csv',
    bytes: () => 'name,N,M\n' + many_loads(100000).map((l) => `${l.name},${l.N},${l.M}`).join('\n') + '\n',
    loaded: 100000,
  },
  {
    name: 'an import of 100 001 loads',
    input: '#load-import-file', file: 'over.csv',
    bytes: () => 'name,N,M\n' + many_loads(100001).map((l) => `${l.name},${l.N},${l.M}`).join('\n') + '\n',
    refused: /^Cannot import "over\.csv": line \d+: .*100000/,
  },
  {
    name: 'a worksheet of 10^5 loads',
    input: '#open-worksheet-file', file: 'many.pmmcurve',
    bytes: () => worksheet(many_loads(100000)),
    loaded: 100000,
  },
  {
    name: 'a worksheet of 64 MiB',
    input: '#open-worksheet-file', file: 'limit.pmmcurve',
    bytes: () => {
      const text = worksheet(many_loads(1000));
      return text + ' '.repeat((64 << 20) - text.length);
    },
    loaded: 1000,
  },
  {
    name: 'a worksheet of 64 MiB and a byte',
    input: '#open-worksheet-file', file: 'over.pmmcurve',
    bytes: () => {
      const text = worksheet([]);
      return text + ' '.repeat((64 << 20) + 1 - text.length);
    },
    refused: 'tool',
  },
  {
    name: 'a worksheet of 100 001 loads',
    input: '#open-worksheet-file', file: 'over-loads.pmmcurve',
    bytes: () => worksheet(many_loads(100001)),
    refused: 'tool',
  },
];

test('big files and the limits: each loads or is refused, and the core works after', async () => {
  const p = await open_page();
  await calculate(p);
  const want_list = run_cli([]).stdout;
  for (const c of limit_cases) {
    const bytes = c.bytes();
    const before_run = await give(p, c.input, c.file, bytes);
    if (c.loaded) {
      await settled(p, before_run);
      await until(p, (n) => document.getElementById('loads-more').textContent.includes(`of ${n}`) ||
        (n <= 500 && document.querySelectorAll('#loads-table tbody tr').length === n), c.loaded);
      assert.match(await p.textContent('#loads-overall'), /loads (ok|not ok)\./, c.name);
      assert.equal(await failure(p), '', c.name);
    } else {
      await until(p, () => document.getElementById('failure').textContent !== '');
      const shown = await failure(p);
      if (c.refused === 'tool') {
        const path = join(folder, c.file);
        writeFileSync(path, bytes);
        const tool = run_cli(['--worksheet', path]).stderr.trim();
        assert.equal(shown, `Cannot open "${c.file}": ${tool.slice(tool.indexOf(`${path}: `) + path.length + 2)}`, c.name);
      } else {
        assert.match(shown, c.refused, c.name);
      }
    }
    // The core works after: the default section calculates as the tool's.
    const earlier = await runs(p);
    await p.evaluate(() => { document.getElementById('failure').textContent = ''; });
    for (const [label, value] of [['Section B(mm)', '500'], ['Axial Force Step', '30']]) await box(p, label).fill(value);
    await p.getByRole('button', { name: 'Calculation', exact: true }).click();
    await settled(p, earlier);
    assert.equal(await list(p), want_list, `${c.name}: the list after`);
    assert.equal(await failure(p), '', `${c.name}: no failure after`);
  }
  await p.context().close();
});

// --- worksheets read as the tool reads them ---------------------------------------------------

const base = worksheet([{ name: 'C1', N: '100', M: '10' }]);
const reading_cases = [
  { name: 'separator "x"', bytes: base.replace('"separator":"."', '"separator":"x"') },
  { name: 'separator ";"', bytes: base.replace('"separator":"."', '"separator":";"') },
  { name: 'invalid UTF-8', bytes: Buffer.concat([Buffer.from(base.slice(0, 40)), Buffer.from([0xff, 0xfe]), Buffer.from(base.slice(40))]) },
  { name: 'a NUL byte', bytes: Buffer.concat([Buffer.from(base.slice(0, 20)), Buffer.from([0]), Buffer.from(base.slice(20))]) },
  { name: 'a duplicate key', bytes: base.replace('"separator":"."', '"separator":".","separator":","') },
  { name: 'unknown keys', bytes: base.replace('"separator":"."', '"separator":".","colour":"red"').replace('"M":"10"', '"M":"10","unit":"kN"'),
    warning: true },
];

test('worksheets read by the core\'s one reader, as pmmcurve-cli reads them', async () => {
  const p = await open_page();
  for (const c of reading_cases) {
    const file = `${c.name.replace(/\W+/g, '-')}.pmmcurve`;
    const path = join(folder, file);
    writeFileSync(path, c.bytes);
    const tool = run_cli(['--worksheet', path]);
    await p.evaluate(() => { document.getElementById('failure').textContent = ''; });
    const before_run = await give(p, '#open-worksheet-file', file, c.bytes);
    if (tool.status !== 2) {
      // Read: calculated as the tool calculates it (a failure as its failure line says it),
      // the unknown keys named as the window names them.
      await settled(p, before_run);
      if (tool.status !== 1) assert.equal(await list(p), points_of(tool.stdout), c.name);
      const failed = tool.stderr.match(/^pmmcurve-cli: (?:--\w+: )?(E\w+: .*)$/m);
      const warning = tool.stderr.match(/warning: .*?: (unknown keys left out: .*)\n/);
      const want = [failed ? failed[1] : '', warning ? `"${file}": ${warning[1]}.` : ''];
      assert.equal(await failure(p), want.filter(Boolean).join('\n'), c.name);
      assert.ok(Boolean(warning) === Boolean(c.warning), c.name);
    } else {
      await until(p, () => document.getElementById('failure').textContent !== '');
      // The tool's words: "pmmcurve-cli: --worksheet: PATH: WHY", or for a separator it cannot
      // use, "pmmcurve-cli: --worksheet: its separator ... (give another with --separator)".
      const first = tool.stderr.split('\n')[0];
      const why = first.includes(`${path}: `) ? first.slice(first.indexOf(`${path}: `) + path.length + 2)
        : first.slice(first.indexOf('--worksheet: ') + 13).replace(/ \(give another with --separator\)$/, '');
      assert.equal(await failure(p), `Cannot open "${file}": ${why}`, c.name);
    }
  }
  await p.context().close();
});

// --- names --------------------------------------------------------------------------------------

const isolated = (name) => `\u2068${name}\u2069`;
const name_cases = [
  { name: 'x'.repeat(100000), shown: `${'x'.repeat(200)}\u2026`, described: 'x'.repeat(200) },
  { name: 'C\u202E1 top', shown: 'C\u202E1 top', described: 'C\u202E1 top' },
  { name: '\u05D0\u05D1 2', shown: '\u05D0\u05D1 2', described: '\u05D0\u05D1 2' },
];

test('names: cut as the window cuts them, isolated in the sentences, nothing wider than the page', async () => {
  const p = await open_page();
  await calculate(p);
  for (const c of name_cases) {
    const file = join(folder, 'names.pmmcurve');
    const text = worksheet([{ name: c.name, N: '8000', M: '5' }]);
    writeFileSync(file, text);
    const before_run = await give(p, '#open-worksheet-file', 'names.pmmcurve', text);
    await settled(p, before_run);
    assert.equal(await p.textContent('#loads-governing'), `Governing load: ${isolated(c.shown)} (exceeds N0)`);
    assert.match(await p.textContent('#diagram-description'), new RegExp(`governing load ${isolated(c.described).replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\.`));
    const width = await p.evaluate(() => ({
      line: document.getElementById('loads-governing').scrollWidth,
      page: document.documentElement.scrollWidth, view: document.documentElement.clientWidth }));
    assert.ok(width.page <= width.view, `the page ${width.page} px wide in ${width.view}`);
  }
  await p.context().close();
});

// --- the pager ----------------------------------------------------------------------------------

const next_rows = '#loads-more button:has-text("Next rows")';
const pager_cases = [
  { name: 'Remove on the last page', loads: 1001, act: async (p) => {
    while (await p.isEnabled(next_rows)) await p.click(next_rows);
    await box(p, 'Load 1001 N (kN)').focus();
    await p.click('#load-remove');
  } },
  { name: 'Undo of an Add that opened a page', loads: 1000, act: async (p) => {
    const b = await runs(p);
    await p.click('#load-add');
    await settled(p, b);
    assert.match(await p.textContent('#loads-more'), /Loads 1001 to 1001 of 1001/);
    await p.click('#load-undo');
  } },
];

for (const c of pager_cases) {
  test(`the pager after ${c.name}: the last rows shown`, async () => {
    const p = await open_page();
    await calculate(p);
    const csv = 'name,N,M\n' + many_loads(c.loads).map((l) => `${l.name},${l.N},${l.M}`).join('\n') + '\n';
    let b = await give(p, '#load-import-file', 'loads.csv', csv);
    await settled(p, b);
    b = await runs(p);
    await c.act(p);
    await settled(p, b, c.loads === 1000 ? 2 : 1);
    assert.equal(await p.locator('#loads-table tbody tr').count(), 500);
    assert.equal((await p.textContent('#loads-more')).trim(), 'Previous rows Loads 501 to 1000 of 1000 Next rows');
    await p.context().close();
  });
}

// --- the description after a failure ------------------------------------------------------------

test('after a failing calculation the description still describes the diagram shown', async () => {
  const p = await open_page();
  await calculate(p);
  const drawn = await p.textContent('#diagram-description');
  const svg = await p.evaluate(() => document.getElementById('diagram').pmmSvg);
  assert.match(drawn, /^Interaction curve through 31 points\./);
  for (const [label, value] of [['Section B(mm)', '0'], ['Concrete fcu(MPa)', 'abc']]) {
    await box(p, 'Section B(mm)').fill('500');
    await box(p, 'Concrete fcu(MPa)').fill('14.3');
    await box(p, label).fill(value);
    await calculate(p);
    assert.notEqual(await failure(p), '');
    assert.equal(await p.evaluate(() => document.getElementById('diagram').pmmSvg), svg);
    assert.equal(await p.textContent('#diagram-description'), drawn, label);
  }
  await p.context().close();
});

// --- the layout -------------------------------------------------------------------------------

const layout_cases = [
  { name: 'a phone 390 px wide', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 },
  { name: 'a 1280 px window at 200 % zoom', viewport: { width: 640, height: 400 }, deviceScaleFactor: 2 },
];

for (const c of layout_cases) {
  test(`the layout on ${c.name}: nothing cut, no horizontal scrolling`, async () => {
    const p = await open_page({ viewport: c.viewport, deviceScaleFactor: c.deviceScaleFactor });
    await calculate(p);
    const b = await give(p, '#load-import-file', 'loads.csv', 'name,N,M\nC1,2434.8,1084.936031\nC2,8000,5\n');
    await settled(p, b);
    const out = await p.evaluate(() => {
      const width = document.documentElement.clientWidth;
      const wide = [];
      for (const e of document.querySelectorAll('header, main, #inputs input, #inputs button, #list, #diagram, #diagram svg, .loads-buttons button, #loads-overall, #loads-governing, .loads-table-box, summary')) {
        const r = e.getBoundingClientRect();
        if (r.left < 0 || r.right > width + 0.5) wide.push(`${e.id || e.tagName}: ${r.left}..${r.right}`);
      }
      return { scroll: document.documentElement.scrollWidth, width, wide };
    });
    assert.ok(out.scroll <= out.width, `${out.scroll} px of content in ${out.width}`);
    assert.deepEqual(out.wide, []);
    await p.context().close();
  });
}

// --- what the window can do -------------------------------------------------------------------

const download_of = async (p, act) => {
  const [d] = await Promise.all([p.waitForEvent('download'), act()]);
  return { name: d.suggestedFilename(), bytes: readFileSync(await d.path()) };
};

const key_cases = [
  { key: 'Control+Shift+S', file: 'pmm_B450_H600.png', check: (bytes) => assert.equal(bytes.subarray(1, 4).toString(), 'PNG') },
  { key: 'Control+Shift+L', file: 'pmm_B450_H600.csv', check: (bytes) => assert.equal(bytes.toString(), run_cli(['--B=450', '--format', 'csv']).stdout) },
  { key: 'Control+s', file: 'pmm_B450_H600.pmmcurve', check: (bytes) => assert.match(bytes.toString(), /"B": "450"/) },
];

test('the window\'s keys, and file names after the section', async () => {
  const p = await open_page();
  await box(p, 'Section B(mm)').fill('450');
  await calculate(p);
  for (const c of key_cases) {
    await p.focus('#list');
    const d = await download_of(p, () => p.keyboard.press(c.key));
    assert.equal(d.name, c.file, c.key);
    c.check(d.bytes);
  }
  await p.context().close();
});

test('Copy Picture (Ctrl+Shift+C) puts the picture on the clipboard as PNG', async () => {
  const p = await open_page({ permissions: ['clipboard-read', 'clipboard-write'] });
  await calculate(p);
  await p.focus('#diagram');
  await p.keyboard.press('Control+Shift+C');
  await until(p, async () => {
    try {
      const items = await navigator.clipboard.read();
      return items.some((i) => i.types.includes('image/png'));
    } catch {
      return false;
    }
  });
  const size = await p.evaluate(async () => {
    const [item] = await navigator.clipboard.read();
    const blob = await item.getType('image/png');
    const bitmap = await createImageBitmap(blob);
    return [bitmap.width, bitmap.height];
  });
  assert.deepEqual(size, [624, 523]);
  await p.context().close();
});

test('the title block typed is saved in the worksheet as the tool saves it', async () => {
  const p = await open_page();
  await p.click('#title-block summary');
  const title = { Project: 'Depot', Member: 'C1 (grid B/4)', 'Calculated by': 'A. N.', 'Checked by': 'B', Revision: '2', Date: '2026-12-18' };
  for (const [label, text] of Object.entries(title)) await box(p, label).fill(text);
  const d = await download_of(p, () => p.click('#save-worksheet'));
  const saved = JSON.parse(d.bytes.toString());
  assert.deepEqual(saved.title_block, { project: 'Depot', member: 'C1 (grid B/4)', calculated_by: 'A. N.', checked_by: 'B', revision: '2', date: '2026-12-18' });
  const file = join(folder, 'title.pmmcurve');
  writeFileSync(file, d.bytes);
  const copy = join(folder, 'title-copy.pmmcurve');
  run_cli(['--worksheet', file, '--save-worksheet', copy]);
  assert.equal(d.bytes.toString(), readFileSync(copy, 'utf8'));
  await p.context().close();
});

const table_key_cases = [
  { name: 'Insert adds a row', keys: ['Insert'], rows: 3, focus: 'Load 3 N (kN)' },
  { name: 'Delete on a row\'s check box removes it', keys: ['Shift+Tab', 'Shift+Tab', 'Delete'], rows: 1 },
];

for (const c of table_key_cases) {
  test(`the loads' table: ${c.name}`, async () => {
    const p = await open_page();
    await calculate(p);
    let b = await give(p, '#load-import-file', 'two.csv', 'name,N,M\nA,100,10\nB,200,20\n');
    await settled(p, b);
    await box(p, 'Load 2 N (kN)').focus();
    b = await runs(p);
    for (const k of c.keys) await p.keyboard.press(k);
    await settled(p, b);
    assert.equal(await p.locator('#loads-table tbody tr').count(), c.rows);
    if (c.focus) assert.equal(await focused(p), c.focus);
    await p.context().close();
  });
}

test('leaving the page with loads not saved asks first; saved, it does not', async () => {
  const p = await open_page();
  await p.click('#load-add');
  const [asked] = await Promise.all([p.waitForEvent('dialog'), p.close({ runBeforeUnload: true })]);
  assert.equal(asked.type(), 'beforeunload');
  // Saved, the page closes without a question.
  const q = await p.context().newPage();
  q.dialogs = [];
  q.on('dialog', (d) => { q.dialogs.push(d.type()); d.dismiss().catch(() => {}); });
  await q.goto(page_url);
  await until(q, () => document.body.dataset.ready === 'true');
  await q.click('#load-add');
  await download_of(q, () => q.click('#save-worksheet'));
  await Promise.all([q.waitForEvent('close'), q.close({ runBeforeUnload: true })]);
  assert.deepEqual(q.dialogs, []);
  await p.context().close();
});

// --- the diagram's force labels of 10^18 and more (an exponent form: "1.716E30") ---------------

const label_cases = [
  { B: '1e20', separator: '.' },
  { B: '1e30', separator: '.' },
  { B: '1e40', separator: ',' },
];

test('the SVG\'s force labels of 10^30 and more placed as the tool places them', async () => {
  const p = await open_page();
  for (const c of label_cases) {
    if (await p.inputValue('#separator') !== c.separator) {
      const b = await runs(p);
      await p.selectOption('#separator', c.separator);
      if (await p.evaluate(() => document.body.dataset.runs !== undefined)) await settled(p, b);
    }
    await box(p, 'Section B(mm)').fill(c.B);
    await calculate(p);
    const svg = join(folder, 'labels.svg');
    const fcu = c.separator === ',' ? '14,3' : '14.3';
    run_cli([`--B=${c.B}`, `--fcu=${fcu}`, '--separator', c.separator, '--svg', svg]);
    const got = await p.evaluate(() => document.getElementById('diagram').pmmSvg);
    assert.match(got, /E40|E30|E20/);
    assert.equal(got, readFileSync(svg, 'utf8'), `B ${c.B}`);
  }
  await p.context().close();
});

// --- the printed sheet's pages ------------------------------------------------------------------

test('the printed sheet: the PDF\'s running header, footer, "page x of y", pages and key', async () => {
  const p = await open_page();
  await p.click('#title-block summary');
  for (const [label, text] of [['Project', 'Depot'], ['Member', 'C1'], ['Revision', 'B']]) await box(p, label).fill(text);
  await calculate(p);
  const loads = 'name,N,M\nC1,2434.8,1084.936031\nC2,2191.32,1200\n,500,300\nT,-100,10\nbig,8000,5\n';
  const b = await give(p, '#load-import-file', 'five.csv', loads);
  await settled(p, b);
  await p.evaluate(() => { window.print = () => { document.body.dataset.printed = 'yes'; }; });
  await p.click('#print-sheet');
  await until(p, () => document.body.dataset.printed === 'yes');
  await p.emulateMedia({ media: 'print' });
  const pdf = join(folder, 'sheet.pdf');
  await p.pdf({ path: pdf, format: 'A4', printBackground: true, preferCSSPageSize: true });
  const pages = (file) => spawnSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }).stdout.split('\f').filter((t) => t.trim() !== '');
  const tool_pdf = join(folder, 'tool.pdf');
  run_cli(['--title-block', 'project=Depot', '--title-block', 'member=C1', '--title-block', 'revision=B',
           ...loads.trim().split('\n').slice(1).map((l) => `--load=${l.split(',').slice(1).join(',')}`), '--report', tool_pdf]);
  const header = (page) => page.split('\n').find((l) => l.includes('Project: '))?.trim();
  const footer = (page) => page.split('\n').find((l) => /page \d+ of \d+/.test(l)).replace(/made .* UTC/, 'made').replace(/\s+/g, ' ').trim();
  const tool = pages(tool_pdf);
  const got = pages(pdf);
  assert.equal(got.length, tool.length, 'as many pages as the PDF');
  // The key under the diagram, in the PDF's words.
  for (const words of ['M_u(N)', 'a step\'s point', 'a control point', 'a design load, ok', 'a design load, not ok']) {
    assert.ok(tool.join('').includes(words), `the PDF's key: ${words}`);
    assert.ok(got.join('').includes(words), `the key: ${words}`);
  }
  got.forEach((page, i) => {
    assert.equal(footer(page), footer(tool[0]).replace(/page 1 of \d+/, `page ${i + 1} of ${got.length}`), `page ${i + 1}`);
    assert.equal(header(page), i === 0 ? undefined : header(tool[1]), `page ${i + 1}`);
  });
  await p.context().close();
});

// --- every call of the core that fails is told ------------------------------------------------

// Each action asks the core while a long calculation holds the worker; Cancel then ends the
// worker, and the page says that the action did not happen, and why.
const stopped_cases = [
  { name: 'Save Worksheet As...', act: (p) => p.click('#save-worksheet'),
    told: 'Cannot save the worksheet: stopped by Cancel' },
  { name: 'Open Worksheet...', act: (p) => give(p, '#open-worksheet-file', 'w.pmmcurve', worksheet([])),
    told: 'Cannot open "w.pmmcurve": stopped by Cancel' },
  { name: 'Import CSV...', act: (p) => give(p, '#load-import-file', 'two.csv', 'name,N,M\nA,100,10\n'),
    told: 'Cannot import "two.csv": stopped by Cancel' },
  { name: 'Save List As CSV', act: (p) => p.click('#export-csv'),
    told: 'Cannot save the list as CSV: stopped by Cancel' },
  { name: 'Save List As JSON', act: (p) => p.click('#export-json'),
    told: 'Cannot save the list as JSON: stopped by Cancel' },
  { name: 'Calculation Sheet...', act: (p) => p.click('#print-sheet'),
    told: 'No calculation sheet: stopped by Cancel' },
  { name: 'Ctrl+V in the loads table', act: (p) => p.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', 'A\t100\t10\n');
      document.getElementById('loads').dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }),
    told: 'Nothing was pasted: stopped by Cancel' },
];

for (const c of stopped_cases) {
  test(`a call of the core that Cancel stops is told: ${c.name}`, async () => {
    const p = await open_page();
    await calculate(p);
    await p.evaluate(() => { window.print = () => { document.body.dataset.printed = 'yes'; }; });
    await box(p, 'Axial Force Step').fill('3000000');
    await p.getByRole('button', { name: 'Calculation', exact: true }).click();
    await until(p, () => /Calculating/.test(document.getElementById('busy').textContent));
    const asked = await p.evaluate(() => Number(document.body.dataset.asked));
    await c.act(p);
    await until(p, (n) => Number(document.body.dataset.asked) > n, asked);
    await p.getByRole('button', { name: 'Cancel' }).click();
    await until(p, () => document.getElementById('failure').textContent !== '');
    assert.equal(await failure(p), c.told);
    assert.equal(await p.evaluate(() => document.body.dataset.printed), undefined);
    // The new worker serves the next call.
    await box(p, 'Axial Force Step').fill('30');
    await calculate(p);
    assert.equal(await failure(p), '');
    await p.context().close();
  });
}

test('the Paste button tells why the clipboard cannot be read', async () => {
  const p = await open_page();
  await p.click('#load-paste');
  await until(p, () => document.getElementById('failure').textContent !== '');
  assert.match(await failure(p), /^The clipboard cannot be read here \(.+\): press Ctrl\+V in the loads table\.$/);
  await p.context().close();
});

test('a core that does not start is told, and the page is not ready', async () => {
  const context = await browser.newContext({ locale: 'en-GB' });
  // The worker's core replaced by one whose start fails, the worker's own script kept.
  await context.addInitScript(() => {
    let source;
    Object.defineProperty(globalThis, 'pmm_worker_source', {
      configurable: true,
      get: () => 'var pmmcurve_core = () => Promise.reject(new Error("no memory for the core"));\n' +
        source.slice(source.indexOf("// The page's calculations, off")),
      set: (text) => { source = text; },
    });
  });
  const p = await context.newPage();
  await p.goto(page_url);
  await until(p, () => document.getElementById('failure').textContent !== '');
  assert.equal(await failure(p), 'The core did not start: no memory for the core');
  assert.equal(await p.evaluate(() => document.body.dataset.ready), undefined);
  await context.close();
});

// --- a change of the loads checks them against the section held -------------------------------

// What the page shows of the loads: the table's rows, its lines, the diagram with its marks and
// the description.
const loads_shown = (p) => p.evaluate(() => ({
  rows: [...document.querySelectorAll('#loads-table tbody tr')].map((tr) => ({
    cells: [...tr.cells].slice(4).map((td) => td.textContent),
    classes: tr.className, verdict: tr.cells[6].className })),
  lines: ['overall', 'governing', 'verdict', 'warnings'].map((id) => document.getElementById(`loads-${id}`).textContent),
  svg: document.getElementById('diagram').pmmSvg,
  description: document.getElementById('diagram-description').textContent,
  list: document.getElementById('list').pmmText,
  ratio: document.getElementById('ratio').value,
}));

test('a change of the loads is checked against the section held, as a calculation would show it', async () => {
  const p = await open_page();
  await calculate(p);
  const steps = [
    () => give(p, '#load-import-file', 'five.csv',
      'name,N,M\nC1,2434.8,1084.936031\nC2,2191.32,1200\n,500,300\nT,-100,10\nbig,8000,5\nfar,-9000,6000\n'),
    async () => { const b = await runs(p); await box(p, 'Load 3 M (kN·m)').fill('x'); await p.keyboard.press('Tab'); return b; },
    async () => { const b = await runs(p); await box(p, 'Load 1 N (kN)').focus(); await p.keyboard.press('Control+z'); return b; },
    async () => { const b = await runs(p); await box(p, 'Load 1 N (kN)').focus(); await p.click('#load-remove'); return b; },
  ];
  for (const [k, step] of steps.entries()) {
    const b = await step();
    await settled(p, b);
    assert.equal(await p.evaluate(() => document.body.dataset.askedOp), 'check', `step ${k + 1}`);
    const checked = await loads_shown(p);
    await calculate(p);
    assert.equal(await p.evaluate(() => document.body.dataset.askedOp), 'compute');
    assert.deepEqual(checked, await loads_shown(p), `step ${k + 1}`);
  }
  await p.context().close();
});
