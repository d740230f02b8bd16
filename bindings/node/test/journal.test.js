'use strict';
// The journal through the package: a lost reply found again by a recovery, the listings and
// the acknowledgement.

const assert = require('node:assert/strict');
const path = require('node:path');
const { test, after } = require('node:test');
const { Terminal, VelquinError } = require('..');
const { startSim, inTempDir } = require('./sim');

const dir = inTempDir();
const sims = [];
after(() => Promise.all(sims.map((sim) => sim.stop())));

async function terminal(journal, ...flags) {
    const s = await startSim(...flags);
    sims.push(s);
    return new Terminal({
        comm: 'TCP',
        ip: '127.0.0.1',
        port: s.port,
        timeout: 20000,
        journal: path.join(dir, journal),
    });
}

test(
    'a sale whose reply was lost is recovered from the terminal, then acknowledged',
    { timeout: 60000 },
    async () => {
        const t = await terminal('lost.jsonl', '--lose-reply-rate', '1');
        const r = await t.payment({ tender: 'CREDIT', trans: 'SALE', amount: 1250 });
        assert.equal(r.outcome, 'Unknown', r.detail);
        assert.match(r.ecrRefNum, /^VQ[0-9A-Z]{4}\d{14}$/); // given by the journal
        const [pending] = await t.pending();
        assert.deepEqual([pending.ECRRefNum, pending.Amount], [r.ecrRefNum, '1250']);

        const [answer] = await t.recover(r.ecrRefNum);
        assert.deepEqual(
            [answer.JournalId, answer.Resolution, answer.ApprovedAmount],
            [pending.JournalId, 'Accepted', '1250'],
        );
        assert.deepEqual(await t.pending(), []);

        const [entry] = await t.unacknowledged();
        assert.deepEqual(
            [entry.JournalId, entry.Outcome, entry.State],
            [pending.JournalId, 'Accepted', 'resolved'],
        );
        await t.acknowledge(entry.JournalId);
        assert.deepEqual(await t.unacknowledged(), []);
        await assert.rejects(
            t.acknowledge('no-such'),
            (error) =>
                error instanceof VelquinError &&
                error.code === 'VELQUIN_E_NAME' &&
                /no journal entry/.test(error.message),
        );
        await assert.rejects(
            t.recover('no-such'),
            (error) => error.code === 'VELQUIN_E_FAILED' && error.message !== '',
        );
        t.close();
    },
);

test('a journal that cannot be read rejects the listings with the reason', async () => {
    // A folder where the journal file should be.
    const t = new Terminal({ comm: 'TCP', ip: '127.0.0.1', port: 9, journal: dir });
    for (const call of [() => t.pending(), () => t.unacknowledged(), () => t.recover()]) {
        await assert.rejects(
            call(),
            (error) => error.code === 'VELQUIN_E_FAILED' && error.message !== '',
        );
    }
    t.close();
});
