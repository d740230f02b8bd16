'use strict';
// The velquin package against velquin-sim over loopback TCP.

const assert = require('node:assert/strict');
const { test, after } = require('node:test');
const { Terminal, VelquinError, version } = require('..');
const { startSim, inTempDir } = require('./sim');

const TIMEOUT_MS = 20000; // bound of every transaction here
const BOUND = { timeout: 60000 }; // of every test

inTempDir();
const sims = [];
after(() => Promise.all(sims.map((sim) => sim.stop())));

async function sim(...flags) {
    const started = await startSim(...flags);
    sims.push(started);
    return started;
}

function terminal(s, options = {}) {
    return new Terminal({
        comm: 'TCP',
        ip: '127.0.0.1',
        port: s.port,
        timeout: TIMEOUT_MS,
        ...options,
    });
}

/** Runs `how(event)` once, at the first status report of the card wait (as a cashier's
 * button would come), and records the kinds seen. */
function onFirstStatus(t, how) {
    const kinds = [];
    let done = false;
    t.on('event', (e) => {
        kinds.push(e.kind);
        if (e.kind === 'StatusReport' && !done) {
            done = true;
            how(e);
        }
    });
    return kinds;
}

test(
    'a credit sale is approved, with its events in order before the promise resolves',
    BOUND,
    async () => {
        const s = await sim('--card-delay', '600');
        const fromOption = [];
        const t = terminal(s, { onEvent: (e) => fromOption.push(e) });
        const seen = [];
        t.on('event', (e) => seen.push(e));
        const r = await t.payment({
            tender: 'CREDIT',
            trans: 'SALE',
            amount: 1250,
            ECRRefNum: 'A-1',
        });
        t.close();

        assert.deepEqual(
            [r.code, r.message, r.outcome, r.detail, r.ecrRefNum],
            ['OK', 'SUCC', 'Accepted', '', 'A-1'],
        );
        assert.equal(r.approved, true);
        assert.equal(r.response.ResultCode, '000000');
        assert.equal(r.response.ApprovedAmount, '1250');
        assert.equal(r.amounts.ApprovedAmount, 1250);
        assert.ok(!('Code' in r.response) && !('ECRRefNum' in r.response));
        assert.equal(t.lastResult, r);

        assert.deepEqual(fromOption, seen);
        const kinds = seen.map((e) => e.kind);
        assert.deepEqual(kinds.slice(0, 4), [
            'Connecting',
            'Connected',
            'RequestSent',
            'RequestAcknowledged',
        ]);
        assert.deepEqual(seen[0].data, { link: 'TCP', peer: `127.0.0.1:${s.port}` });
        assert.deepEqual(seen[2].data, { frame: 1, frames: 1 });
        // A status report during the card wait reached this thread while the sale ran: the
        // blocking call is off the event loop.
        assert.ok(
            kinds.indexOf('StatusReport') > 0 &&
                kinds.indexOf('StatusReport') < kinds.indexOf('ReplyReceived'),
        );
        assert.ok(seen.filter((e) => e.kind === 'StatusReport').every((e) => e.data.status === 1));
        assert.deepEqual(seen[kinds.indexOf('ReplyReceived')].data, {
            command: 'T01',
            resultCode: '000000',
        });
        assert.equal(kinds.at(-1), 'Finished');
        assert.equal(seen.at(-1).data.outcome, 'Accepted');
        assert.equal(seen.at(-1).data.ECRRefNum, 'A-1');
        const ms = seen.map((e) => e.ms);
        assert.deepEqual(
            ms,
            [...ms].sort((a, b) => a - b),
        );
    },
);

test('a sale above the decline limit is refused', BOUND, async () => {
    const s = await sim('--decline-above', '10000');
    const t = terminal(s);
    const r = await t.payment({ tender: 'CREDIT', trans: 'SALE', amount: 20000 });
    t.close();
    assert.deepEqual([r.code, r.outcome, r.approved], ['OK', 'Refused', false]);
    assert.deepEqual([r.response.ResultCode, r.response.ResultTxt], ['100001', 'DECLINE']);
    assert.equal(r.amounts.ApprovedAmount, 0);
});

test('reports, variables and the batch close', BOUND, async () => {
    const s = await sim();
    const t = terminal(s);
    assert.ok((await t.payment({ tender: 'CREDIT', trans: 'SALE', amount: 250n })).approved);
    const report = await t.report({ trans: 'LOCALTOTALREPORT', edc: 'CREDIT' });
    assert.ok(report.approved, report.message);
    assert.ok((await t.manage({ trans: 'SETVAR', VarName: 'x', VarValue: '42' })).approved);
    assert.equal((await t.manage({ trans: 'GETVAR', VarName: 'x' })).response.VarValue, '42');
    const closed = await t.batch({ trans: 'BATCHCLOSE', edc: 'ALL' });
    t.close();
    assert.ok(closed.approved, closed.message);
    assert.equal(closed.amounts.CreditAmount, 250);
});

test(
    'aborting the signal during the card wait cancels the sale at the terminal',
    BOUND,
    async () => {
        const s = await sim('--card-delay', '8000');
        const t = terminal(s);
        const controller = new AbortController();
        const kinds = onFirstStatus(t, () => controller.abort());
        const r = await t.payment(
            { tender: 'CREDIT', trans: 'SALE', amount: 100 },
            { signal: controller.signal },
        );
        // The promise settles with the terminal's answer: the cancel may come too late.
        assert.deepEqual([r.code, r.outcome], ['OK', 'Refused']);
        assert.deepEqual([r.response.ResultCode, r.response.ResultTxt], ['100002', 'ABORTED']);
        assert.ok(
            kinds.includes('CancelSent') &&
                kinds.indexOf('CancelSent') < kinds.indexOf('ReplyReceived'),
        );

        // A signal aborted before the call: rejected with its reason, nothing sent.
        const sent = [];
        t.on('event', (e) => sent.push(e));
        await assert.rejects(
            t.payment(
                { tender: 'CREDIT', trans: 'SALE', amount: 100 },
                { signal: controller.signal },
            ),
            (error) => error === controller.signal.reason,
        );
        assert.deepEqual(sent, []);
        assert.equal(t.lastResult, r);
        // cancel() works without a signal too.
        t.removeAllListeners('event');
        const again = t.payment({ tender: 'CREDIT', trans: 'SALE', amount: 100 });
        onFirstStatus(t, () => t.cancel());
        assert.equal((await again).response.ResultCode, '100002');
        t.close();
    },
);

test(
    'a second call while a sale runs is rejected at once and the sale goes on',
    BOUND,
    async () => {
        const s = await sim('--card-delay', '8000');
        const t = terminal(s);
        const refusals = [];
        const refuse = (promise) =>
            promise.then(
                () => refusals.push('resolved'),
                (error) => refusals.push(error),
            );
        onFirstStatus(t, () => {
            // From the event handler, on the loop thread while the library's thread waits for it.
            refuse(t.payment({ tender: 'CREDIT', trans: 'SALE', amount: 100 }));
            refuse(t.pending());
            setImmediate(() => {
                // And from elsewhere on the loop, as a double click would.
                refuse(t.batch({ trans: 'BATCHCLOSE' })).then(() => t.cancel());
            });
        });
        const running = t.payment({ tender: 'CREDIT', trans: 'SALE', amount: 100 });
        const r = await running;
        t.close();
        assert.equal(refusals.length, 3);
        for (const error of refusals) {
            assert.ok(error instanceof VelquinError, String(error));
            assert.equal(error.code, 'VELQUIN_E_BUSY');
            assert.equal(
                error.message,
                'TRANSACTION IN PROGRESS: payment SALE is running; this call sent nothing',
            );
        }
        // The running sale kept its own result: cancelled by the terminal, not overwritten.
        assert.deepEqual([r.code, r.outcome, r.response.ResultCode], ['OK', 'Refused', '100002']);
        assert.equal(t.lastResult, r);
    },
);

test('two terminals run their sales in parallel', BOUND, async () => {
    const s = await sim('--card-delay', '300');
    const run = async (name) => {
        const t = terminal(s);
        const results = [];
        for (let i = 0; i < 2; i++)
            results.push(
                await t.payment({
                    tender: 'CREDIT',
                    trans: 'SALE',
                    amount: 100 + i,
                    ECRRefNum: `${name}-${i}`,
                }),
            );
        t.close();
        return results;
    };
    for (const results of await Promise.all([run('a'), run('b')])) {
        assert.deepEqual(
            results.map((r) => [r.approved, r.amounts.ApprovedAmount]),
            [
                [true, 100],
                [true, 101],
            ],
        );
    }
});

test(
    'amounts are whole cents only: anything else is refused with a hint, nothing sent',
    BOUND,
    async () => {
        const s = await sim();
        const t = terminal(s);
        const sent = [];
        t.on('event', (e) => sent.push(e.kind));
        const cases = [
            [{ amount: 12.5 }, /^Amount "12\.5" is not an amount: .* \(12\.5 is 1250\)$/],
            [{ amount: '12.50' }, /^Amount "12\.50" is not an amount: .* \(12\.50 is 1250\)$/],
            [{ amount: true }, /^Amount "true" is not an amount/],
            [{ amount: -100 }, /without a sign/],
            [{ amount: '' }, /^Amount "" is not an amount/],
            [{ amount: 100, TipAmt: false }, /^TipAmt "false" is not an amount/],
            [
                { amount: 2 ** 60 },
                /^Amount \d+ is beyond the integers a number holds exactly: pass a BigInt/,
            ],
        ];
        for (const [properties, reason] of cases) {
            await assert.rejects(
                t.payment({ tender: 'CREDIT', trans: 'SALE', ...properties }),
                (error) => {
                    assert.ok(error instanceof VelquinError, String(error));
                    assert.equal(error.code, 'VELQUIN_E_VALUE');
                    assert.match(error.message, reason);
                    return true;
                },
            );
        }
        assert.deepEqual(sent, []);
        assert.equal(t.lastResult, null);
        // Whole cents as a number, a BigInt or a text of digits go through.
        for (const amount of [1250, 1250n, '1250']) {
            assert.equal(
                (await t.payment({ tender: 'CREDIT', trans: 'SALE', amount })).amounts
                    .ApprovedAmount,
                1250,
            );
        }
        t.close();
    },
);

test('a bad request property is refused before anything is sent', BOUND, async () => {
    const s = await sim();
    const t = terminal(s);
    const cases = [
        [{ Bogus: '1' }, 'VELQUIN_E_NAME', /no property "Bogus"/],
        [{ tender: 'PLASTIC' }, 'VELQUIN_E_VALUE', /TenderType takes a number or a known name/],
        [{ TransType: '2x' }, 'VELQUIN_E_VALUE', /TransType/],
        [{ ECRRefNum: 'A\0B' }, 'VELQUIN_E_VALUE', /ECRRefNum holds a NUL character/],
    ];
    for (const [properties, code, reason] of cases) {
        await assert.rejects(
            t.payment(properties),
            (error) => error.code === code && reason.test(error.message),
        );
    }
    await assert.rejects(t.batch({ trans: 'BATCHCLOSE', Amount: '1' }), /no property "Amount"/);
    await assert.rejects(t.payment({ ExtData: { a: 1 } }), TypeError);
    // The Terminal is not held by a refused call.
    assert.ok((await t.payment({ tender: 'CREDIT', trans: 'SALE', amount: 1 })).approved);
    t.close();
});

test('bad settings throw from the constructor', () => {
    const cases = [
        [{ comm: 'PIGEON' }, /CommType takes UART, TCP/],
        [{ port: 'ten' }, /PORT takes a whole number/],
        [{ TIMEOUT: 'soon' }, /TIMEOUT takes a whole number/],
        [{ log: { LOGCOLOUR: '1' } }, /no log setting "LOGCOLOUR"/],
        [{ ip: '127.0.0.1\0x' }, /NUL character/],
        [{ colour: 'red' }, /unknown option "colour"/],
    ];
    for (const [settings, reason] of cases) assert.throws(() => new Terminal(settings), reason);
});

test('an event handler that throws does not stop the sale', BOUND, async () => {
    const s = await sim();
    const t = terminal(s);
    t.on('event', () => {
        throw new Error('display gone');
    });
    const warnings = [];
    const warned = (w) => warnings.push(w);
    process.on('warning', warned);
    const r = await t.payment({ tender: 'CREDIT', trans: 'SALE', amount: 100 });
    t.close();
    // Warnings are emitted on the next tick.
    await new Promise(setImmediate);
    process.off('warning', warned);
    assert.ok(r.approved);
    // Once for the transaction, not for each of its events.
    assert.equal(warnings.length, 1);
    assert.equal(warnings[0].name, 'VelquinWarning');
    assert.match(
        warnings[0].message,
        /^the event handler failed on Connecting: Error: display gone/,
    );
});

test('close() during a sale frees the client once the sale has ended', BOUND, async () => {
    const s = await sim('--card-delay', '300');
    const t = terminal(s);
    const running = t.payment({ tender: 'CREDIT', trans: 'SALE', amount: 100 });
    t.close();
    assert.ok((await running).approved);
    await assert.rejects(
        t.payment({ tender: 'CREDIT', trans: 'SALE', amount: 100 }),
        /the Terminal is closed/,
    );
    assert.equal(t.reportedStatus(), -1);
    t.cancel(); // a no-op once closed
});

test('version', () => {
    assert.match(version(), /^\d+\.\d+\.\d+$/);
});
