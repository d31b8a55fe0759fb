// The worksheet's file through the binding: "file_text" is what `pmmcurve-cli --worksheet F
// --save-worksheet G` writes, byte for byte, and "worksheet" echoes the file as read so that the
// page, filling its boxes from it and saving them, writes the same file again.
//
//   node --no-experimental-fetch --test web/test/
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { cli, compute } from '../test-core.mjs';

const folder = mkdtempSync(join(tmpdir(), 'pmm-web-ws-'));
after(() => rmSync(folder, { recursive: true, force: true }));

const inputs = { B: '500', H: '600', as1: '35', As: '5024', fcu: '14.3', Fy: '300', steps: '4' };
// Files as a user or another program may have written them: keys in another order, left out,
// unknown; a decimal comma; names and texts the page must never take for markup; blanks kept.
const files = [
  ['the least a file holds', JSON.stringify({ format_version: 1, inputs })],
  ['keys in another order, unknown keys', JSON.stringify({
    loads: [{ M: '1084.936031', N: '2434.8', unit: 'kN', name: 'C1' }],
    colour: 'red', inputs: { ...inputs, steps: ' 30 ' }, format_version: 1,
    title_block: { member: 'C1 (grid B/4)', project: 'Depot', client: 'x' } })],
  ['decimal comma, odd names', JSON.stringify({
    format_version: 1, inputs: { ...inputs, fcu: '14,3' }, separator: ',',
    loads: [{ name: '<img src=x onerror=alert(1)>', N: '2434,8', M: '1084,936031' },
            { name: '=HYPERLINK(1)', N: 'x', M: '' }, { N: '', M: '' },
            { name: 'ü \u{1F600} "q" \\ \t', N: '1e400', M: '-5' }],
    title_block: { project: 'P', member: 'M', calculated_by: 'A', checked_by: 'B',
                   revision: 'C', date: '2026-12-18' } })],
  ['inputs that do not read', JSON.stringify({
    format_version: 1, inputs: { ...inputs, B: 'abc', steps: '' } }, null, 4) + '\r\n'],
  ['a byte-order mark', '\ufeff' + JSON.stringify({ format_version: 1, inputs })],
];

function saved(name, text) {
  const file = join(folder, `${name}.pmmcurve`);
  const copy = join(folder, `${name}-saved.pmmcurve`);
  writeFileSync(file, text);
  spawnSync(cli, ['--worksheet', file, '--save-worksheet', copy], { encoding: 'utf8' });
  assert.ok(existsSync(copy), `the tool saved no copy of ${name}`);
  return readFileSync(copy, 'utf8');
}

// The file the page writes from the boxes it filled from "worksheet".
function fileOf(echo) {
  return JSON.stringify({ format_version: 1, inputs: echo.inputs, separator: echo.separator,
                          loads: echo.loads, title_block: echo.title });
}

files.forEach(([name, text], index) => {
  test(`file_text: ${name}`, () => {
    const got = compute(text, { file_text: true });
    assert.equal(got.error, null);
    assert.equal(got.file_text, saved(`f${index}`, text));
  });
  test(`worksheet round trip: ${name}`, () => {
    const first = compute(text, { file_text: true, worksheet: true });
    const again = compute(fileOf(first.worksheet), { file_text: true, worksheet: true });
    assert.deepEqual(again.worksheet, first.worksheet);
    assert.equal(again.file_text, first.file_text);
    assert.deepEqual(again.unknown_keys, []);
  });
});

test('worksheet: the texts as read, the title block by its keys', () => {
  const got = compute(files[2][1], { worksheet: true });
  assert.deepEqual(got.worksheet, {
    inputs: { ...inputs, fcu: '14,3' }, separator: ',',
    loads: [{ name: '<img src=x onerror=alert(1)>', N: '2434,8', M: '1084,936031' },
            { name: '=HYPERLINK(1)', N: 'x', M: '' }, { name: '', N: '', M: '' },
            { name: 'ü \u{1F600} "q" \\ \t', N: '1e400', M: '-5' }],
    title: { project: 'P', member: 'M', calculated_by: 'A', checked_by: 'B', revision: 'C',
             date: '2026-12-18' } });
  // Left out unless asked for, and nothing of it for a file that does not read.
  assert.equal('worksheet' in compute(files[0][1], {}), false);
  assert.equal('file_text' in compute(files[0][1], {}), false);
  const unread = compute('{"format_version": 1, "inputs": {"B": 5}}', { worksheet: true, file_text: true });
  assert.equal(unread.error, 'inputs.B is a number; it must be a string');
  assert.equal('worksheet' in unread, false);
});
