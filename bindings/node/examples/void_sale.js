'use strict';
// A sale, then its void: node void_sale.js HOST PORT
//
// The customer changes their mind before the batch is closed. The register voids the sale
// by the reference number the terminal gave it (the sale reply's RefNum); a void needs no
// card and no amount, and takes the sale out of the batch totals. After the batch close,
// refund with a return instead (refund.js).
//
// Exit status: 0 when the sale was approved and then voided; 1 when the terminal refused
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
        // amount in whole cents: 12.50; ECRRefNum: the register's own reference of the sale.
        const sale = await pay(terminal, 'sale', {
            tender: 'CREDIT',
            trans: 'SALE',
            amount: 1250,
            ECRRefNum: 'VOID-1',
        });
        // Keep the terminal's reference of every approved payment until its batch is closed:
        // the void names the sale by it, with the sale's tender.
        await pay(terminal, 'void', {
            tender: 'CREDIT',
            trans: 'VOID SALE',
            OrigRefNum: sale.response.RefNum,
            ECRRefNum: 'VOID-2',
        });
        return 0;
    } finally {
        terminal.close();
    }
}

const args = process.argv.slice(2);
if (args.length !== 2) {
    console.error('usage: node void_sale.js HOST PORT');
    process.exit(2);
}
main(...args).then(
    (status) => (process.exitCode = status),
    (error) => {
        if (!(error instanceof Exit)) console.error(error.message);
        process.exitCode = error instanceof Exit ? error.status : 2;
    },
);
