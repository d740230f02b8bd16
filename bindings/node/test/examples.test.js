'use strict';
// Every example against velquin-sim, as a register would run it: each must exit 0 (it did
// what it shows).

const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { test, before, after } = require('node:test');
const { promisify } = require('node:util');
const { Terminal } = require('..');
const { startSim, inTempDir } = require('./sim');

const execute = promisify(execFile);
const examples = path.join(__dirname, '..', 'examples');
const dir = inTempDir(); // the examples' logs, journal and books go here

// A terminal as in a shop; one that waits a second for the card (the events show its status
// reports); one that waits a minute (cancel_sale cancels at once); one that loses every
// payment's reply (the recovery).
const FLAGS = {
    shop: [],
    card: ['--card-delay', '1000'],
    slow: ['--card-delay', '60000'],
    lossy: ['--lose-reply-rate', '1'],
};
const sims = {};
before(async () => {
    for (const [name, flags] of Object.entries(FLAGS)) sims[name] = await startSim(...flags);
});
after(() => Promise.all(Object.values(sims).map((sim) => sim.stop())));

/** Runs the example against the simulator `sim`; fails with what it printed unless it exits 0. */
async function run(example, sim) {
    const args = [path.join(examples, example), '127.0.0.1', String(sims[sim].port)];
    try {
        return (await execute(process.execPath, args)).stdout;
    } catch (error) {
        assert.fail(`${example} exited ${error.code}:\n${error.stdout}${error.stderr}`);
    }
}

const CASES = [
    ['sale.js', 'shop', /^Accepted: SUCC/],
    ['void_sale.js', 'shop', /^void approved/m],
    ['refund.js', 'shop', /^refunded 1000 cents$/m],
    ['tip_adjust.js', 'shop', /^the card is charged 2300 cents in all$/m],
    ['events.js', 'card', /StatusReport +insert, swipe or tap the card/],
    ['cancel_sale.js', 'slow', /^cancelled at the terminal: 100002 ABORTED$/m],
];
for (const [example, sim, shows] of CASES) {
    test(example, { timeout: 60000 }, async () => assert.match(await run(example, sim), shows));
}

test(
    'recover_lost_reply.js books what a register that died left, and its own lost sale, once',
    { timeout: 60000 },
    async () => {
        // The register that died: a sale whose reply was lost, left pending in the journal.
        const died = new Terminal({
            comm: 'TCP',
            ip: '127.0.0.1',
            port: sims.lossy.port,
            timeout: 60000,
            journal: 'journal.jsonl',
        });
        const lost = await died.payment({ tender: 'CREDIT', trans: 'SALE', amount: 700 });
        assert.equal(lost.outcome, 'Unknown');
        died.close();

        const out = await run('recover_lost_reply.js', 'lossy');
        const books = fs.readFileSync(path.join(dir, 'books.txt'), 'utf8').trim().split('\n');
        assert.equal(books.length, 2, out);
        assert.equal(books[0].split(' ')[0], lost.ecrRefNum);
        assert.match(books[0], / 700$/);
        assert.match(books[1], /^VQ[0-9A-Z]{4}\d{14} \S+ \S+ 1250$/);
        const journal = new Terminal({ journal: path.join(dir, 'journal.jsonl') });
        assert.deepEqual(await journal.unacknowledged(), []);
        journal.close();

        // Run again: nothing is left to book, and its own sale is booked once more, no other.
        await run('recover_lost_reply.js', 'lossy');
        const again = fs.readFileSync(path.join(dir, 'books.txt'), 'utf8').trim().split('\n');
        assert.deepEqual(again.slice(0, 2), books);
        assert.equal(new Set(again.map((line) => line.split(' ')[0])).size, 3);
    },
);
