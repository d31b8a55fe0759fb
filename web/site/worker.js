// The page's calculations, off the page's thread. This script runs in a Web Worker right after
// the core's script (pmmcurve_core.js), both taken from worker-source.js: a worker made from a
// blob, since a browser refuses a worker's script from file://.
//
// Messages in: {id, op, ...}; out: {id, answer} or {id, error}; first {id: 0, answer: 'started'}
// once the core is ready, or {id: 0, error} when it did not start.
//   compute {file, options}  pmm_compute (file: the worksheet's text, or its file's bytes); with
//                            options.output_apart the output comes as its UTF-8 bytes
//                            (output_bytes) with the offsets of its lines' starts
//                            (line_starts), both given over, not copied; with
//                            options.progress, {id, progress: [lines, entries]} meanwhile
//   readout {x, y}           pmm_readout of the last kept run
//   check {file}             pmm_check_loads (file: the worksheet's text)
//   paste {text, separator}  pmm_paste
//   import {text, separator} pmm_import_loads (text: the file's bytes)
//   size_error {bytes}       pmm_file_size_error
//   describe {}              pmm_describe
//
// Texts go into the module's memory through malloc, never through ccall's strings, which are
// copied onto the module's stack (5 MB): a worksheet may hold 64 MiB. A failure of the module
// itself (a trap) starts a new one, so the next call finds the core working.
'use strict';
let ready = pmmcurve_core();

// A text (a string, as UTF-8, or bytes) copied into the module's memory: [address, length].
function put(core, text) {
  const bytes = typeof text === 'string' ? new TextEncoder().encode(text) : new Uint8Array(text);
  const p = core._malloc(Math.max(1, bytes.length));
  if (p === 0) throw new Error('Out of memory');
  core.HEAPU8.set(bytes, p);
  return [p, bytes.length];
}

function call(core, name, args) {
  const texts = [];
  try {
    const values = args.flatMap((a) => {
      if (typeof a === 'number') return [a];
      const t = put(core, a);
      texts.push(t[0]);
      return t;
    });
    const p = core.ccall(name, 'number', values.map(() => 'number'), values);
    if (p === 0) throw new Error('Out of memory');
    const text = core.UTF8ToString(p);
    core._free(p);
    return JSON.parse(text);
  } finally {
    for (const t of texts) core._free(t);
  }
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
      core.onProgress = null;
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
    } else if (m.op === 'check') {
      self.postMessage({ id: m.id, answer: call(core, 'pmm_check_loads', [m.file]) });
    } else if (m.op === 'paste') {
      self.postMessage({ id: m.id, answer: call(core, 'pmm_paste', [m.text, m.separator]) });
    } else if (m.op === 'import') {
      self.postMessage({ id: m.id, answer: call(core, 'pmm_import_loads', [m.text, m.separator]) });
    } else if (m.op === 'describe') {
      self.postMessage({ id: m.id, answer: call(core, 'pmm_describe', []) });
    } else if (m.op === 'size_error') {
      self.postMessage({ id: m.id, answer: call(core, 'pmm_file_size_error', [m.bytes]) });
    } else {
      self.postMessage({ id: m.id, error: `unknown operation ${m.op}` });
    }
  } catch (e) {
    // The module's own failure (out of bounds, out of memory in its runtime) may have left its
    // memory in any state: a new module serves the next call.
    if (e instanceof WebAssembly.RuntimeError || e instanceof RangeError) ready = pmmcurve_core();
    self.postMessage({ id: m.id, error: String(e && e.message ? e.message : e) });
  }
};
// Answer 0: the core is ready, or why it did not start (the page says so).
ready.then(() => self.postMessage({ id: 0, answer: 'started' }),
           (e) => self.postMessage({ id: 0, error: String(e && e.message ? e.message : e) }));
