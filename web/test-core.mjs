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

// The binding's answer for a worksheet file's text and the options, as an object.
export function compute(fileText, options) {
  const p = core.ccall('pmm_compute', 'number', ['string', 'string'],
                       [fileText, JSON.stringify(options)]);
  const answer = core.UTF8ToString(p);
  core.ccall('pmm_free', null, ['number'], [p]);
  return JSON.parse(answer);
}
