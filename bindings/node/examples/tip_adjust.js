'use strict';
// A restaurant sale, then its tip: node tip_adjust.js HOST PORT
//
// The card is charged for the bill at the table; the guest writes the tip on the receipt
// afterwards, and the register adds it to the sale by the reference number the terminal gave
// the sale (its reply's RefNum). An adjust needs no card and no signature. TipAmt is the
// whole tip, not what is added to it: adjusting again replaces the tip. Do not repeat the
// sale amount in the adjust.
//
// Exit status: 0 when the sale was approved and then the tip, for the expected total; 1 when
// the terminal refused one of them or approved another total; 2 when one was not delivered
// (nothing happened at the terminal: safe to try again), on a failure or a usage error; 4
// when the outcome of one is unknown (never run it again first: recover it, see
// recover_lost_reply.js).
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
    let adjust;
    try {
        // The bill without the tip, in whole cents: 20.00.
        const sale = await pay(terminal, 'sale', {
            tender: 'CREDIT',
            trans: 'SALE',
            amount: 2000,
            ECRRefNum: 'TIP-1',
        });
        // The whole tip: 3.00.
        adjust = await pay(terminal, 'tip adjust', {
            tender: 'CREDIT',
            trans: 'ADJUST',
            OrigRefNum: sale.response.RefNum,
            TipAmt: 300,
            ECRRefNum: 'TIP-2',
        });
    } finally {
        terminal.close();
    }
    // The reply's approved amount is the sale's new total: book that.
    const total = adjust.amounts.ApprovedAmount;
    console.log(`the card is charged ${total} cents in all`);
    if (total !== 2300) {
        console.error('expected a total of 2300: check the sale at the terminal');
        return 1;
    }
    return 0;
}

const args = process.argv.slice(2);
if (args.length !== 2) {
    console.error('usage: node tip_adjust.js HOST PORT');
    process.exit(2);
}
main(...args).then(
    (status) => (process.exitCode = status),
    (error) => {
        if (!(error instanceof Exit)) console.error(error.message);
        process.exitCode = error instanceof Exit ? error.status : 2;
    },
);
