// The page (build-web/site/, from file://) in Debian's chromium through playwright-core: the
// inputs typed by their labels, Calculation pressed (the button, or Enter), the list, the
// ratio, the failure and the diagram's SVG compared with the native pmmcurve-cli's.
//
//   (cd web && npm ci) && node --no-experimental-fetch --test web/page-test/
//
// PMM_CHROMIUM names the browser (default /usr/bin/chromium), PMM_CLI the native program.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const cli = resolve(root, process.env.PMM_CLI ?? 'build/cli/pmmcurve-cli');
const page_url = pathToFileURL(join(root, 'build-web/site/index.html')).href;
const folder = mkdtempSync(join(tmpdir(), 'pmm-page-'));

let browser;
let page;
const requests = [];
before(async () => {
  browser = await chromium.launch({ executablePath: process.env.PMM_CHROMIUM ?? '/usr/bin/chromium' });
  page = await browser.newPage();
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(page_url);
  await page.waitForSelector('body[data-ready="true"]');
});
after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
});

const labels = { B: 'Section B(mm)', H: 'Section H(mm)', as1: 'Cover as1(mm)',
                 As: 'Rebar Area As(mm2)', fcu: 'Concrete fcu(MPa)', Fy: 'Steel Grade Fy(MPa)',
                 steps: 'Axial Force Step' };

function native(inputs) {
  const svg = join(folder, 'd.svg');
  rmSync(svg, { force: true });
  const args = Object.entries(inputs).map(([k, v]) => `--${k}=${v}`);
  const r = spawnSync(cli, [...args, '--svg', svg], { encoding: 'utf8' });
  let drawn = null;
  try { drawn = readFileSync(svg, 'utf8'); } catch { /* not drawn */ }
  return { list: r.stdout, stderr: r.stderr, svg: drawn };
}

async function shown() {
  return page.evaluate(() => ({
    list: document.getElementById('list').value,
    ratio: document.getElementById('ratio').value,
    failure: document.getElementById('failure').textContent,
    svg: document.getElementById('diagram').pmmSvg ?? null,
  }));
}

async function calculate(inputs, { enter = false } = {}) {
  for (const [name, label] of Object.entries(labels)) {
    await page.getByLabel(label, { exact: true }).fill(inputs[name]);
  }
  if (enter) await page.getByLabel(labels.steps, { exact: true }).press('Enter');
  else await page.getByRole('button', { name: 'Calculation' }).click();
  return shown();
}

const initial = { B: '500', H: '600', as1: '35', As: '5024', fcu: '14.3', Fy: '300', steps: '30' };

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

test('no request leaves the page\'s folder', () => {
  for (const url of requests) assert.ok(url.startsWith('file://') || url.startsWith('data:'), url);
});
