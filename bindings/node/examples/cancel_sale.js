'use strict';
// A sale the cashier cancels while the terminal waits for the card: node cancel_sale.js HOST PORT
//
// The sale runs off the event loop, so the register's loop stays free for the Cancel button.
// The button aborts the AbortSignal given to payment(), which asks the terminal to cancel:
// before the request went out the sale ends at once with nothing sent; after, the terminal
// gets the cancel command, and its answer (usually ABORTED) is the result. The terminal may
// have approved the sale just before the cancel arrived: the outcome, not the button, says
// whether the customer paid, which is why the promise resolves with it rather than rejecting.
//
// Here the "button" is pressed as soon as the terminal reports that it waits for the card
// (velquin-sim --card-delay 60000 waits a minute, and answers a cancel at once).
//
// Exit status: 0 when the sale was cancelled; 1 when it was approved or declined all the
// same; 2 when it was not delivered for another reason, on a failure or a usage error; 4 when
// its outcome is unknown (never run it again first: recover it, see recover_lost_reply.js).
const { Terminal } = require('velquin');

async function main(host, port) {
    // timeout in milliseconds: the cashier, not the time-out, ends this one.
    const terminal = new Terminal({ comm: 'TCP', ip: host, port, timeout: 120000 });
    const cancelButton = new AbortController();
    terminal.on('event', (event) => {
        // What a value means is the terminal's: 1 is velquin-sim's "waiting for the card".
        // The button is pressed elsewhere in the loop, as a click handler would run.
        if (
            event.kind === 'StatusReport' &&
            event.data.status === 1 &&
            !cancelButton.signal.aborted
        ) {
            console.log('the terminal waits for the card; the cashier presses Cancel');
            setImmediate(() => cancelButton.abort());
        }
    });
    let r;
    try {
        // amount in whole cents: 12.50; ECRRefNum: the register's own reference.
        r = await terminal.payment(
            { tender: 'CREDIT', trans: 'SALE', amount: 1250, ECRRefNum: 'CANCEL-1' },
            { signal: cancelButton.signal },
        );
    } finally {
        terminal.close();
    }

    if (r.outcome === 'Accepted') {
        // Too late: the terminal approved before the cancel took effect. The customer paid;
        // book the sale, and void it if it is still not wanted (void_sale.js).
        console.log(`approved before the cancel took effect: RefNum ${r.response.RefNum}`);
        return 1;
    }
    if (r.outcome === 'Refused') {
        if (r.response.ResultCode === '100002') {
            // ABORTED: the cancel took effect
            console.log(`cancelled at the terminal: 100002 ${r.response.ResultTxt}`);
            return 0;
        }
        console.log(`declined: ${r.response.ResultCode} ${r.response.ResultTxt}`);
        return 1;
    }
    if (r.outcome === 'NotDelivered') {
        if (r.message === 'TRANSACTION CANCELLED') {
            // before the request went out
            console.log('cancelled before anything was sent');
            return 0;
        }
        console.error(`not delivered: ${r.message} ${r.detail} (safe to try again)`);
        return 2;
    }
    // Unknown: no answer to the sale nor to the cancel; the customer may have paid.
    console.error(`outcome unknown: ${r.message} ${r.detail} (do not run it again: recover it)`);
    return 4;
}

const args = process.argv.slice(2);
if (args.length !== 2) {
    console.error('usage: node cancel_sale.js HOST PORT');
    process.exit(2);
}
main(...args).then(
    (status) => (process.exitCode = status),
    (error) => {
        console.error(error.message); // a refused setting or property: nothing was sent
        process.exitCode = 2;
    },
);
