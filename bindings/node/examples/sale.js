'use strict';
// A credit sale: node sale.js HOST PORT [AMOUNT]
//
// Exit status: 0 when the terminal approved; 1 when it refused (declined, aborted...); 2 when
// the sale was not delivered (nothing happened at the terminal: safe to try again), on a
// failure or a usage error; 4 when its outcome is unknown (never run it again first: recover
// it, see recover_lost_reply.js).
const { Terminal } = require('velquin');

async function main(host, port, amount) {
    // timeout in milliseconds: long enough for the customer and the card.
    const terminal = new Terminal({ comm: 'TCP', ip: host, port, timeout: 60000 });
    let r;
    try {
        // amount in whole cents (100 is 1.00); ECRRefNum: the register's own reference.
        r = await terminal.payment({
            tender: 'CREDIT',
            trans: 'SALE',
            amount,
            ECRRefNum: 'SALE-1',
        });
    } finally {
        terminal.close();
    }
    console.log(`${r.outcome}: ${r.message} ${r.detail}`.trim());
    for (const name of ['ResultCode', 'ResultTxt', 'AuthCode', 'CardType', 'BogusAccountNum']) {
        // Card data comes masked: the account's last four digits.
        if (r.response[name]) console.log(name.padEnd(16), r.response[name]);
    }
    if (r.amounts.ApprovedAmount !== undefined)
        console.log('approved'.padEnd(16), r.amounts.ApprovedAmount, 'cents');
    return { Accepted: 0, Refused: 1, NotDelivered: 2 }[r.outcome] ?? 4; // Unknown: 4
}

const args = process.argv.slice(2);
if (args.length !== 2 && args.length !== 3) {
    console.error('usage: node sale.js HOST PORT [AMOUNT]');
    process.exit(2);
}
main(args[0], args[1], args[2] ?? 100).then(
    (status) => (process.exitCode = status),
    (error) => {
        console.error(error.message); // a refused setting or property: nothing was sent
        process.exitCode = 2;
    },
);
