// The web build's std::to_chars of a double (web/compat/to_chars.h, the calculation sheet's
// numbers) against the system's C++ library: web/probe/to_chars_probe.cpp built both ways
// (scripts/web-test.sh) writes every form the program uses for the same values, and the two
// outputs must be the same bytes.
//
// PMM_PROBE_NATIVE and PMM_PROBE_WEB name the two builds (default build-web/to_chars_probe_native
// and build-web/to_chars_probe.js); PMM_PROBE_COUNT the random values (default 5000).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const native = resolve(root, process.env.PMM_PROBE_NATIVE ?? 'build-web/to_chars_probe_native');
const web = resolve(root, process.env.PMM_PROBE_WEB ?? 'build-web/to_chars_probe.js');
const count = process.env.PMM_PROBE_COUNT ?? '5000';

test('to_chars of a double: the web build writes what the system\'s library writes', () => {
  const options = { encoding: 'utf8', maxBuffer: 1 << 30 };
  const want = spawnSync(native, [count], options);
  const got = spawnSync(process.execPath, ['--no-experimental-fetch', web, count], options);
  assert.equal(want.status, 0, want.stderr);
  assert.equal(got.status, 0, got.stderr);
  const a = want.stdout.split('\n');
  const b = got.stdout.split('\n');
  assert.ok(a.length > 100000, `${a.length} lines`);
  const first = a.findIndex((line, i) => line !== b[i]);
  assert.equal(first, -1, `line ${first + 1}: ${a[first]?.slice(0, 200)} / ${b[first]?.slice(0, 200)}`);
  assert.equal(a.length, b.length);
});
