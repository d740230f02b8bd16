'use strict';
// A sale that tells the cashier what is going on: node events.js HOST PORT
//
// Every step of a transaction reaches the Terminal's 'event' listeners as it happens:
// connecting, the request sent and acknowledged, the terminal's status reports while it
// waits for the card, the reply, and always last Finished (docs/events.md). A register shows
// them on its display. They run on the event loop's thread, in order, all before the
// payment's promise settles; the link waits for them, so keep them quick.
//
// Exit status: 0 when the sale was approved and its events ended with one Finished; 1 when
// the terminal refused the sale or the events did not end so; 2 when the sale was not
// delivered (safe to try again), on a failure or a usage error; 4 when its outcome is unknown
// (never run it again first: recover it, see recover_lost_reply.js).
const { Terminal } = require('velquin');

/** What the cashier's display says for a step. */
function display(event) {
    const d = event.data;
    switch (event.kind) {
        case 'Connecting':
            return `connecting to ${d.peer} over ${d.link}`;
        case 'Connected':
            return 'connected';
        case 'RequestSent':
            return `request sent (frame ${d.frame} of ${d.frames})`;
        case 'RequestAcknowledged':
            return 'the terminal has the request';
        case 'Nak':
            return 'the terminal refused the frame; sending it again';
        case 'StatusReport':
            // What a value means is the terminal's: 1 is velquin-sim's "waiting for the card".
            return d.status === 1 ? 'insert, swipe or tap the card' : `status ${d.status}`;
        case 'ReplyReceived':
            return `reply ${d.command}, result ${d.resultCode}`;
        case 'CancelSent':
            return 'cancel sent to the terminal';
        default:
            return `finished: ${d.msg}`; // Finished
    }
}

async function main(host, port) {
    // timeout in milliseconds: long enough for the customer and the card.
    const terminal = new Terminal({ comm: 'TCP', ip: host, port, timeout: 60000 });
    const kinds = [];
    terminal.on('event', (event) => {
        kinds.push(event.kind);
        console.log(
            `${String(event.ms).padStart(6)} ms  ${event.kind.padEnd(20)} ${display(event)}`,
        );
    });
    let r;
    try {
        // amount in whole cents: 12.50; ECRRefNum: the register's own reference of the sale.
        r = await terminal.payment({
            tender: 'CREDIT',
            trans: 'SALE',
            amount: 1250,
            ECRRefNum: 'EVENTS-1',
        });
    } finally {
        terminal.close();
    }
    // Every event came before the promise settled: the list is complete. (A transaction that
    // fails before the link opens has only Finished.)
    if (kinds.at(-1) !== 'Finished' || kinds.filter((k) => k === 'Finished').length !== 1) {
        console.error('the events did not end with one Finished');
        return 1;
    }
    if (r.outcome === 'Accepted') {
        console.log(`approved: RefNum ${r.response.RefNum}`);
        return 0;
    }
    if (r.outcome === 'Refused') {
        console.log(`refused: ${r.response.ResultTxt}`);
        return 1;
    }
    if (r.outcome === 'NotDelivered') {
        console.error(`not delivered: ${r.message} ${r.detail} (safe to try again)`);
        return 2;
    }
    console.error(`outcome unknown: ${r.message} ${r.detail} (do not run it again: recover it)`);
    return 4;
}

const args = process.argv.slice(2);
if (args.length !== 2) {
    console.error('usage: node events.js HOST PORT');
    process.exit(2);
}
main(...args).then(
    (status) => (process.exitCode = status),
    (error) => {
        console.error(error.message); // a refused setting or property: nothing was sent
        process.exitCode = 2;
    },
);
