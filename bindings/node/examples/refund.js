'use strict';
// A refund (a return) of 5.00 to a credit card.
//
//   node refund.js HOST PORT
const { Terminal } = require('velquin');

async function main([host, port]) {
    const terminal = new Terminal({ comm: 'TCP', ip: host, port, timeout: 60000 });
    try {
        const refund = await terminal.payment({ tender: 'CREDIT', trans: 'RETURN', amount: 500 });
        console.log(
            'refund',
            refund.outcome,
            refund.response.ResultCode,
            refund.amounts.ApprovedAmount,
            'cents',
        );
        return refund.approved ? 0 : 1;
    } finally {
        terminal.close();
    }
}

main(process.argv.slice(2)).then((status) => (process.exitCode = status));
