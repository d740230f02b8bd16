'use strict';
// Finding libvelquin (the path given, VELQUIN_LIBRARY, the loader's path) and freeing the
// clients of dropped Terminals. Each case in a process of its own, as a process loads the
// library once.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { test } = require('node:test');
const { version } = require('..');

const found = require('../lib/library');

test('the library is found by the path given, VELQUIN_LIBRARY or the loader', () => {
  version(); // loaded as the test runs it
  const file = found.loadedPath();
  const pkg = path.join(__dirname, '..');
  const env = { ...process.env };
  delete env.VELQUIN_LIBRARY;
  const run = (script, extra) =>
    execFileSync(process.execPath, ['-e', script], { env: { ...env, ...extra }, encoding: 'utf8', stdio: 'pipe' });
  const cases = [
    ['option', `new (require(${JSON.stringify(pkg)}).Terminal)({ library: ${JSON.stringify(file)} }).close()`, {}],
    ['VELQUIN_LIBRARY', `require(${JSON.stringify(pkg)}).version()`, { VELQUIN_LIBRARY: file }],
    ['loader', `require(${JSON.stringify(pkg)}).version()`, { LD_LIBRARY_PATH: path.dirname(file) }],
  ];
  for (const [name, script, extra] of cases) assert.doesNotThrow(() => run(script, extra), name);

  assert.throws(
    () => run(`require(${JSON.stringify(pkg)}).version()`, { VELQUIN_LIBRARY: '/nonexistent/libvelquin.so.1' }),
    (error) => /libvelquin not found \(set VELQUIN_LIBRARY to its path\); tried:\n +\/nonexistent\/libvelquin\.so\.1: /.test(error.stderr),
  );
  // Once loaded, another file is refused.
  assert.throws(() => version('/elsewhere/libvelquin.so.1'), /libvelquin is loaded from .* already/);
});

test('Terminals dropped without close() are freed when collected', () => {
  // Each holds one of koffi's 8192 slots for registered callbacks until it is freed.
  const pkg = JSON.stringify(path.join(__dirname, '..'));
  const script = `
    const { Terminal } = require(${pkg});
    (async () => {
      for (let i = 0; i < 9000; i++) {
        new Terminal({ comm: 'TCP' });
        if (i % 1000 === 999) { await new Promise(setImmediate); gc(); await new Promise(setImmediate); }
      }
    })();`;
  execFileSync(process.execPath, ['--expose-gc', '-e', script], { stdio: 'pipe' });
});
