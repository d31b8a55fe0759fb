// The calculation sheet's content through the binding ("sheet": worksheet::make_sheet of the
// source pmmcurve-cli --report builds) against the PDF the native tool makes of the same
// worksheet: every figure and sentence the page lays out is in the PDF's text (pdftotext), in
// the same words.
//
//   node --no-experimental-fetch --test web/test/
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { cli, compute, root } from '../test-core.mjs';

const font = JSON.parse(readFileSync(join(root, 'web/canvas-font.json'), 'utf8'));
const folder = mkdtempSync(join(tmpdir(), 'pmm-web-sheet-'));
after(() => rmSync(folder, { recursive: true, force: true }));

const made = 1700000000;  // 2023-11-14 22:13:20 UTC, the tool's by SOURCE_DATE_EPOCH
const inputs = { B: '500', H: '600', as1: '35', As: '5024', fcu: '14.3', Fy: '300', steps: '30' };
// The default section with five loads: ok, exceeds M_u, unnamed, tension, exceeds N0.
const worksheet = JSON.stringify({
  format_version: 1, inputs, separator: '.',
  loads: [{ name: 'C1', N: '2434.8', M: '1084.936031' }, { name: 'C2', N: '2191.32', M: '1200' },
          { name: '', N: '500', M: '300' }, { name: 'T', N: '-100', M: '10' },
          { name: '<img src=x onerror=alert(1)>', N: '8000', M: '5' }],
  title_block: { project: 'Depot', member: 'C1' } });

function pdfText(text, name) {
  const file = join(folder, `${name}.pmmcurve`);
  const pdf = join(folder, `${name}.pdf`);
  writeFileSync(file, text);
  spawnSync(cli, ['--worksheet', file, '--report', pdf],
            { env: { ...process.env, SOURCE_DATE_EPOCH: String(made) } });
  assert.ok(existsSync(pdf), 'the tool made no PDF');
  const r = spawnSync('pdftotext', ['-layout', '-enc', 'UTF-8', pdf, '-'], { encoding: 'utf8' });
  assert.equal(r.status, 0, 'pdftotext');
  return r.stdout;
}

// Texts compared without their blanks and line breaks: the PDF wraps and spaces them as its
// layout does.
const bare = (s) => s.replace(/\s+/g, '');
// The PDF's text without the lines that end and head its pages (a paragraph runs on across
// them).
const body = (text, sheet) => text.split('\n').filter((line) => !bare(line).startsWith(bare(sheet.footer.text)) &&
                                                              bare(line) !== bare(sheet.page_header)).join('\n');

test('sheet: every figure and sentence of the content is in the tool\'s PDF', () => {
  const got = compute(worksheet, { sheet: true, sheet_made: made, sheet_svg: { font } });
  assert.equal(got.failure, null);
  const s = got.sheet;
  const text = pdfText(worksheet, 'five-loads');
  const lines = text.split('\n').map(bare);
  assert.ok(lines.some((l) => l.startsWith(bare(s.footer.text) + 'page1of')), 'the footer');
  assert.ok(lines.includes(bare(s.page_header)), 'the page header');
  const pdf = bare(body(text, s));
  const has = (what, t) => assert.ok(pdf.includes(bare(t)), `${what}: ${t}`);

  for (const t of s.title) has('title', `${t.label}`);
  assert.deepEqual(s.title.map((t) => t.text), ['Depot', 'C1', '', '', '', '2023-11-14']);
  assert.ok(s.summary.length >= 5);
  for (const l of s.summary) has('summary', l.text);
  // The governing load lies beyond N0, so the worst load within N0 follows it.
  assert.deepEqual(s.summary.map((l) => [l.weight, l.tone]).slice(0, 6),
                   [['heading', 'plain'], ['body', 'plain'], ['bold', 'plain'], ['body', 'plain'],
                    ['body', 'plain'], ['heading', 'not_ok']]);
  assert.ok(s.summary[3].text.startsWith('Worst load within N0: 2 (C2)'), s.summary[3].text);
  for (const i of s.inputs) has('input', `${i.name}${i.text}${i.read}${i.unit}`);
  has('separator', `Decimal separator${s.separator_text}`);
  assert.equal(s.results.length, 8);
  for (const r of s.results) has('result', `${r.name}${r.value}`);
  for (const p of s.method) has('method', p);
  has('formulas note', s.formulas_note);
  assert.ok(s.formula_texts.length >= 10);
  for (const f of s.formula_texts) has('formula', f);
  assert.equal(s.no_loads, false);
  assert.equal(s.load_rows.length, 5);
  for (const r of s.load_rows) {
    // The row's texts and figures after its name (which the PDF may wrap).
    has(`load ${r.number}`, `${r.N}${r.M}${r.M_u || '-'}${r.utilisation || '-'}${r.verdict}`);
    has(`load ${r.number} name`, r.name);
  }
  assert.deepEqual(s.load_rows.map((r) => r.governing), [false, false, false, false, true]);
  has('governing', s.governing.text);
  has('overall', s.overall);
  has('points note', s.points_note);
  assert.equal(s.points.length, 31);
  for (const p of s.points) has(`step ${p.step}`, `${p.step}${p.N}${p.M}${p.mark}`);
  has('diagram notes', s.diagram_notes);
});

test('sheet: its headings, column labels and key are in the tool\'s PDF', () => {
  const s = compute(worksheet, { sheet: true, sheet_made: made, sheet_svg: { font } }).sheet;
  const text = pdfText(worksheet, 'five-loads-labels');
  const lines = text.split('\n').map(bare);
  const pdf = bare(body(text, s));
  const has = (what, t) => assert.ok(pdf.includes(bare(t)), `${what}: ${t}`);
  const L = s.labels;
  for (const k of ['title', 'kind', 'inputs', 'separator', 'results', 'method', 'diagram',
                   'formulas', 'loads', 'points']) has(`label ${k}`, L[k]);
  assert.equal(L.load_columns.length, 7);
  has('load columns', L.load_columns.join(''));
  assert.equal(L.point_columns.length, 3);
  has('point columns', L.point_columns.join(''));
  assert.equal(L.key.length, 5);
  has('key', L.key.join(''));
  const page_one = bare(L.page_of).split('%2')[0].replace('%1', '1');
  assert.ok(lines.some((l) => l.includes(page_one)), `the pages' count: ${L.page_of}`);
});

test('sheet: the diagram and the sketch as SVG, sized in CSS pixels', () => {
  const s = compute(worksheet, { sheet: true, sheet_made: made, sheet_svg: { font } }).sheet;
  assert.match(s.diagram, /^<\?xml [^\n]*\n<svg [^>]*width="480" height="333.333" viewBox="0 0 720 500"/);
  assert.match(s.sketch, /^<\?xml [^\n]*\n<svg [^>]*width="193.333" height="333.333" viewBox="0 0 290 500"/);
  // Its words are the PDF's: the axes' titles and numbers, the control points' names.
  const pdf = bare(pdfText(worksheet, 'five-loads-drawn'));
  const words = (svg) => [...svg.matchAll(/<text [^>]*>([^<]*)<\/text>/g)].map((m) => m[1]
    .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&'));
  for (const w of ['Axial force N (kN)', 'Moment M (kN·m)', '8000', 'N0', 'M0']) {
    assert.ok(words(s.diagram).includes(w), `the diagram writes ${w}`);
  }
  for (const w of [...words(s.diagram), ...words(s.sketch)]) {
    assert.ok(pdf.includes(bare(w)), `the PDF writes ${w} too`);
  }
});

test('sheet: none for a section that did not draw its diagram; a decimal comma', () => {
  assert.equal(compute(JSON.stringify({ format_version: 1, inputs: { ...inputs, B: '0' } }),
                       { sheet: true }).sheet, null);
  assert.equal('sheet' in compute(worksheet, {}), false);
  const comma = JSON.stringify({ format_version: 1, separator: ',',
                                 inputs: { ...inputs, fcu: '14,3', steps: '4' } });
  const s = compute(comma, { sheet: true, sheet_made: made, sheet_svg: { font } }).sheet;
  const pdf = bare(body(pdfText(comma, 'comma'), s));
  assert.equal(s.separator, ',');
  assert.equal(s.no_loads, true);
  for (const r of s.results) assert.ok(pdf.includes(bare(`${r.name}${r.value}`)), r.name);
  for (const p of s.points) assert.ok(pdf.includes(bare(`${p.step}${p.N}${p.M}${p.mark}`)), p.step);
  for (const f of s.formula_texts) assert.ok(pdf.includes(bare(f)), f);
});
