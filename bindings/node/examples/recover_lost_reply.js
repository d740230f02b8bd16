'use strict';
// A sale that is neither lost nor doubled when its reply goes astray:
// node recover_lost_reply.js HOST PORT
//
// The link can drop after the terminal took the sale and before its reply arrived: the
// outcome is Unknown, and the customer may have paid. Running the sale again could charge
// twice; forgetting it would lose the money from the books. So the register keeps a journal
// (the journal option), and:
//   - never runs a sale again after Unknown: it asks the terminal what became of it
//     (recover()), then books what the terminal says;
//   - books every result, then acknowledges it (acknowledge());
//   - at start-up recovers what a previous run left pending and books every result nobody
//     acknowledged: a register that died left them.
// This is the start-up loop and the sale of docs/recovery.md. Against
// velquin-sim --lose-reply-rate 1 every sale's reply is lost and the recovery finds it.
//
// The "books" are a file of the working folder, books.txt, one line per booked payment;
// booking is idempotent by ECRRefNum, as a register can die between booking and
// acknowledging, and the start-up then lists the entry again.
//
// Exit status: 0 when the sale was booked as approved (at once or after a recovery); 1 when
// nothing was charged; 2 on a failure (the journal, the books, usage); 4 when the terminal
// could not say what became of it: it stays pending, for the cashier to check and a later
// recovery.
const fs = require('node:fs');
const { Terminal, VelquinError } = require('velquin');

const BOOKS = 'books.txt';

function booked(ecrRefNum) {
    try {
        return fs
            .readFileSync(BOOKS, 'utf8')
            .split('\n')
            .some((line) => line.split(' ', 1)[0] === ecrRefNum);
    } catch (error) {
        if (error.code === 'ENOENT') return false;
        throw error;
    }
}

/** Books an approved payment once; false when the books cannot be written (then it must not
 * be acknowledged: the next start-up hands it over again). */
function bookUnlessBooked(ecrRefNum, refNum, authCode, approvedAmount) {
    if (booked(ecrRefNum)) return true;
    try {
        fs.appendFileSync(BOOKS, `${ecrRefNum} ${refNum} ${authCode} ${approvedAmount}\n`);
    } catch (error) {
        console.error(
            `cannot write ${BOOKS} (${error.message}): ${ecrRefNum} stays unacknowledged`,
        );
        return false;
    }
    console.log(
        `booked ${ecrRefNum}: RefNum ${refNum}, AuthCode ${authCode}, amount ${approvedAmount}`,
    );
    return true;
}

function askTheCashier(ecrRefNum, detail) {
    console.error(
        `${ecrRefNum}: nobody knows yet whether the customer paid (${detail}); ` +
            "check the terminal's batch, and recover again later",
    );
}

/** Asks the terminal about `which` ('' for every pending entry), then hands every result
 * that was never booked to the books. False when the books cannot be written; the journal's
 * failures reject. */
async function recoverAndBook(terminal, which) {
    for (const r of await terminal.recover(which)) {
        console.log(`recovered ${r.ECRRefNum}: ${r.Resolution} (${r.Detail})`);
    }
    let ok = true;
    for (const t of await terminal.unacknowledged()) {
        if (t.Outcome === 'Unknown') {
            askTheCashier(t.ECRRefNum, t.Detail); // still pending: recover again later
            continue;
        }
        if (
            t.Outcome === 'Accepted' &&
            !bookUnlessBooked(t.ECRRefNum, t.RefNum, t.AuthCode, t.ApprovedAmount)
        ) {
            ok = false;
            continue;
        }
        // Refused, NotDelivered: nothing was charged. NotProcessed: the terminal had not
        // taken it when asked; run it again only once the terminal shows no card prompt.
        await terminal.acknowledge(t.JournalId);
    }
    return ok;
}

/** Runs a sale and settles it as docs/recovery.md says: the exit status. */
async function sell(terminal) {
    // No ECRRefNum of its own: the library gives it a unique one ("VQ", its journal's tag and id),
    // the key the terminal is asked by. amount in whole cents: 12.50.
    const r = await terminal.payment({ tender: 'CREDIT', trans: 'SALE', amount: 1250 });
    const ecrRefNum = r.ecrRefNum;
    if (r.outcome === 'Accepted') {
        if (
            !bookUnlessBooked(
                ecrRefNum,
                r.response.RefNum,
                r.response.AuthCode,
                r.response.ApprovedAmount,
            )
        ) {
            return 2;
        }
        await terminal.acknowledge(ecrRefNum);
        return 0;
    }
    if (r.outcome === 'Refused' || r.outcome === 'NotDelivered') {
        console.log(`not charged: ${r.message} ${r.detail}`);
        // Nothing was charged. A payment refused before it was journaled (a bad setting, a
        // journal that cannot be written) has no ECRRefNum and nothing to acknowledge.
        if (ecrRefNum) await terminal.acknowledge(ecrRefNum);
        return r.outcome === 'Refused' ? 1 : 2;
    }
    console.log(`sale ${ecrRefNum}: outcome unknown (${r.detail}); asking the terminal`);
    // Do not run it again: ask the terminal first, then book and acknowledge as at start-up.
    if (!(await recoverAndBook(terminal, ecrRefNum))) return 2;
    if (booked(ecrRefNum)) return 0;
    if ((await terminal.pending()).some((p) => p.ECRRefNum === ecrRefNum)) return 4; // the terminal could not tell
    return 1; // it never took the sale, or declined it
}

async function main(host, port) {
    // timeout in milliseconds: long enough for the customer and the card. The journal: a
    // register keeps it for good (/var/lib/pos/journal.jsonl).
    const terminal = new Terminal({
        comm: 'TCP',
        ip: host,
        port,
        timeout: 60000,
        journal: 'journal.jsonl',
    });
    try {
        // At start-up: ask the terminal about what a previous run left open, then hand every
        // result that was never booked to the books.
        if (!(await recoverAndBook(terminal, ''))) return 2;
        return await sell(terminal);
    } catch (error) {
        // The journal cannot be read or written, or the books read.
        console.error(error instanceof VelquinError ? `journal: ${error.message}` : error.message);
        return 2;
    } finally {
        terminal.close();
    }
}

const args = process.argv.slice(2);
if (args.length !== 2) {
    console.error('usage: node recover_lost_reply.js HOST PORT');
    process.exit(2);
}
main(...args).then((status) => (process.exitCode = status));
