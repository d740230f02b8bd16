'use strict';
// Finding libvelquin (the path given, VELQUIN_LIBRARY, the package folder, the loader) and freeing the
// clients of dropped Terminals. Each case in a process of its own, as a process loads the
// library once.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { version } = require('..');

const found = require('../lib/library');

test('the library is found by the path given, VELQUIN_LIBRARY, beside the package or by the loader', () => {
    version(); // loaded as the test runs it
    const file = found.loadedPath();
    const pkg = `require(${JSON.stringify(path.join(__dirname, '..'))})`;
    const env = { ...process.env };
    delete env.VELQUIN_LIBRARY;
    const run = (script, extra) =>
        execFileSync(process.execPath, ['-e', script], {
            env: { ...env, ...extra },
            encoding: 'utf8',
            stdio: 'pipe',
        });
    const cases = [
        ['option', `new (${pkg}.Terminal)({ library: ${JSON.stringify(file)} }).close()`, {}],
        ['VELQUIN_LIBRARY', `${pkg}.version()`, { VELQUIN_LIBRARY: file }],
        ['loader', `${pkg}.version()`, { LD_LIBRARY_PATH: path.dirname(file) }],
    ];
    for (const [name, script, extra] of cases) assert.doesNotThrow(() => run(script, extra), name);

    // A copy of the package with the library beside index.js, as a packed one would hold it:
    // found there before the loader's.
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'velquin-pkg-'));
    try {
        // Copied, not linked: Node runs a linked module from its real folder, without the library.
        for (const part of ['index.js', 'lib']) {
            fs.cpSync(path.join(__dirname, '..', part), path.join(copy, part), { recursive: true });
        }
        fs.symlinkSync(path.join(__dirname, '..', 'node_modules'), path.join(copy, 'node_modules'));
        fs.symlinkSync(file, path.join(copy, 'libvelquin.so.1'));
        const from = `const p = require(${JSON.stringify(copy)}); p.version();
            console.log(require(${JSON.stringify(path.join(copy, 'lib', 'library'))}).loadedPath())`;
        assert.equal(run(from, {}).trim(), path.join(copy, 'libvelquin.so.1'));
    } finally {
        fs.rmSync(copy, { recursive: true, force: true });
    }

    const missing = '/nonexistent/libvelquin.so.1';
    assert.throws(
        () => run(`${pkg}.version()`, { VELQUIN_LIBRARY: missing }),
        (error) =>
            error.stderr.includes(
                `libvelquin not found (set VELQUIN_LIBRARY to its path); tried:\n  ${missing}: `,
            ),
    );
    // Once loaded, another file is refused.
    assert.throws(
        () => version('/elsewhere/libvelquin.so.1'),
        /libvelquin is loaded from .* already/,
    );
});

test('Terminals dropped without close() are freed when collected', () => {
    // Each holds one of koffi's 8192 slots for registered callbacks until it is freed. A full
    // collection (gc() without arguments), then a turn of the loop for the finalizers.
    const pkg = JSON.stringify(path.join(__dirname, '..'));
    const script = `
        const { Terminal } = require(${pkg});
        const turn = () => new Promise(setImmediate);
        (async () => {
            for (let i = 0; i < 9000; i++) {
                new Terminal({ comm: 'TCP' });
                if (i % 1000 === 999) await turn().then(() => gc()).then(turn);
            }
        })();`;
    execFileSync(process.execPath, ['--expose-gc', '-e', script], { stdio: 'pipe' });
});
