// What the page shows of the loads and of its diagram besides the tool's output: the loads'
// marks on the SVG, the readout of the point under the pointer, the Check Loads table's texts,
// the diagram's description, and the loads read from a paste or a CSV file, each by the
// window's rules (the literals below are the window's tests' where they have one) or checked
// against the native pmmcurve-cli.
//
//   node --no-experimental-fetch --test web/test/
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { call, cli, compute, root } from '../test-core.mjs';

const font = JSON.parse(readFileSync(join(root, 'web/canvas-font.json'), 'utf8'));
const folder = mkdtempSync(join(tmpdir(), 'pmm-web-loads-'));
after(() => rmSync(folder, { recursive: true, force: true }));

const initial = { B: '500', H: '600', as1: '35', As: '5024', fcu: '14.3', Fy: '300', steps: '30' };
function sheet(inputs = {}, loads = [], separator = '.') {
  return JSON.stringify({ format_version: 1, inputs: { ...initial, ...inputs }, separator, loads });
}
const load = (N, M, name = '') => ({ name, N, M });
const svg = (width = 624, height = 523) => ({ width, height, font });

function nativeSvg(text, name, size = [624, 523]) {
  const file = join(folder, `${name}.pmmcurve`);
  const out = join(folder, `${name}.svg`);
  writeFileSync(file, text);
  spawnSync(cli, ['--worksheet', file, '--svg', out, '--size', `${size[0]}x${size[1]}`]);
  assert.ok(existsSync(out), `the tool drew no ${out}`);
  return readFileSync(out, 'utf8');
}

// The paths of one colour in an SVG, each as its list of points [x, y] (pixel centres).
function paths(document, colour) {
  const found = [];
  for (const m of document.matchAll(/<path d="([^"]*)" fill="none" stroke="([^"]*)"\/>/g)) {
    if (m[2] !== colour) continue;
    found.push(m[1].split(/(?=[ML])/).map((p) => p.slice(1).split(' ').map((v) => Number(v) - 0.5)));
  }
  return found;
}
const green = '#008000', magenta = '#a000a0';

// The centres of the curve's markers (its red squares) in an SVG.
function markerCentres(document) {
  return [...document.matchAll(/<rect x="(\d+)" y="(\d+)" width="(\d+)" height="\3" fill="#ff0000"\/>/g)]
    .map((m) => [Number(m[1]) + (Number(m[3]) >> 1), Number(m[2]) + (Number(m[3]) >> 1)]);
}

// --- marks ---

test('marks: without loads the SVG is the tool\'s', () => {
  const text = sheet({ steps: '6' });
  const want = nativeSvg(text, 'no-loads');
  assert.equal(compute(text, { svg: svg(), marks: true }).svg, want);
  // Loads that give no mark (a text that does not read, a blank row) draw nothing either.
  const unread = sheet({ steps: '6' }, [load('x', '1'), load('', '')]);
  assert.equal(compute(unread, { svg: svg(), marks: true }).svg, want);
  // Nor does a diagram whose drawing failed: it stays as far as the tool drew it.
  const failing = sheet({ fcu: '1', B: '1', H: '2', as1: '0.5', As: '1', Fy: '-1', steps: '4' }, [load('1', '1')]);
  const partial = compute(failing, { svg: svg(), marks: true });
  assert.equal(partial.failure.class, 'EZeroDivide');
  assert.equal(partial.svg, nativeSvg(failing, 'failing'));
});

test('marks: drawn after the diagram, an ok diamond and a not-ok cross', () => {
  const text = sheet({}, [load('2434.8', '1084.936031', 'on the curve'), load('2191.32', '1200', 'C2')]);
  const plain = nativeSvg(text, 'two-loads');
  const got = compute(text, { svg: svg(), marks: true, keep: true });
  assert.equal(compute(text, { svg: svg() }).svg, plain);  // without "marks" the tool's
  const body = plain.slice(0, plain.lastIndexOf('</svg>'));
  assert.ok(got.svg.startsWith(body), 'the diagram first, unchanged');
  assert.ok(got.svg.endsWith('</svg>\n'));
  // The ok load: one diamond of half-diagonal 4 (plot::load_mark_size) in green.
  const ok = paths(got.svg, green);
  assert.equal(ok.length, 1);
  const [[x, top], ...rest] = ok[0];
  const y = top + 4;
  assert.deepEqual(rest, [[x + 4, y], [x, y + 4], [x - 4, y], [x, y - 4]]);
  // The load lies on the curve at step 10 (N0 / 3, its M_u): the readout at the diamond's
  // centre is that step's, as the window's tool tip gives it.
  assert.deepEqual(call('pmm_readout', x, y),
                   { step: 10, text: 'Step 10\nN = 2.434800E+003 kN\nM = 1.084936E+003 kN\u00b7m' });
  // The load not ok: three diagonals each way, in magenta.
  assert.equal(paths(got.svg, magenta).length, 6);
});

test('marks: a load off the diagram at its edge with an arrow, named in the description', () => {
  // The window's case: "far" beyond the right edge, "high" above the top.
  const text = sheet({ As: '3000' }, [load('1000', '100', 'inside'), load('1000', '3000', 'far'),
                                      load('20000', '100', 'high')]);
  const got = compute(text, { svg: svg(), marks: true, description: true });
  const crosses = paths(got.svg, magenta);
  // Each not-ok load: three strokes each way and its arrow (shaft, two strokes of its head).
  assert.equal(crosses.length, 2 * (6 + 3));
  const tips = crosses.flat().filter(([px, py]) => px === 624 || py === -1);
  assert.ok(tips.length > 0, 'an arrow reaches past the edge');
  assert.ok(got.description.endsWith(
    ' Outside the diagram, drawn at its edge with an arrow: loads \u2068far\u2069, \u2068high\u2069.'), got.description);
});

// --- the readout ---

test('readout: nothing before a kept run, far from every point, or after a run that failed', () => {
  const text = sheet({ steps: '4' });
  compute(sheet({ B: '0' }), { keep: true });
  assert.equal(call('pmm_readout', 100, 100), null);
  const kept = compute(text, { svg: svg(320, 240), keep: true });
  assert.equal(kept.failure, null);
  // The steps' marker centres from the curve's red squares: each reads as its step.
  const centres = markerCentres(kept.svg);
  assert.ok(centres.length >= 5, 'five markers');
  const hits = new Set();
  for (const [x, y] of centres) {
    const r = call('pmm_readout', x, y);
    assert.ok(r !== null, `a marker at ${x}, ${y}`);
    assert.match(r.text, /^Step \d\nN = \S+ kN\nM = \S+ kN\u00b7m$/);
    hits.add(r.step);
  }
  assert.deepEqual([...hits].sort(), [0, 1, 2, 3, 4]);
  for (const [x, y] of [[0, 0], [-1, 5], [320, 5], [5, 240], [160, 5]]) {
    assert.equal(call('pmm_readout', x, y), null, `(${x}, ${y})`);
  }
  // A run without "keep" leaves the kept diagram; a kept run that fails takes it away.
  const centre = centres[0];
  compute(sheet({ B: '0' }), {});
  assert.notEqual(call('pmm_readout', ...centre), null);
  compute(sheet({ fcu: '1', B: '1', H: '2', as1: '0.5', As: '1', Fy: '-1', steps: '4' }), { keep: true });
  assert.equal(call('pmm_readout', ...centre), null, 'a drawing failure keeps nothing');
});

test('readout: the numbers with the kept separator, as the list writes them', () => {
  const text = sheet({ fcu: '14,3', steps: '2' }, [], ',');
  const got = compute(text, { svg: svg(), keep: true });
  const lines = got.output.trimEnd().split('\n');
  const steps = markerCentres(got.svg).map(([x, y]) => call('pmm_readout', x, y));
  assert.deepEqual(steps.map((r) => r.step).sort(), [0, 1, 2]);
  for (const r of steps) {
    // "N,M" of the list's line: the same digits, with the units.
    const [N, M] = lines[r.step].match(/^(-?[\d,]+E[+-]\d+),(.*)$/).slice(1);
    assert.equal(r.text, `Step ${r.step}\nN = ${N} kN\nM = ${M} kN\u00b7m`);
  }
});

// --- the Check Loads table ---

// The window's summary cases (its test of the dialog's summary), pasted as "N\tM" lines.
const summaries = [
  ['tension only', '-0.001\t0\n', 'Overall: not verified (1 not checked: tension).', '', 'tension'],
  ['tension and an exceedance', '2434.8\t1084.936031\n2191.32\t1200\n500\t300\n-100\t10\n',
   'Overall: not ok (2 ok, 1 exceeds M_u, 1 not checked: tension).',
   'Governing load: \u20682\u2069 (utilisation 1.071, exceeds M_u)', 'tension'],
  ['exceeds N0 first', '2434.8\t1084.936031\n2191.32\t1200\n500\t300\n-100\t10\n8000\t5\n',
   'Overall: not ok (2 ok, 1 exceeds M_u, 1 exceeds N0, 1 not checked: tension).',
   'Governing load: \u20685\u2069 (exceeds N0)', 'exceeds N0'],
  ['all ok', '2434.8\t1084.936031\n500\t300\n', 'Overall: ok (2 ok).',
   'Governing load: \u20681\u2069 (utilisation 1.000, ok)', 'ok'],
  ['unreadable texts', '500\t300\nabc\t1\n1\t1e99999\n',
   'Overall: not verified (1 ok, 2 not checked: failed).',
   'Governing load: \u20681\u2069 (utilisation 0.322, ok)', 'M: 1e99999 is too large'],
];
for (const [name, lines, verdict, governing, last] of summaries) {
  test(`load_table: ${name}`, () => {
    const pasted = call('pmm_paste', lines, '.');
    assert.equal(pasted.error, null);
    const t = compute(sheet({}, pasted.rows), { load_table: true }).load_table;
    assert.equal(t.verdict_text, verdict);
    assert.equal(t.governing_text, governing);
    assert.equal(t.governing === null, governing === '');
    assert.equal(t.loads.at(-1).verdict, last);
  });
}

test('load_table: every column against the tool\'s loads, blank rows left out', () => {
  const loads = [load('2434.8', '1084.936031'), load('2191.32', '1200', 'C2'), load('', ''),
                 load('9000', '1', '<img src=x onerror=alert(1)>'), load('-5', '1'), load('x', '1')];
  const text = sheet({}, loads);
  const got = compute(text, { load_table: true, format: 'json' });
  const tool = JSON.parse(got.output).loads;
  const t = got.load_table;
  assert.deepEqual(t.loads.map((l) => l.name), ['1', 'C2', '3', '<img src=x onerror=alert(1)>', '5', '6']);
  t.loads.forEach((row, i) => {
    if (i === 2) {
      assert.deepEqual(row, { name: '3', M_u: '', utilisation: '', verdict: '', ok: false, checked: false });
      return;
    }
    assert.equal(row.M_u, tool[i].M_u ?? '');
    assert.equal(row.utilisation, tool[i].utilisation ?? '');
    assert.equal(row.ok, tool[i].ok);
    assert.equal(row.checked, true);
  });
  assert.deepEqual(t.loads.map((l) => l.verdict),
                   ['ok', 'exceeds M_u', '', 'exceeds N0', 'tension', "N: 'x' is not a number"]);
  assert.equal(t.overall_text, '4 of 5 loads not ok.');
  assert.equal(t.governing, 3);
  assert.equal(t.governing_text, 'Governing load: \u2068<img src=x onerror=alert(1)>\u2069 (exceeds N0)');
  assert.deepEqual(t.warnings, []);
});

test('load_table: numbers with the worksheet\'s decimal comma', () => {
  const t = compute(sheet({ fcu: '14,3' }, [load('2434,8', '1084,936031'), load('1,5', 'x')], ','),
                    { load_table: true }).load_table;
  assert.deepEqual(t.loads.map((l) => [l.M_u, l.utilisation, l.verdict]),
                   [['1,084936E+003', '1,000', 'ok'], ['', '', "M: 'x' is not a number"]]);
  assert.equal(t.governing_text, 'Governing load: \u20681\u2069 (utilisation 1,000, ok)');
});

test('load_table: the first line for each state of the section', () => {
  const cases = [
    ['no loads', sheet(), 'No loads: add, paste or import them.'],
    ['blank rows only', sheet({}, [load('', '')]), 'No load typed yet.'],
    ['all ok', sheet({}, [load('500', '300')]), 'All 1 load ok.'],
    ['a failing section', sheet({ B: '0' }, [load('1', '1'), load('2434.8', '1084.936031')]),
     "Not checked: the section's calculation failed (EZeroDivide: Floating point division by zero.); no load is verified."],
    ['a failure after some steps', sheet({ B: '1', H: '5', as1: '1', As: '1', fcu: '1', Fy: '-1', steps: '10' }, [load('1', '1')]),
     "Not checked: the section's calculation failed (EZeroDivide: Floating point division by zero.); no load is verified."],
    ['a drawing failure', sheet({ fcu: '1', B: '1', H: '2', as1: '0.5', As: '1', Fy: '-1', steps: '4' }, [load('1', '1')]),
     'Not checked: press Calculation to draw the diagram the loads are checked against.'],
  ];
  for (const [name, text, overall] of cases) {
    const got = compute(text, { load_table: true });
    const t = got.load_table;
    assert.equal(t.overall_text, overall, name);
    if (overall.startsWith('Not checked')) {
      assert.ok(got.failure !== null, name);
      assert.deepEqual(t.loads.map((l) => [l.checked, l.verdict, l.M_u]), t.loads.map(() => [false, '', '']), name);
      assert.equal(t.governing, null, name);
      assert.equal(t.verdict_text, '', name);
    }
  }
});

test('load_table: the warnings, the section\'s then those of the first three loads', () => {
  // Five loads whose compression bars have not yielded: the tool warns of each.
  const loads = [1, 2, 3, 4, 5].map((k) => load(String(k), '1'));
  const got = compute(sheet({ B: '300', As: '9000', Fy: '500', steps: '2' }, loads),
                      { load_table: true, format: 'json' });
  const tool = JSON.parse(got.output).warnings.map((w) => `Warning: ${w.text}`);
  const loadLines = tool.filter((w) => w.startsWith('Warning: load '));
  assert.equal(loadLines.length, 5);
  const section = tool.filter((w) => !w.startsWith('Warning: load '));
  assert.ok(section.length > 0);
  assert.deepEqual(got.load_table.warnings,
                   [...section, ...loadLines.slice(0, 3), 'Warning: 2 more loads as above.']);
});

// --- the description ---

test('description: the window\'s words for its diagram', () => {
  const none = 'No diagram: press Calculation to draw one.';
  assert.equal(compute(sheet({ B: '0' }), { description: true }).description, none);
  const plain = compute(sheet(), { description: true }).description;
  assert.ok(plain.startsWith('Interaction curve through 31 points. Moment M in kN\u00b7m across, ' +
                             'from 1 to 1120; axial force N in kN up, from 0 to 7304. Control points: ' +
                             'N_b 2.221863E+003 kN, M_b 1.120153E+003 kN\u00b7m; M0 7.988160E+002 kN\u00b7m; ' +
                             'N_max 2.145000E+003 kN, M_max 1.120566E+003 kN\u00b7m; N0 7.304400E+003 kN, ' +
                             'M_u(N0) 9.530441E-001 kN\u00b7m.'), plain);
  assert.equal(plain.endsWith('kN\u00b7m.'), true);
  const comma = compute(sheet({ B: '400', H: '700', as1: '40', As: '3000', fcu: '19,1', Fy: '360', steps: '4' }, [], ','),
                        { description: true }).description;
  assert.ok(comma.startsWith('Interaction curve through 5 points. Moment M in kN\u00b7m across, from 1 ' +
                             'to 1096; axial force N in kN up, from 0 to 7508.'), comma);
  const loads = compute(sheet({}, [load('2434.8', '1084.936031'), load('2191.32', '1200', 'C2')]),
                        { description: true }).description;
  assert.equal(loads, `${plain} 2 design loads: 1 ok, 1 exceeds M_u; governing load \u2068C2\u2069.`);
});

// --- paste and import ---

const img = '<img src=x onerror=alert(1)>';
const pastes = [
  ['two loads without names', '2434.8\t1084.936031\n2191.32\t1200\n',
   [load('2434.8', '1084.936031'), load('2191.32', '1200')], null],
  ['a header in another order', 'Name\tM (kN\u00b7m)\tN (kN)\r\nC1\t5\t10\r\n', [load('10', '5', 'C1')], null],
  ['names kept as text', `${img}\t1\t2\n"a\tb"\t3\t4\n`, [load('1', '2', img), load('3', '4', 'a\tb')], null],
  ['four fields', '1\t2\t3\t4\n', [],
   'line 1 has 4 fields: a load is name, N and M, or N and M, separated by tabs'],
  ['control characters', '1\t\x01\n', [],
   'line 1 holds control characters: the pasted text is not a table of loads'],
  ['a short row', '1\t2\n3\n', [], 'line 2: 1 field where the header has 2'],
];
for (const [name, text, rows, error] of pastes) {
  test(`paste: ${name}`, () => {
    assert.deepEqual(call('pmm_paste', text, '.'), { rows, error });
  });
}

const imports = [
  ['names, N and M', `name,N,M\nC1,2434.8,1084.936031\n"${img}",1,2\n`,
   [load('2434.8', '1084.936031', 'C1'), load('1', '2', img)], null],
  ['a decimal comma', '\ufeffM;N\r\n"1,5";2\r\n', [load('2', '1,5')], null],
  ['empty', '', [], 'line 1: the table is empty; its first line must name the columns (name, N, M)'],
  ['no column M', 'name,N\nC1,1\n', [], 'line 1: a table of loads needs a column N and a column M'],
  ['a short row', 'N,M\n1\n', [], 'line 2: 1 field where the header has 2'],
  ['an open quote', 'N,M\n"12,1\n', [], 'line 2: a quoted field that is not closed'],
];
for (const [name, text, rows, error] of imports) {
  test(`import: ${name}`, () => {
    assert.deepEqual(call('pmm_import_loads', text, '.'), { rows, error });
  });
}

test('paste and import: the table\'s 100 000 rows at most', () => {
  const lines = (n) => Array.from({ length: n }, (_, i) => `${i}\t1`).join('\n');
  assert.equal(call('pmm_paste', lines(100000), '.').rows.length, 100000);
  assert.deepEqual(call('pmm_paste', lines(100001), '.'), {
    rows: [], error: 'line 100001: the table has room for 100000 more loads (100000 in all)' });
  const csv = (n) => 'N,M\n' + Array.from({ length: n }, (_, i) => `${i},1`).join('\n');
  assert.equal(call('pmm_import_loads', csv(100000), '.').rows.length, 100000);
  const over = call('pmm_import_loads', csv(100001), '.');
  assert.deepEqual(over.rows, []);
  assert.match(over.error, /^line 100002: /);
});

// --- the loads checked against the kept section (pmm_check_loads) -------------------------------

// The page's options of a calculation; the check answers as the calculation with the same
// loads would.
const page_options = { format: 'list', points_only: true, svg: svg(), marks: true, keep: true, load_table: true, description: true };
const check_cases = [
  { name: 'the default section, loads ok and not ok, one governing', loads: [load('2434.8', '1084.936031', 'C1'), load('2191.32', '1200', 'C2'), load('500', '300')] },
  { name: 'blank rows, texts that do not read, tension, beyond N0', loads: [load('', ''), load('x', '10', 'bad'), load('-100', '10', 'T'), load('8000', '5', 'big'), load('100', '', 'half')] },
  { name: 'a decimal comma', separator: ',', inputs: { fcu: '14,3' }, loads: [load('100,5', '10,25', 'L'), load('2434,8', '1084,936031')] },
  { name: 'marks off the diagram, more than three warnings', loads: Array.from({ length: 6 }, (_, i) => load(String(-1000 * (i + 1)), String(5000 + i), `far${i}`)) },
  { name: 'a section whose loads read but the section warns', inputs: { As: '0' }, loads: [load('100', '10', 'A')] },
  { name: 'no loads left', loads: [] },
];

test('loads checked against the kept section answer as the calculation with them', () => {
  for (const c of check_cases) {
    const sep = c.separator ?? '.';
    compute(sheet(c.inputs, [load('1', '1', 'before')], sep), page_options);
    const checked = call('pmm_check_loads', sheet(c.inputs, c.loads, sep));
    const readout = call('pmm_readout', 300, 200);
    const full = compute(sheet(c.inputs, c.loads, sep), page_options);
    assert.equal(checked.kept, true, c.name);
    for (const key of ['error', 'failure', 'rebar_ratio', 'svg', 'load_table', 'description'])
      assert.deepEqual(checked[key], full[key], `${c.name}: ${key}`);
    assert.equal(checked.list_emptied, false, c.name);
    // The readout still reads the kept diagram.
    assert.deepEqual(readout, call('pmm_readout', 300, 200), c.name);
  }
});

test('the loads are not checked against a section not kept: the caller calculates', () => {
  const cases = [
    { name: 'other inputs', before: sheet(), file: sheet({ B: '501' }, [load('1', '1')]) },
    { name: 'another separator', before: sheet(), file: sheet({ fcu: '14,3' }, [load('1', '1')], ',') },
    { name: 'a file that does not read', before: sheet(), file: '{"format_version": 1, ' },
    { name: 'after a failing calculation', before: sheet({ B: '0' }), file: sheet({ B: '0' }, [load('1', '1')]) },
    { name: 'after a drawing failure', before: sheet({ B: '1', H: '2', as1: '1', As: '0', fcu: '1', steps: '1' }),
      file: sheet({ B: '1', H: '2', as1: '1', As: '0', fcu: '1', steps: '1' }, [load('1', '1')]) },
  ];
  for (const c of cases) {
    compute(c.before, page_options);
    assert.deepEqual(call('pmm_check_loads', c.file), { kept: false }, c.name);
  }
});

// --- what the page shows that the program states (pmm_describe) -------------------------------

test('pmm_describe: the boxes, limits and sentences the page shows are the ones the core uses', () => {
  const d = call('pmm_describe');
  assert.deepEqual(d.inputs.map((i) => i.name), Object.keys(initial));
  assert.deepEqual(d.title_block.map((f) => f.key), ['project', 'member', 'calculated_by', 'checked_by', 'revision', 'date']);
  // The initial texts are the default section's, in either separator.
  for (const [sep, inputs] of [['.', initial], [',', { ...initial, fcu: '14,3' }]]) {
    const boxes = Object.fromEntries(d.inputs.map((i) => [i.name, i.initial[sep]]));
    assert.deepEqual(boxes, inputs, sep);
  }
  // The limits are where the core refuses.
  assert.equal(call('pmm_file_size_error', d.limits.file_bytes).error, null);
  assert.notEqual(call('pmm_file_size_error', d.limits.file_bytes + 1).error, null);
  const rows = (n) => Array.from({ length: n }, (_, i) => `${i}\t1`).join('\n');
  assert.equal(call('pmm_paste', rows(d.limits.loads), '.').error, null);
  assert.notEqual(call('pmm_paste', rows(d.limits.loads + 1), '.').error, null);
  // The diagram's size is Image1's, the size of the tool's SVG the page's diagram equals.
  assert.equal(compute(sheet(), { svg: svg(d.diagram.width, d.diagram.height) }).svg, nativeSvg(sheet(), 'described'));
  // The sentences are the ones the core answers with.
  const failed = compute(sheet({ B: '0' }, [load('1', '1')]), { load_table: true, description: true });
  assert.equal(failed.description, d.texts.no_diagram);
  assert.equal(failed.failure_text, `${failed.failure.class}: ${failed.failure.message}`);
  assert.equal(compute(sheet(), { load_table: true }).load_table.overall_text, d.texts.no_loads);
  const undrawn = { B: '1', H: '2', as1: '1', As: '0', fcu: '1', steps: '1' };
  assert.equal(compute(sheet(undrawn, [load('1', '1')]), { load_table: true }).load_table.overall_text, d.texts.not_checked);
  assert.equal(compute(sheet(), {}).failure_text, '');
});
