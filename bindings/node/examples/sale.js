'use strict';
// A credit sale of 12.50.
//
//   node sale.js HOST PORT
//
// Exit status 0 when the terminal approved.
const { Terminal } = require('velquin');

async function main([host, port]) {
    const terminal = new Terminal({ comm: 'TCP', ip: host, port, timeout: 60000 });
    try {
        const result = await terminal.payment({
            tender: 'CREDIT',
            trans: 'SALE',
            amount: 1250,
            ECRRefNum: 'N-1',
        });
        console.log(
            result.code,
            result.message,
            result.outcome,
            result.response.ResultCode,
            result.response.RefNum,
        );
        console.log('approved', result.amounts.ApprovedAmount, 'cents');
        return result.approved ? 0 : 1;
    } finally {
        terminal.close();
    }
}

main(process.argv.slice(2)).then((status) => (process.exitCode = status));
