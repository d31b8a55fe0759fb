// The page's window: the seven inputs as a worksheet, Calculation (the button or Enter), the
// point list, the ratio, the failure and the diagram, all from the WebAssembly core
// (pmmcurve_core.js, web/binding.cpp). Texts from the core are set as text, never as HTML; the
// SVG is parsed as XML. Classic scripts, not modules: a browser refuses modules from file://.
'use strict';
(async () => {
const canvasFont = globalThis.pmm_canvas_font;  // canvas-font.js
const names = ['B', 'H', 'as1', 'As', 'fcu', 'Fy', 'steps'];
const core = await globalThis.pmmcurve_core();

function compute(fileText, options) {
  const p = core.ccall('pmm_compute', 'number', ['string', 'string'],
                       [fileText, JSON.stringify(options)]);
  const answer = core.UTF8ToString(p);
  core.ccall('pmm_free', null, ['number'], [p]);
  return JSON.parse(answer);
}

function worksheet() {
  const inputs = {};
  for (const n of names) inputs[n] = document.getElementById(n).value;
  return JSON.stringify({ format_version: 1, inputs, separator: '.', loads: [] });
}

function showDiagram(svgText) {
  const figure = document.getElementById('diagram');
  if (svgText === null) return;  // the window keeps its picture when nothing new is drawn
  figure.pmmSvg = svgText;  // the SVG as drawn, for the tests
  const doc = new DOMParser().parseFromString(svgText, 'image/svg+xml');
  figure.replaceChildren(document.importNode(doc.documentElement, true));
}

function calculate() {
  const r = compute(worksheet(), { format: 'list', svg: { width: 624, height: 523, font: canvasFont } });
  const failure = document.getElementById('failure');
  if (r.error !== null) {
    failure.textContent = r.error;
    return;
  }
  // What the run did not reach keeps what was shown before, as in the window.
  if (r.list_emptied) document.getElementById('list').value = r.output;
  if (r.rebar_ratio !== null) document.getElementById('ratio').value = r.rebar_ratio;
  failure.textContent = r.failure ? `${r.failure.class}: ${r.failure.message}` : '';
  showDiagram(r.svg);
}

document.getElementById('inputs').addEventListener('submit', (event) => {
  event.preventDefault();
  calculate();
});
document.body.dataset.ready = 'true';
})();
