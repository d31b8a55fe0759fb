// The page's calculations, off the page's thread. This script runs in a Web Worker right after
// the core's script (pmmcurve_core.js), both taken from worker-source.js: a worker made from a
// blob, since a browser refuses a worker's script from file://.
//
// Messages in: {id, op, ...}; out: {id, answer} or {id, error}.
//   compute {file, options}  pmm_compute; with options.output_apart the output comes as its
//                            UTF-8 bytes (output_bytes) with the offsets of its lines' starts
//                            (line_starts), both given over, not copied; with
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

// The offsets at which the output's lines start, then one past the end of the last line's
// newline (a last line without one gets one past the end of the text).
function lineStarts(bytes) {
  let count = 0;
  for (let i = bytes.indexOf(10); i !== -1; i = bytes.indexOf(10, i + 1)) ++count;
  const open = bytes.length > 0 && bytes[bytes.length - 1] !== 10;
  if (open) ++count;
  const starts = new Uint32Array(count + 1);
  let at = 0;
  for (let k = 0; k < count; ++k) {
    starts[k] = at;
    const nl = bytes.indexOf(10, at);
    at = nl === -1 ? bytes.length : nl + 1;
  }
  starts[count] = bytes.length + (open ? 1 : 0);
  return starts;
}

self.onmessage = async (event) => {
  const m = event.data;
  try {
    const core = await ready;
    if (m.op === 'compute') {
      core.onProgress = (lines, entries) => self.postMessage({ id: m.id, progress: [lines, entries] });
      const answer = call(core, 'pmm_compute', [m.file, JSON.stringify(m.options)]);
      if (m.options.output_apart && answer.error === null) {
        // The output as UTF-8 bytes, copied out of the module's memory and given over.
        const at = core._pmm_output_data();
        answer.output_bytes = core.HEAPU8.slice(at, at + core._pmm_output_size());
        answer.line_starts = lineStarts(answer.output_bytes);
        self.postMessage({ id: m.id, answer },
                         [answer.output_bytes.buffer, answer.line_starts.buffer]);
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
