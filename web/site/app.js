// The page's window: the seven inputs as a worksheet, Calculation (the button or Enter), the
// point list, the ratio, the failure and the diagram, the loads' check, the exports, the
// worksheet's file and the calculation sheet, all from the WebAssembly core (web/binding.cpp)
// running in a worker (worker.js). Texts from the core, files and pastes are set as text, never
// as HTML; the SVG is parsed as XML and its scripts could not run (the page's policy allows
// none). Classic scripts, not modules: a browser refuses modules from file://.
'use strict';
(() => {
const canvasFont = globalThis.pmm_canvas_font;  // canvas-font.js
const $ = (id) => document.getElementById(id);
// What the program states and the page shows (the core's pmm_describe, once it has started):
// the inputs' names, the title block's keys, the diagram's size, the core's sentences.
let names = [];
let titleKeys = [];
let diagramSize = null;
let texts = null;
// The words only the page has: the hint in the title block's date.
const placeholders = { date: 'the sheet\'s own date' };

// --- the worker -------------------------------------------------------------------------------
let worker = null;
let started = null;
let nextId = 1;
const pending = new Map();

// A failure of the worker itself: the work in hand is stopped (Cancel), or the worker or the
// core in it failed. `cancelled` tells the first apart.
class WorkerFailure extends Error {
  constructor(message, { cancelled = false } = {}) {
    super(message);
    this.cancelled = cancelled;
  }
}

// The worker answers 0 once its core is ready, or with why the core did not start: `started`
// rejects then, and the page says so.
function startWorker() {
  started = new Promise((resolve, reject) => pending.set(0, { resolve, reject }));
  try {
    const url = URL.createObjectURL(new Blob([globalThis.pmm_worker_source],
                                             { type: 'text/javascript' }));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
  } catch (e) {
    worker = null;
    pending.get(0).reject(new WorkerFailure(e.message));
    pending.delete(0);
  }
  started.catch((e) => showFailure(`The core did not start: ${e.message}`));
  if (!worker) return;
  worker.onmessage = (event) => {
    const { id, answer, error, progress } = event.data;
    const p = pending.get(id);
    if (!p) return;
    if (progress) {
      if (p.progress) p.progress(progress);
      return;
    }
    pending.delete(id);
    if (error !== undefined) p.reject(new WorkerFailure(error));
    else p.resolve(answer);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    for (const p of pending.values()) p.reject(new WorkerFailure(event.message || 'the core stopped'));
    pending.clear();
  };
}

function post(op, payload, { transfer = [], progress = null } = {}) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    if (!worker) {
      reject(new WorkerFailure('the core did not start'));
      return;
    }
    pending.set(id, { resolve, reject, progress });
    worker.postMessage({ id, op, ...payload }, transfer);
    document.body.dataset.asked = String(id);  // the last call posted and its kind, for the tests
    document.body.dataset.askedOp = op;
  });
}

// Every call of the core goes through here. Its answer, or null when it failed (the worker
// stopped by Cancel, the worker or the core failing, memory the core could not have): the
// failure is then shown as `${what}: ${why}`, unless `quiet(failure)` says the user knows
// already (a calculation they cancelled, one a later calculation took over).
async function ask(what, op, payload, { quiet = () => false, ...options } = {}) {
  try {
    return await post(op, payload, options);
  } catch (e) {
    if (!quiet(e)) showFailure(`${what}: ${e.message}`);
    return null;
  }
}

// A calculation that is taking long can be stopped: the worker is ended and a new one started;
// whatever was asked of it is told it did not happen.
function cancelWork() {
  worker?.terminate();
  const stopped = new WorkerFailure('stopped by Cancel', { cancelled: true });
  for (const p of pending.values()) p.reject(stopped);
  pending.clear();
  startWorker();
}

// --- the separator ----------------------------------------------------------------------------
// The browser's language gives the decimal separator (a comma for de, fr, ...); the switch on the
// page changes it. Switching exchanges the two characters in every text typed (the boxes and
// the loads), so each reads as it read before.
function languageSeparator() {
  try {
    const part = new Intl.NumberFormat(navigator.language).formatToParts(1.5)
      .find((p) => p.type === 'decimal');
    return part && part.value === ',' ? ',' : '.';
  } catch {
    return '.';
  }
}

function exchanged(text, a, b) {
  let out = '';
  for (const c of text) out += c === a ? b : c === b ? a : c;
  return out;
}

let separator = '.';
function setSeparator(next, { exchange }) {
  if (exchange && next !== separator) {
    for (const n of names) $(n).value = exchanged($(n).value, separator, next);
    const from = separator;
    loads.rewrite((text) => exchanged(text, from, next));
  }
  separator = next;
  $('separator').value = next;
  document.documentElement.dataset.separator = next;
}

// --- the worksheet ----------------------------------------------------------------------------
let title = {};
let shown = null;  // the inputs of the results shown (what the loads are checked against)

// The title block's boxes show `title`; typing in them changes it.
function showTitle() {
  for (const k of titleKeys) $(`title-${k}`).value = title[k];
}

// A label and its box, as the page lays them out in a grid: `<label for=ID>` then the box.
function labelled(id, text, box) {
  const label = document.createElement('label');
  label.htmlFor = id;
  label.textContent = text;
  box.id = id;
  box.spellcheck = false;
  return [label, ' ', box, '\n'];
}

// The boxes of the inputs (before the ratio) and of the title block, from the core's answer,
// with the initial texts of the separator `into`.
function build(d, into) {
  names = d.inputs.map((i) => i.name);
  titleKeys = d.title_block.map((f) => f.key);
  diagramSize = d.diagram;
  texts = d.texts;
  const ratio = document.querySelector('label[for="ratio"]');
  for (const i of d.inputs) {
    const box = document.createElement('input');
    box.defaultValue = i.initial[into];
    ratio.before(...labelled(i.name, i.label, box));
  }
  const fields = document.querySelector('#title-block .title-fields');
  for (const f of d.title_block) {
    const box = document.createElement('input');
    if (placeholders[f.key]) box.placeholder = placeholders[f.key];
    box.addEventListener('input', (e) => { title[f.key] = e.target.value; });
    fields.append(...labelled(`title-${f.key}`, f.label, box));
  }
  title = Object.fromEntries(titleKeys.map((k) => [k, '']));
  $('diagram-description').textContent = texts.no_diagram;
  loads.describe({ maxLoads: d.limits.loads, texts });
}

// A file's name after the section, as the window proposes it: "pmm_B500_H600.png", each of
// B's and H's texts cut to 20 characters, a character other than an ASCII letter or digit,
// ".", ",", "-" or "+" written as "_".
function fileName(inputs, suffix) {
  const part = (typed) => typed.slice(0, 20).replace(/[^A-Za-z0-9.,+-]/g, '_');
  return `pmm_B${part(inputs.B)}_H${part(inputs.H)}.${suffix}`;
}

function worksheetText(inputs) {
  return JSON.stringify({
    format_version: 1, inputs, separator, loads: loads.loads, title_block: title });
}

function boxes() {
  return Object.fromEntries(names.map((n) => [n, $(n).value]));
}

// --- what a calculation shows -------------------------------------------------------------------
const list = new globalThis.PmmListView($('list'));
Object.defineProperty($('list'), 'pmmText', { get: () => list.value });  // every line, for the tests
let diagramSvg = null;

function showFailure(text) {
  $('failure').textContent = text;
}

function showDiagram(svgText) {
  if (svgText === null || svgText === undefined) return;  // the window keeps its picture
  diagramSvg = svgText;
  const figure = $('diagram');
  figure.pmmSvg = svgText;  // the SVG as drawn, for the tests
  const doc = new DOMParser().parseFromString(svgText, 'image/svg+xml');
  const svg = document.importNode(doc.documentElement, true);
  // Drawn at its size, shown as wide as its place allows (a phone, a zoomed window).
  if (!svg.hasAttribute('viewBox'))
    svg.setAttribute('viewBox', `0 0 ${svg.getAttribute('width')} ${svg.getAttribute('height')}`);
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('focusable', 'false');
  figure.replaceChildren(svg);
}

function computeOptions(extra = {}) {
  return {
    format: 'list', points_only: true, output_apart: true, progress: true,
    svg: { ...diagramSize, font: canvasFont }, marks: true, keep: true, load_table: true,
    description: true, ...extra };
}

function showAnswer(r) {
  if (r.error !== null && r.error !== undefined) {
    showFailure(r.error);
    return false;
  }
  // What the run did not reach keeps what was shown before, as in the window.
  if (r.list_emptied) list.setLines(r.output_bytes, r.line_starts);
  if (r.rebar_ratio !== null) $('ratio').value = r.rebar_ratio;
  showFailure(r.failure_text);
  // A run that drew nothing leaves the diagram shown, and its description with it.
  if (typeof r.description === 'string' && (r.svg || diagramSvg === null))
    $('diagram-description').textContent = r.description;
  showDiagram(r.svg);
  loads.setResults(r.load_table);
  return true;
}

let busyTimer = 0;
function busy(on) {
  clearTimeout(busyTimer);
  if (on) {
    busyTimer = setTimeout(() => {
      $('busy').textContent = 'Calculating...';
      $('cancel').hidden = false;
    }, 300);
  } else {
    $('busy').textContent = '';
    $('cancel').hidden = true;
  }
}

// The share of the lines written so far, while "Calculating..." is shown.
function showProgress([lines, entries]) {
  if ($('cancel').hidden || entries <= 0) return;
  $('busy').textContent = `Calculating... ${Math.min(100, Math.floor((lines * 100) / entries))} %`;
}

// A calculation of `inputs`; or, with `opened`, of a worksheet's file given as its bytes, whose
// answer `opened` takes first (it fills the page from the worksheet read and gives the inputs,
// or null when the answer is not to be shown).
// A calculation's failure is shown as "Error: why" (an opened file's as `what` says); one the
// user cancelled, or a later calculation took over, is not shown. With `check`, the loads are
// checked against the section the core keeps from the last calculation (the inputs' results
// stand as shown); when it keeps none of these inputs, they are calculated.
let running = 0;
async function run(inputs, { bytes = null, opened = null, what = 'Error', check = false } = {}) {
  const ticket = ++running;
  busy(true);
  try {
    const quiet = (e) => ticket !== running || (e.cancelled && !opened);
    let r = check ? await ask(what, 'check', { file: worksheetText(inputs) }, { quiet }) : null;
    if (check && (r === null || ticket !== running)) return;
    if (r === null || !r.kept) {
      r = await ask(what, 'compute', {
        file: bytes ?? worksheetText(inputs), options: computeOptions(opened ? { worksheet: true } : {}) },
      { progress: showProgress, transfer: bytes ? [bytes.buffer] : [], quiet });
    }
    if (r === null || ticket !== running) return;  // failed, or a later calculation took over
    if (opened) inputs = opened(r);
    if (inputs && showAnswer(r) && r.error === null) shown = inputs;
  } finally {
    if (ticket === running) {
      busy(false);
      document.body.dataset.runs = String(Number(document.body.dataset.runs ?? 0) + 1);
    }
  }
}

function calculate() {
  return run(boxes());
}

// The loads changed: checked again against the section shown, as the window checks them
// against the section it holds.
function loadsChanged() {
  if (shown) run(shown, { check: true });
}

// --- loads ------------------------------------------------------------------------------------
const loads = new globalThis.PmmLoads($('loads'), { changed: loadsChanged });

// The core reads rows for an empty table; one that holds loads has room for fewer.
function roomFor(rows) {
  const room = loads.maxLoads - loads.loads.length;
  return rows.length <= room ? ''
    : `the table has room for ${room} more loads (${loads.maxLoads} in all)`;
}

async function pasteText(text) {
  const what = texts.nothing_pasted;
  const r = await ask(what, 'paste', { text, separator });
  if (r === null) return;
  const refusal = r.error ?? roomFor(r.rows);
  if (refusal) showFailure(`${what}: ${refusal}`);
  else loads.append(r.rows);
}

// The file's bytes as they are (the core reads them as the window's Import CSV... does).
async function importFile(file) {
  const what = texts.cannot_import.replace('{file}', () => file.name);
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (e) {
    showFailure(`${what}: ${e.message}`);
    return;
  }
  const r = await ask(what, 'import', { text: bytes, separator }, { transfer: [bytes.buffer] });
  if (r === null) return;
  const refusal = r.error ?? roomFor(r.rows);
  if (refusal) showFailure(`${what}: ${refusal}`);
  else loads.append(r.rows);
}

// --- files ------------------------------------------------------------------------------------
function download(name, type, data) {
  const url = URL.createObjectURL(new Blob([data], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// The file chosen in a file box, which is emptied so that choosing the same file again counts.
function takeFile(input) {
  const file = input.files[0] ?? null;
  input.value = '';
  return file;
}

async function saveWorksheet() {
  const r = await ask('Cannot save the worksheet', 'compute', {
    file: worksheetText(boxes()), options: { format: 'csv', file_text: true } });
  if (r === null) return;
  if (r.error) showFailure(r.error);
  else {
    download(fileName(boxes(), 'pmmcurve'), 'application/json', r.file_text);
    loads.saved();
  }
}

// A worksheet's file read by the core as pmmcurve-cli --worksheet reads it: a file too large is
// refused by its size before it is read, the rest from its bytes as they are (not valid UTF-8,
// a separator the tool refuses, ... are refused with the tool's words). The file is read and
// calculated in one call; the keys the core did not know are named after the calculation, as
// the window names them.
async function openWorksheet(file) {
  const what = texts.cannot_open.replace('{file}', () => file.name);
  const refuse = (why) => showFailure(`${what}: ${why}`);
  let warning = '';
  let exchange = false;
  let read = false;
  try {
    const size = await ask(what, 'size_error', { bytes: file.size });
    if (size === null) return;
    if (size.error) {
      refuse(size.error);
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    await run(null, { bytes, what, opened: (r) => {
      read = true;
      if (r.error) {
        refuse(r.error);
        return null;
      }
      const w = r.worksheet;
      // A separator of the file other than the page's two is exchanged with the page's in the
      // numbers' texts, so that each reads as it did in the file (the window does the same);
      // the file's answer is then not the page's, which calculates again.
      exchange = w.separator !== '.' && w.separator !== ',';
      const into = exchange ? separator : w.separator;
      const text = (t) => exchanged(t, w.separator, into);
      for (const n of names) $(n).value = text(w.inputs[n]);
      setSeparator(into, { exchange: false });
      title = { ...Object.fromEntries(titleKeys.map((k) => [k, ''])), ...w.title };
      showTitle();
      loads.replace(w.loads.map((l) => ({ name: l.name, N: text(l.N), M: text(l.M) })));
      warning = r.unknown_keys_warning ? `"${file.name}": ${r.unknown_keys_warning}.` : '';
      return exchange ? null : boxes();
    } });
  } catch (e) {
    refuse(e.message);
    return;
  }
  if (!read) return;  // the failure is shown
  if (exchange) await calculate();
  if (warning) {
    const shownNow = $('failure').textContent;
    showFailure(shownNow ? `${shownNow}\n${warning}` : warning);
  }
}

async function exportList(format) {
  if (!shown) return;
  const r = await ask(`Cannot save the list as ${format.toUpperCase()}`, 'compute',
                      { file: worksheetText(shown), options: { format } });
  if (r === null) return;
  if (r.error) showFailure(r.error);
  else download(fileName(shown, format), format === 'csv' ? 'text/csv' : 'application/json', r.output);
}

function exportSvg() {
  if (diagramSvg && shown) download(fileName(shown, 'svg'), 'image/svg+xml', diagramSvg);
}

// The picture as PNG: the SVG drawn onto a canvas, with the page's font inside it (an SVG drawn
// as an image sees no font of the page); `then` takes the PNG's blob.
function pictureBlob(then) {
  const data = globalThis.pmm_font_data;
  const font = data
    ? `<style>@font-face{font-family:Carlito;src:url(data:font/woff2;base64,${data.regular})}</style>`
    : '';
  const svg = diagramSvg.replace(/(<svg[^>]*>)/, `$1${font}`);
  const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
  const img = new Image();
  img.onload = () => {
    const canvas = document.createElement('canvas');
    canvas.width = diagramSize.width;
    canvas.height = diagramSize.height;
    canvas.getContext('2d').drawImage(img, 0, 0);
    URL.revokeObjectURL(url);
    canvas.toBlob(then, 'image/png');
  };
  img.src = url;
}

function exportPng() {
  if (!diagramSvg || !shown) return;
  const name = fileName(shown, 'png');
  pictureBlob((blob) => download(name, 'image/png', blob));
}

// Copy Picture: the PNG on the clipboard (where the browser lets the page write it).
function copyPicture() {
  if (!diagramSvg) return;
  const blob = new Promise((resolve) => pictureBlob(resolve));
  navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })]).catch(() => {
    showFailure('The picture cannot be put on the clipboard here: use Save Picture As PNG.');
  });
}

// --- the sheet --------------------------------------------------------------------------------
async function printSheet() {
  if (!shown) {
    showFailure('No calculation sheet: press Calculation first.');
    return;
  }
  const r = await ask('No calculation sheet', 'compute', {
    file: worksheetText(shown), options: { format: 'csv', sheet: true, sheet_svg: { font: globalThis.pmm_sheet_font } } });
  if (r === null) return;
  if (r.error) {
    showFailure(r.error);
    return;
  }
  globalThis.PmmSheet.render($('sheet'), r.sheet);
  $('sheet').hidden = false;
  document.body.classList.add('printing');
  window.print();
}
window.addEventListener('afterprint', () => {
  document.body.classList.remove('printing');
  $('sheet').hidden = true;
});

// --- the readout over the diagram ---------------------------------------------------------------
let readoutTicket = 0;
$('diagram').addEventListener('pointermove', async (e) => {
  const svg = $('diagram').firstElementChild;
  if (!svg) return;
  const box = svg.getBoundingClientRect();
  const x = Math.floor(((e.clientX - box.left) * diagramSize.width) / box.width);
  const y = Math.floor(((e.clientY - box.top) * diagramSize.height) / box.height);
  const ticket = ++readoutTicket;
  // Pointing is not asked for: a readout that Cancel stopped is not told.
  const r = await ask('The readout', 'readout', { x, y }, { quiet: (f) => f.cancelled });
  if (ticket !== readoutTicket) return;
  const readout = $('readout');
  if (!r || r === null) {
    readout.hidden = true;
    return;
  }
  readout.textContent = r.text;
  readout.style.left = `${e.clientX - $('diagram').getBoundingClientRect().left + 14}px`;
  readout.style.top = `${e.clientY - $('diagram').getBoundingClientRect().top + 14}px`;
  readout.hidden = false;
});
$('diagram').addEventListener('pointerleave', () => {
  ++readoutTicket;
  $('readout').hidden = true;
});

// --- controls ---------------------------------------------------------------------------------
$('inputs').addEventListener('submit', (event) => {
  event.preventDefault();
  calculate();
});
$('cancel').addEventListener('click', () => {
  ++running;
  busy(false);
  cancelWork();
});
$('separator').addEventListener('change', () => {
  setSeparator($('separator').value, { exchange: true });
  if (shown) calculate();
});
$('open-worksheet').addEventListener('click', () => $('open-worksheet-file').click());
$('open-worksheet-file').addEventListener('change', async (e) => {
  const file = takeFile(e.target);
  if (file) await openWorksheet(file);
});
$('save-worksheet').addEventListener('click', saveWorksheet);
$('export-csv').addEventListener('click', () => exportList('csv'));
$('export-json').addEventListener('click', () => exportList('json'));
$('export-svg').addEventListener('click', exportSvg);
$('export-png').addEventListener('click', exportPng);
$('copy-picture').addEventListener('click', copyPicture);
$('print-sheet').addEventListener('click', printSheet);
$('load-add').addEventListener('click', () => loads.add());
$('load-remove').addEventListener('click', () => loads.remove());
$('load-undo').addEventListener('click', () => loads.undo());
$('load-redo').addEventListener('click', () => loads.redo());
// The clipboard's refusal is told with the browser's reason; what the core says of the text
// is told by pasteText.
$('load-paste').addEventListener('click', async () => {
  let text;
  try {
    text = await navigator.clipboard.readText();
  } catch (e) {
    showFailure(`The clipboard cannot be read here (${e.message}): press Ctrl+V in the loads table.`);
    return;
  }
  await pasteText(text);
});
$('loads').addEventListener('paste', (e) => {
  const text = e.clipboardData.getData('text/plain');
  // One field on one line goes into the box it is pasted in, as a spreadsheet pastes it.
  if (e.target.dataset && e.target.dataset.field && !/[\t\r\n]/.test(text.replace(/[\r\n]+$/, ''))) return;
  e.preventDefault();
  pasteText(text);
});
$('load-import').addEventListener('click', () => $('load-import-file').click());
$('load-import-file').addEventListener('change', async (e) => {
  const file = takeFile(e.target);
  if (file) await importFile(file);
});

// The window's keys: Ctrl and a letter for the worksheet's file, Ctrl+Shift and a letter for the
// results (Copy Picture, Save Picture As, Save Report, Save List As CSV, Check Loads), and the
// loads' table's Undo and Redo.
const keys = {
  o: () => $('open-worksheet-file').click(),
  s: saveWorksheet,
  p: printSheet,
  'shift+c': copyPicture,
  'shift+s': exportPng,
  'shift+r': printSheet,
  'shift+l': () => exportList('csv'),
  'shift+k': () => $('loads').querySelector('input, button').focus(),
};
document.addEventListener('keydown', (e) => {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
  const key = e.key.toLowerCase();
  if ((key === 'z' || key === 'y') && $('loads').contains(document.activeElement)) {
    e.preventDefault();
    if (key === 'z' && !e.shiftKey) loads.undo();
    else loads.redo();
    return;
  }
  const action = keys[(e.shiftKey ? 'shift+' : '') + key];
  if (!action) return;
  e.preventDefault();
  action();
});

// Loads not saved since the worksheet was last opened or saved: leaving the page asks first.
window.addEventListener('beforeunload', (e) => {
  if (loads.wouldLose()) {
    e.preventDefault();
    e.returnValue = '';
  }
});

// --- the font: Carlito from font-data.js, as the tool's pictures name it ------------------------
function loadFonts() {
  const data = globalThis.pmm_font_data;
  if (!data) return;
  const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  for (const [weight, b64] of [['normal', data.regular], ['bold', data.bold]]) {
    const face = new FontFace('Carlito', bytes(b64), { weight });
    document.fonts.add(face);
    face.load().catch(() => {});
  }
}

// --- start ------------------------------------------------------------------------------------
loadFonts();
startWorker();
loads.render();
if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol))
  navigator.serviceWorker.register('sw.js').catch(() => {});
// The page is ready once the core has said what it shows.
started.then(() => ask('The core did not start', 'describe', {})).then((d) => {
  if (!d) return;
  const into = languageSeparator();
  build(d, into);
  setSeparator(into, { exchange: false });
  showTitle();
  document.body.dataset.ready = 'true';
}, () => {});
})();
