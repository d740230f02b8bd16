'use strict';
// A sale of 10.00, then a tip of 3.00 added to it: the adjust names the sale by its RefNum,
// and the terminal answers with the new total.
//
//   node tip_adjust.js HOST PORT
const { Terminal } = require('velquin');

async function main([host, port]) {
    const terminal = new Terminal({ comm: 'TCP', ip: host, port, timeout: 60000 });
    try {
        const sale = await terminal.payment({ tender: 'CREDIT', trans: 'SALE', amount: 1000 });
        if (!sale.approved)
            throw new Error(`the sale was not approved: ${sale.message} ${sale.detail}`);
        const adjusted = await terminal.payment({
            tender: 'CREDIT',
            trans: 'ADJUST',
            TipAmt: 300,
            OrigRefNum: sale.response.RefNum,
        });
        console.log(
            'tip adjust',
            adjusted.outcome,
            'new total',
            adjusted.amounts.ApprovedAmount,
            'cents',
        );
        return adjusted.approved && adjusted.amounts.ApprovedAmount === 1300 ? 0 : 1;
    } finally {
        terminal.close();
    }
}

main(process.argv.slice(2)).then((status) => (process.exitCode = status));
