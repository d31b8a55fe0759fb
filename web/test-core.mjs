// What the tests of web/test/ share: the checkout's root, the WebAssembly core loaded once and
// called as the page calls it, and the native pmmcurve-cli it is compared with.
//
// PMM_WEB_CORE names the core (default build-web/pmmcurve_core.js), PMM_CLI the native program
// (default build/cli/pmmcurve-cli; its SVG needs the picture module built beside it).
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const cli = resolve(root, process.env.PMM_CLI ?? 'build/cli/pmmcurve-cli');
const corePath = resolve(root, process.env.PMM_WEB_CORE ?? 'build-web/pmmcurve_core.js');

const core = await createRequire(import.meta.url)(corePath)();

// A text (a string as UTF-8, or bytes) in the module's memory (malloc'd, not on its stack: a
// pasted or imported table may be megabytes long), as [address, length].
function put(text) {
  const bytes = typeof text === 'string' ? new TextEncoder().encode(text) : text;
  const p = core._malloc(Math.max(1, bytes.length));
  core.HEAPU8.set(bytes, p);
  return [p, bytes.length];
}

// The answer of a function of the binding that returns JSON (freed with pmm_free), as an
// object; `args` are texts (strings or bytes, each passed as its address and length) or
// numbers.
export function call(name, ...args) {
  const texts = [];
  const values = args.flatMap((a) => {
    if (typeof a === 'number') return [a];
    const t = put(a);
    texts.push(t[0]);
    return t;
  });
  const p = core.ccall(name, 'number', values.map(() => 'number'), values);
  for (const t of texts) core._free(t);
  const answer = core.UTF8ToString(p);
  core.ccall('pmm_free', null, ['number'], [p]);
  return JSON.parse(answer);
}

// The binding's answer for a worksheet file's text and the options, as an object.
export function compute(fileText, options) {
  return call('pmm_compute', fileText, JSON.stringify(options));
}
