'use strict';
// A sale, then its void: the void names the sale by the RefNum the terminal gave it.
//
//   node void.js HOST PORT
const { Terminal } = require('velquin');

async function main([host, port]) {
    const terminal = new Terminal({ comm: 'TCP', ip: host, port, timeout: 60000 });
    try {
        const sale = await terminal.payment({ tender: 'CREDIT', trans: 'SALE', amount: 1250 });
        if (!sale.approved)
            throw new Error(`the sale was not approved: ${sale.message} ${sale.detail}`);
        const voided = await terminal.payment({
            tender: 'CREDIT',
            trans: 'VOID SALE',
            OrigRefNum: sale.response.RefNum,
        });
        console.log(
            'void of sale',
            sale.response.RefNum,
            voided.outcome,
            voided.response.ResultCode,
        );
        return voided.approved ? 0 : 1;
    } finally {
        terminal.close();
    }
}

main(process.argv.slice(2)).then((status) => (process.exitCode = status));
