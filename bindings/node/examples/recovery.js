'use strict';
// A sale whose reply is lost, then recovered from the terminal instead of being run again.
// With a journal, a payment whose outcome is Unknown stays pending; recover() asks the
// terminal what became of it; the result is booked, then acknowledged.
//
//   node recovery.js HOST PORT [JOURNAL]    (against velquin-sim --lose-reply-rate 1)
const { Terminal } = require('velquin');

async function main([host, port, journal = 'journal.jsonl']) {
    const terminal = new Terminal({ comm: 'TCP', ip: host, port, timeout: 60000, journal });
    try {
        const sale = await terminal.payment({ tender: 'CREDIT', trans: 'SALE', amount: 1250 });
        console.log('sale', sale.ecrRefNum, sale.outcome, sale.detail);
        if (sale.outcome !== 'Unknown') return 1; // this example expects the reply lost
        // Never run it again first: it may have been charged. Ask the terminal about what is
        // pending (as at every start-up), book what was approved, acknowledge what is booked.
        for (const answer of await terminal.recover()) {
            console.log(
                'recovered',
                answer.ECRRefNum,
                answer.Resolution,
                answer.ApprovedAmount,
                answer.Detail,
            );
        }
        let booked = 0;
        for (const entry of await terminal.unacknowledged()) {
            if (entry.Outcome === 'Unknown') continue; // still pending: ask the cashier, recover later
            if (entry.Outcome === 'Accepted') {
                console.log(
                    'book',
                    entry.ECRRefNum,
                    entry.RefNum,
                    entry.AuthCode,
                    entry.ApprovedAmount,
                );
                booked++;
            }
            await terminal.acknowledge(entry.JournalId);
        }
        return booked === 1 && (await terminal.pending()).length === 0 ? 0 : 1;
    } finally {
        terminal.close();
    }
}

main(process.argv.slice(2)).then((status) => (process.exitCode = status));
