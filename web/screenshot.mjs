// docs/web.png: the page (build-web/site/ from file://) in Debian's chromium after the default
// calculation with two loads.
//
//   node --no-experimental-fetch web/screenshot.mjs [OUT]        (default docs/web.png)
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const out = resolve(process.argv[2] ?? join(root, 'docs/web.png'));
const browser = await chromium.launch({ executablePath: process.env.PMM_CHROMIUM ?? '/usr/bin/chromium' });
const page = await browser.newPage({ viewport: { width: 1320, height: 1000 }, locale: 'en-GB' });
const until = async (predicate, arg) => {
  while (!(await page.evaluate(predicate, arg))) await new Promise((r) => setTimeout(r, 50));
};
const runs = () => page.evaluate(() => Number(document.body.dataset.runs ?? 0));
await page.goto(pathToFileURL(join(root, 'build-web/site/index.html')).href);
await until(() => document.body.dataset.ready === 'true');
let n = await runs();
await page.click('#calculate');
await until((k) => Number(document.body.dataset.runs ?? 0) > k, n);
for (const [i, load] of [['C1', '2434.8', '1084.936031'], ['C2', '2191.32', '1200']].entries()) {
  n = await runs();
  await page.click('#load-add');
  await until((k) => Number(document.body.dataset.runs ?? 0) > k, n);
  for (const [field, text] of [['Name', load[0]], ['N (kN)', load[1]], ['M (kN·m)', load[2]]]) {
    n = await runs();
    await page.getByLabel(`Load ${i + 1} ${field}`, { exact: true }).fill(text);
    await page.getByLabel(`Load ${i + 1} ${field}`, { exact: true }).press('Tab');
    await until((k) => Number(document.body.dataset.runs ?? 0) > k, n);
  }
}
await page.focus('#calculate');
await page.screenshot({ path: out, fullPage: true });
await browser.close();
console.log(`screenshot: ${out}`);
