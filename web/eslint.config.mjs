// The page's and the tests' JavaScript checked by eslint (scripts/web-test.sh runs it):
//   (cd web && npx eslint)
// The recommended rules and a few that catch real faults in this code: a loose equality, a
// `var`, a binding never reassigned but declared with `let`, a name that hides another (the
// tests' `before` hid node:test's), an async function that awaits nothing, a global made by
// accident.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/'] },
  js.configs.recommended,
  {
    rules: {
      eqeqeq: ['error', 'always'],
      'no-var': 'error',
      'prefer-const': 'error',
      'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
      'no-shadow': 'error',
      'require-await': 'error',
    },
  },
  {
    // The page: classic scripts (a browser refuses modules from file://), sharing what they
    // define through globalThis.
    files: ['site/**/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: { ...globals.browser },
    },
    rules: { 'no-implicit-globals': 'error', strict: ['error', 'global'] },
  },
  {
    // The worker's script runs after the core's, which defines the factory pmmcurve_core; the
    // worker's global scope is its own.
    files: ['site/worker.js'],
    languageOptions: { globals: { ...globals.worker, pmmcurve_core: 'readonly' } },
    rules: { 'no-implicit-globals': 'off' },
  },
  {
    // A template: scripts/build-web.sh writes the list of files for @FILES@ (package.json's
    // "lint" checks it with a name there).
    files: ['site/sw.js'],
    languageOptions: { globals: { ...globals.serviceworker } },
  },
  {
    // The tests and tools under node; the page's tests hand functions to the browser.
    files: ['**/*.mjs'],
    languageOptions: {
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
  },
];
