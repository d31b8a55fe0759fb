// The WebAssembly core against the native pmmcurve-cli for random sections over wide ranges
// (scripts/random_sections.cpp: failing sections, odd texts and a design load or none among
// them): csv and json byte for byte, with standard error and the exit status, each section as
// a worksheet file given to the tool with --worksheet.
//
//   PMM_WEB_SECTIONS=2000 node --no-experimental-fetch --test web/test/    (default 200)
//
// PMM_WEB_CORE and PMM_CLI name the core and the native program (web/test-core.mjs).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { cli, compute, root } from '../test-core.mjs';

const count = Number(process.env.PMM_WEB_SECTIONS ?? 200);

const folder = mkdtempSync(join(tmpdir(), 'pmm-web-random-'));
after(() => rmSync(folder, { recursive: true, force: true }));

test(`${count} random sections, csv and json`, () => {
  assert.ok(existsSync(cli), `${cli} is not built`);
  const generator = join(folder, 'random_sections');
  execFileSync('g++', ['-O2', '-std=c++20', '-o', generator,
                       join(root, 'scripts/random_sections.cpp')]);
  const rows = execFileSync(generator, ['0', String(count)], { encoding: 'utf8' })
                 .split('\n').slice(1).filter((r) => r !== '');
  assert.equal(rows.length, count);
  let failing = 0;
  let loaded = 0;
  for (const row of rows) {
    const [name, B, H, as1, As, fcu, Fy, steps, N, M] = row.split(',');
    const loads = N === '' && M === '' ? [] : [{ name: '', N, M }];
    const text = JSON.stringify({ format_version: 1, inputs: { B, H, as1, As, fcu, Fy, steps },
                                  separator: '.', loads });
    const file = join(folder, `${name}.pmmcurve`);
    writeFileSync(file, text);
    for (const format of ['csv', 'json']) {
      const want = spawnSync(cli, ['--worksheet', file, '--format', format],
                             { encoding: 'utf8', maxBuffer: 1 << 30 });
      const got = compute(text, { format });
      const where = `${row} (${format})`;
      assert.equal(got.output, want.stdout, where);
      assert.equal(got.stderr, want.stderr, where);
      assert.equal(got.status, want.status, where);
      if (format === 'csv') {
        failing += got.status === 1;
        loaded += loads.length;
      }
    }
  }
  // The table is to hold failing sections and loads, or it tests less than it says.
  assert.ok(failing > 0 && loaded > 0, `${failing} failing, ${loaded} with a load`);
});
