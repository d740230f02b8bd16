'use strict';
// A sale, then a refund of part of it: node refund.js HOST PORT
//
// The customer brings back one item. A refund is a return: money goes back to the card, so
// the customer presents the card again and the return carries the amount. Naming the sale
// (OrigRefNum: the sale reply's RefNum) lets the terminal and the host match the refund to
// it. Unlike a void, a return also works after the batch was closed.
//
// Exit status: 0 when the sale was approved and then the refund; 1 when the terminal refused
// one of them; 2 when one was not delivered (nothing happened at the terminal: safe to try
// again), on a failure or a usage error; 4 when the outcome of one is unknown (never run it
// again first: recover it, see recover_lost_reply.js).
const { Terminal } = require('velquin');

/** Ends the example with an exit status. */
class Exit {
    constructor(status) {
        this.status = status;
    }
}

/** Runs one payment and says what the register does with its outcome (docs/recovery.md):
 * the result, or an Exit thrown. */
async function pay(terminal, what, request) {
    const r = await terminal.payment(request);
    if (r.outcome === 'Accepted') {
        console.log(
            `${what} approved: RefNum ${r.response.RefNum}, AuthCode ${r.response.AuthCode}`,
        );
        return r;
    }
    if (r.outcome === 'Refused') {
        // declined, aborted, format error...
        console.log(`${what} refused: ${r.response.ResultCode} ${r.response.ResultTxt}`);
        throw new Exit(1);
    }
    if (r.outcome === 'NotDelivered') {
        // the terminal cannot have acted
        console.error(`${what} not delivered: ${r.message} ${r.detail} (safe to try again)`);
        throw new Exit(2);
    }
    // Unknown: it may have reached the terminal.
    console.error(
        `${what}: outcome unknown: ${r.message} ${r.detail} (do not run it again: recover it first)`,
    );
    throw new Exit(4);
}

async function main(host, port) {
    // timeout in milliseconds: long enough for the customer and the card.
    const terminal = new Terminal({ comm: 'TCP', ip: host, port, timeout: 60000 });
    try {
        // amount in whole cents: 25.00; ECRRefNum: the register's own reference of the sale.
        const sale = await pay(terminal, 'sale', {
            tender: 'CREDIT',
            trans: 'SALE',
            amount: 2500,
            ECRRefNum: 'REFUND-1',
        });
        // Back to the same kind of card: one item of 10.00.
        const refund = await pay(terminal, 'refund', {
            tender: 'CREDIT',
            trans: 'RETURN',
            amount: 1000,
            OrigRefNum: sale.response.RefNum,
            ECRRefNum: 'REFUND-2',
        });
        console.log(`refunded ${refund.amounts.ApprovedAmount} cents`);
        return 0;
    } finally {
        terminal.close();
    }
}

const args = process.argv.slice(2);
if (args.length !== 2) {
    console.error('usage: node refund.js HOST PORT');
    process.exit(2);
}
main(...args).then(
    (status) => (process.exitCode = status),
    (error) => {
        if (!(error instanceof Exit)) console.error(error.message);
        process.exitCode = error instanceof Exit ? error.status : 2;
    },
);
