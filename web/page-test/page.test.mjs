// The page (build-web/site/, from file:// and from a local HTTP server) in Debian's chromium
// through playwright-core, used as a person would: the inputs typed by their labels, Calculation
// pressed (the button, or Enter), loads typed and pasted, files saved and opened, the keyboard
// alone; what it shows and saves compared with the native pmmcurve-cli's bytes.
//
//   (cd web && npm ci) && node --no-experimental-fetch --test web/page-test/
//
// PMM_CHROMIUM names the browser (default /usr/bin/chromium), PMM_CLI the native program.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const cli = resolve(root, process.env.PMM_CLI ?? 'build/cli/pmmcurve-cli');
const site = join(root, 'build-web/site');
const page_url = pathToFileURL(join(site, 'index.html')).href;
const folder = mkdtempSync(join(tmpdir(), 'pmm-page-'));
const axe_source = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let browser;
let page;
const requests = [];
const dialogs = [];

// Waits for a condition polled from here: the page's policy refuses the evaluated strings that
// playwright's own waiting uses.
async function until(p, predicate, arg, timeout = 60000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await p.evaluate(predicate, arg)) return;
    if (Date.now() > end) throw new Error(`timed out: ${predicate}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function open(context, url = page_url) {
  const p = await context.newPage();
  p.on('request', (r) => requests.push(r.url()));
  p.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  await p.goto(url);
  await until(p, () => document.body.dataset.ready === 'true');
  return p;
}

before(async () => {
  browser = await chromium.launch({ executablePath: process.env.PMM_CHROMIUM ?? '/usr/bin/chromium' });
  page = await open(await browser.newContext({ locale: 'en-GB' }));
});
after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
});

const labels = { B: 'Section B(mm)', H: 'Section H(mm)', as1: 'Cover as1(mm)',
                 As: 'Rebar Area As(mm2)', fcu: 'Concrete fcu(MPa)', Fy: 'Steel Grade Fy(MPa)',
                 steps: 'Axial Force Step' };
const initial = { B: '500', H: '600', as1: '35', As: '5024', fcu: '14.3', Fy: '300', steps: '30' };

function run_cli(args) {
  return spawnSync(cli, args, { encoding: 'utf8', maxBuffer: 1 << 30 });
}

function native(inputs, extra = []) {
  const svg = join(folder, 'd.svg');
  rmSync(svg, { force: true });
  const args = Object.entries(inputs).map(([k, v]) => `--${k}=${v}`);
  const r = run_cli([...args, '--svg', svg, ...extra]);
  let drawn = null;
  try { drawn = readFileSync(svg, 'utf8'); } catch { /* not drawn */ }
  return { list: r.stdout, stderr: r.stderr, svg: drawn };
}

function shown(p = page) {
  return p.evaluate(() => ({
    list: document.getElementById('list').pmmText ?? '',
    ratio: document.getElementById('ratio').value,
    failure: document.getElementById('failure').textContent,
    svg: document.getElementById('diagram').pmmSvg ?? null,
  }));
}

const runs = (p) => p.evaluate(() => Number(document.body.dataset.runs ?? 0));

// Waits for `count` more calculations than `from` to have ended.
async function settled(p, from, count = 1) {
  await until(p, (n) => Number(document.body.dataset.runs ?? 0) >= n, from + count);
}

async function calculate(inputs, { enter = false, p = page } = {}) {
  for (const [name, label] of Object.entries(labels)) {
    await p.getByLabel(label, { exact: true }).fill(inputs[name]);
  }
  const before_run = await runs(p);
  if (enter) await p.getByLabel(labels.steps, { exact: true }).press('Enter');
  else await p.getByRole('button', { name: 'Calculation', exact: true }).click();
  await settled(p, before_run);
  return shown(p);
}

async function saved(p, button) {
  const [download] = await Promise.all([p.waitForEvent('download'), p.click(button)]);
  return readFileSync(await download.path(), 'utf8');
}

async function set_loads(loads, p = page) {
  // The table is emptied, then each load typed into a new row.
  while (await p.locator('#loads-table tbody tr').count() > 0) {
    const before_run = await runs(p);
    await p.locator('#loads-table tbody tr').first().locator('input[data-field="N"]').focus();
    await p.click('#load-remove');
    await settled(p, before_run);
  }
  for (const [i, l] of loads.entries()) {
    let before_run = await runs(p);
    await p.click('#load-add');
    await settled(p, before_run);
    for (const [field, label] of [['name', 'Name'], ['N', 'N (kN)'], ['M', 'M (kN·m)']]) {
      before_run = await runs(p);
      await p.getByLabel(`Load ${i + 1} ${label}`, { exact: true }).fill(l[field]);
      await p.getByLabel(`Load ${i + 1} ${label}`, { exact: true }).press('Tab');
      if (l[field] !== '') await settled(p, before_run);
    }
  }
}

test('the default section: list, ratio and SVG as the tool writes them', async () => {
  const want = native(initial);
  const got = await calculate(initial);
  assert.equal(got.list, want.list);
  assert.equal(got.ratio, '3.349');
  assert.equal(got.failure, '');
  assert.equal(got.svg, want.svg);
});

test('Enter in a box calculates', async () => {
  const inputs = { ...initial, steps: '7', B: '450' };
  const want = native(inputs);
  const got = await calculate(inputs, { enter: true });
  assert.equal(got.list, want.list);
  assert.equal(got.svg, want.svg);
});

test('a failure is an alert; what the run did not reach stays shown', async () => {
  const before_failure = await calculate({ ...initial, steps: '5' });
  const got = await calculate({ ...initial, B: '0' });
  assert.equal(got.failure, 'EZeroDivide: Floating point division by zero.');
  assert.equal(await page.getByRole('alert').textContent(), got.failure);
  assert.equal(got.list, before_failure.list);
  assert.equal(got.ratio, before_failure.ratio);
  const unread = await calculate({ ...initial, fcu: 'abc' });
  assert.equal(unread.failure, "EConvertError: 'abc' is not a valid floating point value.");
});

test('a failure after some steps: the steps listed as the tool lists them', async () => {
  const inputs = { B: '1', H: '5', as1: '1', As: '1', fcu: '1', Fy: '-1', steps: '10' };
  const want = native(inputs);
  const got = await calculate(inputs);
  assert.equal(got.list, want.list);
  assert.ok(got.failure !== '');
});

test('the list shows a page of lines; keys move and extend the selection', async () => {
  // 10^5 lines: the core hands its output over in pieces while it tells its progress.
  const all = await calculate({ ...initial, steps: '100000' });
  assert.equal(all.list, native({ ...initial, steps: '100000' }).list);
  const rows = await page.locator('#list [role="option"]').count();
  assert.ok(rows > 10 && rows < 200, `${rows} lines in the document`);
  await page.focus('#list');
  await page.keyboard.press('End');
  await page.keyboard.press('Shift+ArrowUp');
  await page.keyboard.press('Shift+ArrowUp');
  const selected = await page.locator('#list [aria-selected="true"]').allTextContents();
  const want = native({ ...initial, steps: '100000' }).list.trimEnd().split('\n').slice(-3);
  assert.deepEqual(selected, want);
  assert.equal(await page.getAttribute('#list', 'aria-activedescendant'), 'list-line-99998');
  // Copy gives the selected lines, one a line; Ctrl+A selects every line.
  const copied = () => page.evaluate(() => {
    const data = new DataTransfer();
    document.getElementById('list').dispatchEvent(
      new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true }));
    return data.getData('text/plain');
  });
  assert.equal(await copied(), want.join('\n'));
  await page.keyboard.press('Control+a');
  assert.equal(await copied(), all.list.slice(0, -1));
  await calculate(initial);
});

test('a long calculation shows its progress and can be cancelled; the page answers meanwhile', async () => {
  const earlier = await shown();
  await page.getByLabel(labels.steps, { exact: true }).fill('3000000');
  await page.getByRole('button', { name: 'Calculation', exact: true }).click();
  await until(page, () => /Calculating\.\.\. \d+ %/.test(document.getElementById('busy').textContent));
  // The page's own thread is free: a box takes typing while the worker calculates.
  await page.getByLabel(labels.B, { exact: true }).fill('501');
  assert.equal(await page.getByLabel(labels.B, { exact: true }).inputValue(), '501');
  await page.getByRole('button', { name: 'Cancel' }).click();
  assert.equal(await page.textContent('#busy'), '');
  assert.equal((await shown()).list, earlier.list);
  const got = await calculate({ ...initial, steps: '8' });
  assert.equal(got.list, native({ ...initial, steps: '8' }).list);
});

test('the decimal separator: a comma from the language, switchable, the boxes exchanged', async () => {
  const context = await browser.newContext({ locale: 'de-DE' });
  const p = await open(context);
  assert.equal(await p.inputValue('#separator'), ',');
  assert.equal(await p.getByLabel(labels.fcu, { exact: true }).inputValue(), '14,3');
  const comma = { ...initial, fcu: '14,3', B: '500,5' };
  const got = await calculate(comma, { p });
  assert.equal(got.list, run_cli([...Object.entries(comma).map(([k, v]) => `--${k}=${v}`), '--separator', ',']).stdout);
  assert.equal(got.ratio, '3,346');
  await set_loads([{ name: 'L', N: '100,5', M: '10' }], p);
  let before_run = await runs(p);
  await p.selectOption('#separator', '.');
  await settled(p, before_run);
  assert.equal(await p.getByLabel(labels.B, { exact: true }).inputValue(), '500.5');
  assert.equal((await shown(p)).list, native({ ...initial, B: '500.5' }).list);
  assert.equal(await p.getByLabel('Load 1 N (kN)', { exact: true }).inputValue(), '100.5');
  // The history was exchanged too: undoing the typed M gives the N as it reads now.
  before_run = await runs(p);
  await p.getByLabel('Load 1 N (kN)', { exact: true }).focus();
  await p.keyboard.press('Control+z');
  await settled(p, before_run);
  assert.equal(await p.getByLabel('Load 1 M (kN·m)', { exact: true }).inputValue(), '');
  assert.equal(await p.getByLabel('Load 1 N (kN)', { exact: true }).inputValue(), '100.5');
  await context.close();
});

test('exports: the list as csv and json as the tool writes them, the picture as --svg', async () => {
  const inputs = { ...initial, steps: '12' };
  await calculate(inputs);
  const args = Object.entries(inputs).map(([k, v]) => `--${k}=${v}`);
  assert.equal(await saved(page, '#export-csv'), run_cli([...args, '--format', 'csv']).stdout);
  assert.equal(await saved(page, '#export-json'), run_cli([...args, '--format', 'json']).stdout);
  assert.equal(await saved(page, '#export-svg'), native(inputs).svg);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#export-png')]);
  const png = readFileSync(await download.path());
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  assert.equal(png.readUInt32BE(16), 624);
  assert.equal(png.readUInt32BE(20), 523);
});

const five_loads = [
  { name: 'C1', N: '2434.8', M: '1084.936031' },
  { name: 'C2', N: '2191.32', M: '1200' },
  { name: '', N: '500', M: '300' },
  { name: 'T', N: '-100', M: '10' },
  { name: 'big', N: '8000', M: '5' },
];

test('loads: verdicts as the tool gives them, marks on the diagram, the governing load', async () => {
  await calculate(initial);
  const plain_svg = (await shown()).svg;
  await set_loads(five_loads);
  const want = run_cli(['--format', 'json', ...five_loads.map((l) => `--load=${l.N},${l.M}`)]);
  const tool = JSON.parse(want.stdout).loads;
  const column = (c) => page.locator(`#loads-table tbody td.${c}`).allTextContents();
  assert.deepEqual(await column('M_u'), tool.map((l) => l.M_u ?? ''));
  assert.deepEqual(await column('utilisation'), tool.map((l) => l.utilisation ?? ''));
  const ok = await page.locator('#loads-table tbody td.verdict').evaluateAll(
    (cells) => cells.map((c) => c.classList.contains('ok')));
  assert.deepEqual(ok, tool.map((l) => l.ok));
  const svg = (await shown()).svg;
  assert.notEqual(svg, plain_svg);
  assert.match(svg, /#008000/i);
  assert.match(await page.textContent('#loads-governing'), /^Governing load: \u2068big\u2069 \(exceeds N0/);
  assert.equal(await page.locator('#loads-table tbody tr.governing').count(), 1);
});

test('a name is shown as text, never as HTML', async () => {
  const hostile = '<img src=x onerror=alert(1)>';
  await set_loads([{ name: hostile, N: '100', M: '10' }]);
  assert.equal(await page.locator('#loads img, #diagram img, #failure img').count(), 0);
  assert.equal(await page.getByLabel('Load 1 Name', { exact: true }).inputValue(), hostile);
  assert.deepEqual(dialogs, []);
  await set_loads([]);
});

test('undo and redo every change to the loads', async () => {
  await set_loads([{ name: 'A', N: '100', M: '10' }]);
  const before_run = await runs(page);
  await page.getByLabel('Load 1 N (kN)', { exact: true }).focus();
  await page.keyboard.press('Control+z');
  await settled(page, before_run);
  assert.equal(await page.getByLabel('Load 1 M (kN·m)', { exact: true }).inputValue(), '');
  await page.getByLabel('Load 1 N (kN)', { exact: true }).focus();
  await page.keyboard.press('Control+y');
  await settled(page, before_run, 2);
  assert.equal(await page.getByLabel('Load 1 M (kN·m)', { exact: true }).inputValue(), '10');
  await set_loads([]);
});

test('loads pasted from a spreadsheet and imported from a CSV', async () => {
  await calculate(initial);
  let before_run = await runs(page);
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', 'Name\tN (kN)\tM (kN·m)\r\nP1\t1000\t500\r\nP2\t3000\t2000\r\n');
    document.getElementById('loads-table').dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await settled(page, before_run);
  assert.equal(await page.getByLabel('Load 2 Name', { exact: true }).inputValue(), 'P2');
  const csv = join(folder, 'loads.csv');
  writeFileSync(csv, 'name,N,M\nI1,1500,900\n');
  before_run = await runs(page);
  await page.setInputFiles('#load-import-file', csv);
  await settled(page, before_run);
  assert.equal(await page.getByLabel('Load 3 Name', { exact: true }).inputValue(), 'I1');
  assert.equal(await page.getByLabel('Load 3 M (kN·m)', { exact: true }).inputValue(), '900');
  await set_loads([]);
});

test('a worksheet saved by the page is the tool\'s, and the tool\'s opens in the page', async () => {
  const inputs = { ...initial, As: '3000', steps: '9' };
  await calculate(inputs);
  await set_loads(five_loads.slice(0, 2));
  const text = await saved(page, '#save-worksheet');
  const file = join(folder, 'page.pmmcurve');
  writeFileSync(file, text);
  const copy = join(folder, 'copy.pmmcurve');
  run_cli(['--worksheet', file, '--save-worksheet', copy]);
  assert.equal(text, readFileSync(copy, 'utf8'));

  const tools = join(folder, 'tool.pmmcurve');
  run_cli(['--B=450', '--steps=6', '--separator', ',', '--fcu=20,5', '--load=100;5', '--save-worksheet', tools]);
  const before_run = await runs(page);
  await page.setInputFiles('#open-worksheet-file', tools);
  await settled(page, before_run);
  assert.equal(await page.inputValue('#separator'), ',');
  assert.equal(await page.getByLabel(labels.fcu, { exact: true }).inputValue(), '20,5');
  // The list holds the points alone, as the window's; the tool writes the loads after them.
  const tool_list = run_cli(['--worksheet', tools]).stdout;
  assert.equal((await shown()).list, tool_list.slice(0, tool_list.indexOf('control points:')));
  assert.equal(await page.getByLabel('Load 1 N (kN)', { exact: true }).inputValue(), '100');
  const again = before_run + 1;
  await set_loads([]);
  await page.selectOption('#separator', '.');
  await settled(page, again);
  await calculate(initial);
});

test('the readout names the point under the pointer', async () => {
  await calculate(initial);
  const box = await page.locator('#diagram svg').boundingBox();
  // The first point (M0 on the force axis' foot) is drawn where the tool's SVG puts it.
  const svg = (await shown()).svg;
  const rect = svg.match(/<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="#ff0000"/);
  assert.ok(rect, 'a red marker in the SVG');
  const x = Number(rect[1]) + Number(rect[3]) / 2;
  const y = Number(rect[2]) + Number(rect[4]) / 2;
  await page.mouse.move(box.x + x, box.y + y);
  await until(page, () => !document.getElementById('readout').hidden);
  assert.match(await page.textContent('#readout'), /^Step \d+\nN = /);
  await page.mouse.move(box.x + 2, box.y + 2);
  await until(page, () => document.getElementById('readout').hidden);
});

test('the calculation sheet prints on A4 with the figures of the tool\'s PDF', async () => {
  await calculate(initial);
  await set_loads(five_loads);
  await page.evaluate(() => { window.print = () => { document.body.dataset.printed = 'yes'; }; });
  await page.click('#print-sheet');
  await until(page, () => document.body.dataset.printed === 'yes');
  await page.emulateMedia({ media: 'print' });
  const pdf = join(folder, 'page.pdf');
  await page.pdf({ path: pdf, format: 'A4', printBackground: true });
  await page.emulateMedia({ media: 'screen' });
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  const text = (file) => spawnSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }).stdout;
  const tool_pdf = join(folder, 'tool.pdf');
  run_cli([...five_loads.map((l) => `--load=${l.N},${l.M}`), '--report', tool_pdf]);
  const numbers = (t) => new Set(t.match(/-?\d\.\d{6}E[+-]\d{3}/g));
  const printed = numbers(text(pdf));
  const want = numbers(text(tool_pdf));
  assert.ok(want.size > 40, `${want.size} figures in the tool's sheet`);
  for (const n of want) assert.ok(printed.has(n), `${n} printed`);
  for (const words of ['Governing load', 'Overall', '1 exceeds M_u', 'not checked: tension'])
    assert.ok(text(pdf).includes(words), words);
  const info = spawnSync('pdfinfo', [pdf], { encoding: 'utf8' }).stdout;
  assert.match(info, /Page size:\s+595\.\d+ x 841\.\d+ pts \(A4\)|Page size:\s+595\.\d+ x 842\.\d+ pts \(A4\)/);
  assert.equal(await page.isVisible('#sheet'), false);
  await set_loads([]);
});

test('the keyboard alone: every control reached by Tab with a visible focus', async () => {
  await page.goto(page_url);
  await until(page, () => document.body.dataset.ready === 'true');
  const seen = [];
  for (let i = 0; i < 60; ++i) {
    await page.keyboard.press('Tab');
    const f = await page.evaluate(() => {
      const e = document.activeElement;
      const style = getComputedStyle(e);
      return { id: e.id || `${e.tagName}.${e.className}:${e.getAttribute('aria-label')}`, visible: style.outlineStyle !== 'none' && style.outlineWidth !== '0px' };
    });
    if (f.id.startsWith('BODY') || seen.some((s) => s.id === f.id)) break;
    seen.push(f);
  }
  const ids = seen.map((s) => s.id);
  for (const id of ['open-worksheet', 'save-worksheet', 'separator', 'B', 'steps', 'calculate', 'list', 'diagram', 'load-add'])
    assert.ok(ids.includes(id), `${id} in ${ids}`);
  for (const s of seen) assert.ok(s.visible, `focus of ${s.id} is visible`);
  // Type a section and calculate with Enter, without the mouse.
  await page.focus('#B');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('450');
  const before_run = await runs(page);
  await page.keyboard.press('Enter');
  await settled(page, before_run);
  assert.equal((await shown()).list, native({ ...initial, B: '450' }).list);
});

test('axe-core finds no violation, with and without results and loads', async () => {
  // axe's script is added outside the page's policy, which refuses it.
  const context = await browser.newContext({ bypassCSP: true });
  const p = await open(context);
  const check = async (what) => {
    await p.addScriptTag({ content: axe_source });
    const r = await p.evaluate(() => globalThis.axe.run(document, { resultTypes: ['violations'] }));
    assert.deepEqual(r.violations.map((v) => `${what}: ${v.id}: ${v.nodes.map((n) => `${n.target} ${n.failureSummary}`).join(' ')}`), []);
  };
  await check('start');
  await calculate(initial, { p });
  await set_loads(five_loads, p);
  await check('loads');
  await calculate({ ...initial, B: '0' }, { p });
  await check('failure');
  await context.close();
});

test('the page\'s policy refuses a request to another origin, and no request left', async () => {
  for (const url of requests)
    assert.ok(/^(file|data|blob):/.test(url) || url.startsWith('http://127.0.0.1:'), url);
  const outcome = await page.evaluate(async () => {
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
    let fetched = 'allowed';
    try { await fetch('https://example.invalid/x'); } catch { fetched = 'refused'; }
    const img = new Image();
    img.src = 'https://example.invalid/y.png';
    await new Promise((r) => setTimeout(r, 200));
    return { fetched, violations, cookie: document.cookie };
  });
  assert.equal(outcome.fetched, 'refused');
  assert.ok(outcome.violations.includes('connect-src'), outcome.violations.join());
  assert.ok(outcome.violations.includes('img-src'), outcome.violations.join());
  assert.equal(outcome.cookie, '');
});

test('from a static server: installs its service worker and works offline after', async () => {
  const server = await serve(site);
  const context = await browser.newContext();
  try {
    const url = `http://127.0.0.1:${server.address().port}/`;
    const p = await open(context, url);
    await until(p, async () => (await navigator.serviceWorker.ready).active !== null);
    await until(p, () => navigator.serviceWorker.controller !== null);
    await context.setOffline(true);
    await p.reload();
    await until(p, () => document.body.dataset.ready === 'true');
    const got = await calculate(initial, { p });
    assert.equal(got.list, native(initial).list);
  } finally {
    await context.close();
    server.close();
  }
});
