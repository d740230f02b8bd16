'use strict';
// A sale cancelled from another part of the program while the terminal waits for the card,
// as a cashier's Cancel button would: aborting the AbortSignal asks the terminal to cancel,
// and the sale's promise settles with the terminal's answer (ABORTED, or approved when the
// customer was quicker).
//
//   node cancel.js HOST PORT        (against velquin-sim --card-delay 3000)
const { Terminal } = require('velquin');

async function main([host, port]) {
    const terminal = new Terminal({ comm: 'TCP', ip: host, port, timeout: 60000 });
    const cancelButton = new AbortController();
    terminal.on('event', (event) => {
        // The terminal reports status 1 while it waits for the card; the "button" is pressed
        // elsewhere in the event loop, not in this handler.
        if (event.kind === 'StatusReport' && event.data.status === 1)
            setImmediate(() => cancelButton.abort());
    });
    try {
        const sale = await terminal.payment(
            { tender: 'CREDIT', trans: 'SALE', amount: 1250 },
            { signal: cancelButton.signal },
        );
        console.log('sale', sale.outcome, sale.response.ResultCode, sale.response.ResultTxt);
        return sale.outcome === 'Refused' && sale.response.ResultCode === '100002' ? 0 : 1;
    } finally {
        terminal.close();
    }
}

main(process.argv.slice(2)).then((status) => (process.exitCode = status));
