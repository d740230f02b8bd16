'use strict';
// A sale with every step shown as it happens, as a register's display would.
//
//   node events.js HOST PORT
const { Terminal } = require('velquin');

const SAY = {
    Connecting: (e) => `connecting to ${e.data.peer}`,
    RequestSent: (e) => `request sent (${e.data.frame}/${e.data.frames})`,
    StatusReport: (e) =>
        e.data.status === 1 ? 'waiting for the card' : `terminal status ${e.data.status}`,
    ReplyReceived: (e) => `reply ${e.data.command} ${e.data.resultCode}`,
    Finished: (e) => `finished: ${e.data.msg} (${e.data.outcome})`,
};

async function main([host, port]) {
    const terminal = new Terminal({ comm: 'TCP', ip: host, port, timeout: 60000 });
    const kinds = [];
    terminal.on('event', (event) => {
        kinds.push(event.kind);
        const say = SAY[event.kind];
        console.log(String(event.ms).padStart(6), 'ms', say ? say(event) : event.kind);
    });
    try {
        const sale = await terminal.payment({ tender: 'CREDIT', trans: 'SALE', amount: 1250 });
        // Every event has arrived before the promise settles; Finished is the last.
        return sale.approved && kinds.at(-1) === 'Finished' ? 0 : 1;
    } finally {
        terminal.close();
    }
}

main(process.argv.slice(2)).then((status) => (process.exitCode = status));
