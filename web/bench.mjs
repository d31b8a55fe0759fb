// The page's speed and size beside the native window's, in one run:
//   size      every file of build-web/site/ gzipped (level 9), the whole download
//   first     navigation to the first calculation shown (the default section, Calculation
//             pressed as soon as the page is ready), headless chromium from file://
//   1e6       10^6 steps computed, listed and drawn in the page (Calculation to shown)
//   core      the same through the binding alone under node
//   import    Import CSV... of 10^5 loads in the page (the file chosen to the loads checked
//             against the default section and shown)
//   open      Open Worksheet... of a worksheet of 10^5 loads (4.4 MB) in the page (the file
//             chosen to its section calculated and its loads checked and shown)
//   handler   the native window's click at 10^6 steps (build/bench/pmm_bench handler/1000000)
// Each timing: the least and the median of RUNS runs (default 5).
//
//   node --no-experimental-fetch web/bench.mjs [RUNS]
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const site = join(root, 'build-web/site');
const runs = Number(process.argv[2] ?? 5);
const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return `least ${s[0].toFixed(0)} ms, median ${s[Math.floor(s.length / 2)].toFixed(0)} ms`;
};

let bytes = 0;
let gzipped = 0;
for (const f of readdirSync(site)) {
  const data = readFileSync(join(site, f));
  bytes += data.length;
  gzipped += gzipSync(data, { level: 9 }).length;
}
console.log(`load average at the start: ${loadavg().map((x) => x.toFixed(1)).join(' ')}`);
console.log(`size: ${bytes} bytes, ${gzipped} gzipped (${(gzipped / 1024).toFixed(0)} kB)`);

const browser = await chromium.launch({ executablePath: process.env.PMM_CHROMIUM ?? '/usr/bin/chromium' });
const url = pathToFileURL(join(site, 'index.html')).href;
const first = [];
const million = [];
const imported = [];
const opened = [];
const many = Array.from({ length: 100000 }, (_, i) => ({ name: `L${i + 1}`, N: String(100 + (i % 5000)), M: String(i % 700) }));
const csv = Buffer.from('name,N,M\n' + many.map((l) => `${l.name},${l.N},${l.M}`).join('\n') + '\n');
const sheet = Buffer.from(JSON.stringify({ format_version: 1, inputs: { B: '500', H: '600', as1: '35',
  As: '5024', fcu: '14.3', Fy: '300', steps: '30' }, separator: '.', loads: many }, null, 2));
for (let i = 0; i < runs; ++i) {
  const page = await browser.newPage();
  const until = async (predicate, arg) => {
    while (!(await page.evaluate(predicate, arg))) await new Promise((r) => setTimeout(r, 5));
  };
  const t0 = performance.now();
  await page.goto(url);
  await until(() => document.body.dataset.ready === 'true');
  await page.click('#calculate');
  await until(() => document.body.dataset.runs === '1');
  first.push(performance.now() - t0);
  await page.fill('#steps', '1000000');
  const t1 = performance.now();
  await page.click('#calculate');
  await until(() => document.body.dataset.runs === '2');
  million.push(performance.now() - t1);
  await page.fill('#steps', '30');
  await page.click('#calculate');
  await until(() => document.body.dataset.runs === '3');
  const checked = (n) => until((k) => document.body.dataset.runs === k &&
    /^(All 100000 loads ok|\d+ of 100000 loads not ok)\.$/.test(document.getElementById('loads-overall').textContent), n);
  const t2 = performance.now();
  await page.setInputFiles('#load-import-file', { name: 'many.csv', mimeType: 'text/csv', buffer: csv });
  await checked('4');
  imported.push(performance.now() - t2);
  const t3 = performance.now();
  await page.setInputFiles('#open-worksheet-file', { name: 'many.pmmcurve', mimeType: 'application/json', buffer: sheet });
  await checked('5');
  opened.push(performance.now() - t3);
  await page.close();
}
await browser.close();
console.log(`first calculation shown after navigation: ${stats(first)}`);
console.log(`10^6 steps in the page (computed, listed, drawn): ${stats(million)}`);
console.log(`import of 10^5 loads in the page (read, checked, shown): ${stats(imported)}`);
console.log(`worksheet of 10^5 loads (${sheet.length} bytes) opened in the page: ${stats(opened)}`);

const core = await createRequire(import.meta.url)(join(root, 'build-web/pmmcurve_core.js'))();
// A text in the module's memory, as the binding takes it: [address, length].
const put = (text) => {
  const n = core.lengthBytesUTF8(text) + 1;
  const p = core._malloc(n);
  core.stringToUTF8(text, p, n);
  return [p, n - 1];
};
const file = put(JSON.stringify({ format_version: 1, inputs: { B: '500', H: '600', as1: '35',
  As: '5024', fcu: '14.3', Fy: '300', steps: '1000000' }, separator: '.', loads: [] }));
const font = JSON.parse(readFileSync(join(root, 'web/canvas-font.json'), 'utf8'));
const options = put(JSON.stringify({ format: 'list', svg: { width: 624, height: 523, font } }));
const times = [];
for (let i = 0; i < runs; ++i) {
  const t = performance.now();
  core._pmm_free(core._pmm_compute(...file, ...options));
  times.push(performance.now() - t);
}
console.log(`10^6 steps through the binding under node: ${stats(times)}`);

const bench = join(root, 'build/bench/pmm_bench');
const r = spawnSync(bench, ['--benchmark_filter=^handler/1000000/', '--benchmark_format=json',
                            `--benchmark_repetitions=${runs}`],
                    { encoding: 'utf8', maxBuffer: 1 << 26,
                      env: { QT_QPA_PLATFORM: 'offscreen', XDG_RUNTIME_DIR: '/tmp', ...process.env } });
if (r.status === 0) {
  // The program writes a line of its own before the JSON.
  const json = JSON.parse(r.stdout.slice(r.stdout.indexOf('{')));
  const rows = json.benchmarks.filter((b) => b.run_type === 'iteration');
  const ms = rows.map((b) => b.real_time * ({ ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 })[b.time_unit]);
  console.log(`native window, handler/1000000: ${stats(ms)}`);
} else {
  console.log(`native window: ${bench} did not run (${r.stderr.trim().split('\n').pop()})`);
}
