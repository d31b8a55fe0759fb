// The WebAssembly core (build-web/pmmcurve_core.js) against the native pmmcurve-cli: for each
// section of the table, written as a worksheet file, the binding's output, standard error, exit
// status and SVG equal byte for byte what `pmmcurve-cli --worksheet FILE` writes.
//
//   node --no-experimental-fetch --test web/test/
//
// PMM_WEB_CORE and PMM_CLI name the core and the native program (web/test-core.mjs).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { cli, compute, root } from '../test-core.mjs';

const font = JSON.parse(readFileSync(join(root, 'web/canvas-font.json'), 'utf8'));

const folder = mkdtempSync(join(tmpdir(), 'pmm-web-'));
after(() => rmSync(folder, { recursive: true, force: true }));

const initial = { B: '500', H: '600', as1: '35', As: '5024', fcu: '14.3', Fy: '300', steps: '30' };
function sheet(inputs = {}, loads = [], separator = '.') {
  const texts = { ...initial };
  if (separator === ',') {
    for (const k of Object.keys(texts)) texts[k] = texts[k].replace('.', ',');
  }
  return JSON.stringify({ format_version: 1, inputs: { ...texts, ...inputs }, separator, loads });
}
const load = (N, M, name = '') => ({ name, N, M });

// name, worksheet file text, whether the SVG is compared too.
const sections = [
  ['default', sheet(), true],
  ['few steps', sheet({ steps: '4' }), true],
  ['decimal comma', sheet({ H: '612,5', steps: '5' }, [], ','), true],
  ['decimal comma, B', sheet({ B: '450,5', fcu: '14,3', steps: '5' }, [], ','), false],
  ['EConvertError fcu', sheet({ fcu: 'abc', steps: '5' }), false],
  ['EConvertError steps', sheet({ steps: 'q' }), false],
  ['EZeroDivide', sheet({ B: '0', steps: '5' }), false],
  ['EInvalidOp', sheet({ steps: '0' }), false],
  ['EOverflow', sheet({ H: '1E400' }), false],
  ['ERangeError', sheet({ steps: '-2' }), false],
  ['failure after steps', sheet({ B: '1', H: '5', as1: '1', As: '1', fcu: '1', Fy: '-1', steps: '10' }), true],
  ['drawing failure', sheet({ fcu: '1', B: '1', H: '2', as1: '0.5', As: '1', Fy: '-1', steps: '4' }), true],
  ['negative moments', sheet({ Fy: '-300', steps: '6' }), true],
  ['negative force labels', sheet({ fcu: '-14.3', steps: '6' }), true],
  ['loads', sheet({ steps: '6' }, [load('2434.8', '1084.936031'), load('2191.32', '-1200', 'C2'),
                                   load('x', '1'), load('1', 'x'), load('-5', '1', '=HYPERLINK(1)'),
                                   load('9000', '1', '<img src=x onerror=alert(1)>'),
                                   load('1E400', '1')]), true],
  ['loads, decimal comma', sheet({ steps: '4' }, [load('2434,8', '1084,936031')], ','), true],
  ['loads, failing section', sheet({ B: '0' }, [load('1', '1'), load('2434.8', '1084.936031')]), false],
  ['loads, section not read', sheet({ steps: 'q' }, [load('2434.8', '1084.936031')]), false],
  ['warnings', sheet({ B: '300', As: '9000', Fy: '500', steps: '2' }, [load('1', '1')]), true],
];
const sizes = [[624, 523], [320, 240]];

function native(file, format, svgFile, size) {
  const args = ['--worksheet', file, '--format', format];
  if (svgFile) args.push('--svg', svgFile, '--size', `${size[0]}x${size[1]}`);
  const r = spawnSync(cli, args, { encoding: 'utf8' });
  return { output: r.stdout, stderr: r.stderr, status: r.status,
           svg: svgFile && existsSync(svgFile) ? readFileSync(svgFile, 'utf8') : null };
}

test('the native program is there', () => assert.ok(existsSync(cli), `${cli} is not built`));

sections.forEach(([name, text, drawn], index) => {
  const file = join(folder, `s${index}.pmmcurve`);
  writeFileSync(file, text);
  for (const format of ['list', 'csv', 'json']) {
    test(`${name}, ${format}`, () => {
      const want = native(file, format);
      const got = compute(text, { format });
      assert.equal(got.error, null);
      assert.equal(got.output, want.output);
      assert.equal(got.stderr, want.stderr);
      assert.equal(got.status, want.status);
    });
  }
  if (!drawn) return;
  for (const size of sizes) {
    test(`${name}, SVG ${size[0]}x${size[1]}`, () => {
      const svgFile = join(folder, `s${index}-${size[0]}.svg`);
      const want = native(file, 'list', svgFile, size);
      const got = compute(text, { format: 'list', svg: { width: size[0], height: size[1], font } });
      assert.equal(got.output, want.output);
      assert.equal(got.stderr, want.stderr);
      assert.equal(got.status, want.status);
      assert.equal(got.svg, want.svg);
    });
  }
});

// What the binding adds to the tool's output: the values the page shows.
test('the values beside the output', () => {
  const ok = compute(sheet({}, [load('2434.8', '1084.936031'), load('2191.32', '1200', 'C2')]), {});
  assert.equal(ok.rebar_ratio, '3.349');
  assert.equal(ok.failure, null);
  assert.deepEqual(ok.loads, [{ name: '1', verdict: 'ok', ok: true },
                              { name: 'C2', verdict: 'exceeds M_u', ok: false }]);
  const failed = compute(sheet({ fcu: 'abc' }), {});
  assert.deepEqual(failed.failure, { class: 'EConvertError', message: "'abc' is not a valid floating point value.",
                                     field: 'fcu' });
  const unread = compute('{"format_version": 1}', {});
  assert.equal(unread.error, 'inputs is missing');
});
