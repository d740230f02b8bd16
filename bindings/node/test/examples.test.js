'use strict';
// Every example against velquin-sim: each must end with exit status 0.

const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const path = require('node:path');
const { test, after } = require('node:test');
const { promisify } = require('node:util');
const { startSim, inTempDir } = require('./sim');

const run = promisify(execFile);
const examples = path.join(__dirname, '..', 'examples');
inTempDir(); // the examples' logs and journal go here

const sims = [];
after(() => Promise.all(sims.map((sim) => sim.stop())));

// Example, the simulator's flags it is meant for.
const CASES = [
    ['sale.js', []],
    ['void.js', []],
    ['refund.js', []],
    ['tip_adjust.js', []],
    ['events.js', ['--card-delay', '600']],
    ['cancel.js', ['--card-delay', '8000']],
    ['recovery.js', ['--lose-reply-rate', '1']],
];

for (const [example, flags] of CASES) {
    test(example, { timeout: 60000 }, async () => {
        const sim = await startSim(...flags);
        sims.push(sim);
        const { stdout } = await run(process.execPath, [
            path.join(examples, example),
            '127.0.0.1',
            String(sim.port),
        ]).catch((error) =>
            assert.fail(`${example} failed (${error.code}):\n${error.stdout}${error.stderr}`),
        );
        assert.notEqual(stdout, '');
    });
}
