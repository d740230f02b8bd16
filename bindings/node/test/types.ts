// Compiled by `npm run types` (tsc --noEmit): the declarations in index.d.ts fit the way the
// examples and docs/node.md use the package, and refuse what they should.
import { Terminal, Result, VelquinError, VelquinEvent, JournalEntry, version } from '..';

async function sale(): Promise<void> {
    const terminal = new Terminal({
        comm: 'TCP',
        ip: '127.0.0.1',
        port: 10009,
        timeout: 60000,
        journal: 'j.jsonl',
    });
    terminal.on('event', (event: VelquinEvent) =>
        console.log(event.kind, event.ms, event.data.status),
    );
    const controller = new AbortController();
    const result: Result = await terminal.payment(
        { tender: 'CREDIT', trans: 'SALE', amount: 1250n, ECRRefNum: 'A-1' },
        { signal: controller.signal },
    );
    const approved: boolean = result.approved;
    const cents: number | undefined = result.amounts.ApprovedAmount;
    const code: 'OK' | 'ERROR' | 'TimeOut' = result.code;
    console.log(approved, cents, code, result.outcome === 'Unknown', result.response.ResultCode);
    await terminal.batch({ trans: 'BATCHCLOSE', edc: 'ALL' });
    const pending: JournalEntry[] = await terminal.pending();
    await terminal.acknowledge(pending[0].JournalId);
    try {
        await terminal.payment({ amount: '12.50' });
    } catch (error) {
        if (error instanceof VelquinError && error.code === 'VELQUIN_E_VALUE')
            console.log(error.message);
    }
    terminal.close();
    console.log(version());
}

function refused(terminal: Terminal): void {
    // @ts-expect-error an outcome the library never gives
    const outcome: Result['outcome'] = 'Maybe';
    // @ts-expect-error an object is no property value
    void terminal.payment({ ExtData: { a: 1 } });
    // @ts-expect-error an unknown link setting
    void new Terminal({ colour: 'red' });
    // @ts-expect-error results are read-only
    terminal.lastResult = null;
    console.log(outcome);
}

void sale;
void refused;
