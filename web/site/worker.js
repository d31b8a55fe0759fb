// The page's calculations, off the page's thread. This script runs in a Web Worker right after
// the core's script (pmmcurve_core.js), both taken from worker-source.js: a worker made from a
// blob, since a browser refuses a worker's script from file://.
//
// Messages in: {id, op, ...}; out: {id, answer} or {id, error}.
//   compute {file, options}  pmm_compute; a text output comes with the offsets of its lines'
//                            starts (line_starts, a Uint32Array given over, not copied); with
//                            options.progress, {id, progress: [lines, entries]} meanwhile
//   readout {x, y}           pmm_readout of the last kept run
//   paste {text, separator}  pmm_paste
//   import {text, separator} pmm_import_loads
'use strict';
const ready = pmmcurve_core();

function call(core, name, args) {
  const types = args.map((a) => (typeof a === 'number' ? 'number' : 'string'));
  const p = core.ccall(name, 'number', types, args);
  if (p === 0) throw new Error('Out of memory');
  const text = core.UTF8ToString(p);
  core.ccall('pmm_free', null, ['number'], [p]);
  return JSON.parse(text);
}

// The offsets at which the output's lines start; the last line's newline ends the text.
function lineStarts(text) {
  let count = 0;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) ++count;
  if (text.length > 0 && !text.endsWith('\n')) ++count;
  const starts = new Uint32Array(count + 1);
  let k = 0;
  let at = 0;
  while (k < count) {
    starts[k++] = at;
    const nl = text.indexOf('\n', at);
    at = nl === -1 ? text.length : nl + 1;
  }
  starts[count] = text.length + (text.endsWith('\n') || text.length === 0 ? 0 : 1);
  return starts;
}

self.onmessage = async (event) => {
  const m = event.data;
  try {
    const core = await ready;
    if (m.op === 'compute') {
      core.onProgress = (lines, entries) => self.postMessage({ id: m.id, progress: [lines, entries] });
      const answer = call(core, 'pmm_compute', [m.file, JSON.stringify(m.options)]);
      if (typeof answer.output === 'string') {
        answer.line_starts = lineStarts(answer.output);
        self.postMessage({ id: m.id, answer }, [answer.line_starts.buffer]);
        return;
      }
      self.postMessage({ id: m.id, answer });
    } else if (m.op === 'readout') {
      self.postMessage({ id: m.id, answer: call(core, 'pmm_readout', [m.x | 0, m.y | 0]) });
    } else if (m.op === 'paste') {
      self.postMessage({ id: m.id, answer: call(core, 'pmm_paste', [m.text, m.separator]) });
    } else if (m.op === 'import') {
      self.postMessage({ id: m.id, answer: call(core, 'pmm_import_loads', [m.text, m.separator]) });
    } else {
      self.postMessage({ id: m.id, error: `unknown operation ${m.op}` });
    }
  } catch (e) {
    self.postMessage({ id: m.id, error: String(e && e.message ? e.message : e) });
  }
};
self.postMessage({ id: 0, answer: 'started' });
