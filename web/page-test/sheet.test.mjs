// The page's printed calculation sheet against the tool's PDF of the same section and load: its
// headings, column labels and the diagram's key are the PDF's words (pdftotext of pmmcurve-cli
// --report), in the PDF's order.
//
//   (cd web && npm ci) && node --no-experimental-fetch --test web/page-test/
//
// PMM_CHROMIUM names the browser (default /usr/bin/chromium), PMM_CLI the native program.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const cli = resolve(root, process.env.PMM_CLI ?? 'build/cli/pmmcurve-cli');
const page_url = pathToFileURL(join(root, 'build-web/site/index.html')).href;
const folder = mkdtempSync(join(tmpdir(), 'pmm-page-sheet-'));

let browser;
let page;

// Polled from here: the page's policy refuses the evaluated strings of playwright's waiting.
async function until(predicate, arg, timeout = 60000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await page.evaluate(predicate, arg)) return;
    if (Date.now() > end) throw new Error(`timed out: ${predicate}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
const runs = () => page.evaluate(() => Number(document.body.dataset.runs ?? 0));
async function settled(before_run) {
  await until((n) => Number(document.body.dataset.runs ?? 0) > n, before_run);
}

before(async () => {
  browser = await chromium.launch({ executablePath: process.env.PMM_CHROMIUM ?? '/usr/bin/chromium' });
  page = await (await browser.newContext({ locale: 'en-GB' })).newPage();
  await page.goto(page_url);
  await until(() => document.body.dataset.ready === 'true');
});
after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
});

// Texts compared without their blanks: the PDF spaces its columns as its layout does.
const bare = (s) => s.replace(/\s+/g, '');

test('the printed sheet\'s headings, column labels and key are the PDF\'s words', async () => {
  // The default section with one load, as the page and as the tool.
  let before_run = await runs();
  await page.getByRole('button', { name: 'Calculation', exact: true }).click();
  await settled(before_run);
  before_run = await runs();
  await page.click('#load-add');
  await settled(before_run);
  for (const [label, value] of [['N (kN)', '2434.8'], ['M (kN·m)', '1000']]) {
    before_run = await runs();
    await page.getByLabel(`Load 1 ${label}`, { exact: true }).fill(value);
    await page.getByLabel(`Load 1 ${label}`, { exact: true }).press('Tab');
    await settled(before_run);
  }
  await page.evaluate(() => { window.print = () => { document.body.dataset.printed = 'yes'; }; });
  await page.click('#print-sheet');
  await until(() => document.body.dataset.printed === 'yes');
  const printed = await page.evaluate(() => {
    const sheet = document.getElementById('sheet');
    const texts = (selector) => [...sheet.querySelectorAll(selector)].map((e) => e.textContent.trim());
    const columns = [...sheet.querySelectorAll('thead tr')]
      .map((tr) => [...tr.querySelectorAll('th')].map((th) => th.textContent).filter((t) => t !== ''));
    return { headings: texts('h1, .sheet-kind, h2:not(.summary-heading), .inputs-table tr:last-child td:first-child'),
             columns, key: texts('.sheet-key span') };
  });
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));

  const pdf = join(folder, 'tool.pdf');
  spawnSync(cli, ['--load=2434.8,1000', '--report', pdf]);
  assert.ok(existsSync(pdf), 'the tool made no PDF');
  const r = spawnSync('pdftotext', ['-layout', '-enc', 'UTF-8', pdf, '-'], { encoding: 'utf8' });
  assert.equal(r.status, 0, 'pdftotext');
  const text = bare(r.stdout);

  assert.deepEqual(printed.headings, [
    'P-M interaction curve of a rectangular reinforced-concrete section', 'Calculation sheet',
    'Inputs, as typed', 'Decimal separator', 'Results', 'Interaction diagram and section',
    'Method, assumptions and limits', 'Formulas with the values substituted', 'Design loads',
    'Points of the curve']);
  // In the PDF's text, each after the one before it (the separator's label ends the inputs'
  // column, below the results' heading beside it).
  let at = 0;
  for (const h of printed.headings.filter((t) => t !== 'Decimal separator')) {
    const found = text.indexOf(bare(h), at);
    assert.ok(found >= 0, `heading in the PDF, in order: ${h}`);
    at = found + 1;
  }
  for (const h of printed.headings) assert.ok(text.includes(bare(h)), `heading: ${h}`);
  // The column labels: the loads' and the points' rows of labels, each as one line of the PDF.
  assert.deepEqual(printed.columns, [
    ['#', 'Load', 'N (kN)', 'M (kN·m)', 'M_u (kN·m)', 'M / M_u', 'Verdict'],
    ['step', 'N (kN)', 'M (kN·m)']]);
  for (const row of printed.columns) assert.ok(text.includes(bare(row.join(''))), `columns: ${row}`);
  assert.deepEqual(printed.key, ['M_u(N)', 'a step\'s point', 'a control point', 'a design load, ok',
                                 'a design load, not ok']);
  assert.ok(text.includes(bare(printed.key.join(''))), `key: ${printed.key}`);
});
