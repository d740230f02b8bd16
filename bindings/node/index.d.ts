// Type declarations of the velquin package (docs/node.md).

import { EventEmitter } from 'node:events';

/** A request property's value: amounts take whole cents as a safe integer, a BigInt or a
 * text of digits; enum-like properties a name ("CREDIT", "SALE") or a number. */
export type Value = string | number | bigint | boolean;

/** Link settings (the keys of commsetting.ini, which are taken too) and options. */
export interface TerminalOptions {
    /** UART, TCP, SSL, HTTP or HTTPS, in any case. */
    comm?: string;
    ip?: string;
    port?: number | string;
    /** Milliseconds; -1 for none. */
    timeout?: number | string;
    serial?: string;
    baud?: number | string;
    cafile?: string;
    /** Path of the transaction journal (docs/recovery.md). */
    journal?: string;
    journalDays?: number | string;
    cancelGrace?: number | string;
    /** Keys of LogSetting.ini: LOGSWITCH, LOGLEVEL, LOGDAYS, LOGFILENAME, LOGFILEPATH. */
    log?: Record<string, Value>;
    /** Card data in results as the terminal sent it instead of masked. */
    showCardData?: boolean;
    /** The libvelquin file to load (before VELQUIN_LIBRARY, the package folder, the loader). */
    library?: string;
    /** Receives every event, as a listener of 'event' does. */
    onEvent?: (event: VelquinEvent) => void;
    CommType?: string;
    IP?: string;
    PORT?: number | string;
    TIMEOUT?: number | string;
    SERIALPORT?: string;
    BAUDRATE?: number | string;
    CAFILE?: string;
    JOURNAL?: string;
    JOURNALDAYS?: number | string;
    CANCELGRACE?: number | string;
}

/** Request properties by their own names (TenderType, ECRRefNum, ExtData, ...) and the
 * short names of velquin-cli's options. */
export interface Properties {
    trans?: Value;
    ext?: string;
    [property: string]: Value | undefined | null;
}
export interface PaymentProperties extends Properties {
    tender?: Value;
    amount?: Value;
}
export interface ManageProperties extends Properties {
    edc?: Value;
    paytype?: Value;
    amount?: Value;
}
export interface BatchProperties extends Properties {
    edc?: Value;
    card?: Value;
    paytype?: Value;
}
export type ReportProperties = BatchProperties;

export interface CallOptions {
    /** Aborting it asks the terminal to cancel; the promise then settles with its answer. */
    signal?: AbortSignal;
}

export type Code = 'OK' | 'ERROR' | 'TimeOut';
export type Outcome = 'Accepted' | 'Refused' | 'NotDelivered' | 'Unknown';

export class Result {
    private constructor();
    readonly code: Code;
    /** The result text: "SUCC", "CONNECT ERROR", ... */
    readonly message: string;
    readonly outcome: Outcome;
    /** The cause in words, "" when there is nothing to add. */
    readonly detail: string;
    /** The register's reference number that went out with a payment, "" when none. */
    readonly ecrRefNum: string;
    /** The response properties that have a value, as the terminal's texts. */
    readonly response: Readonly<Record<string, string>>;
    /** The response's amount properties (ApprovedAmount, RemainingBalance, CreditAmount, ...)
     * that hold a whole number, in cents. */
    readonly amounts: Readonly<Record<string, number>>;
    /** The terminal's result code is "000000". */
    readonly approved: boolean;
}

export type EventKind =
    | 'Connecting'
    | 'Connected'
    | 'RequestSent'
    | 'RequestAcknowledged'
    | 'Nak'
    | 'StatusReport'
    | 'ReplyReceived'
    | 'CancelSent'
    | 'Finished';

/** One step of a transaction (docs/events.md): its kind, milliseconds since the
 * transaction started, and the kind's own fields ({ status: 1 }, { frame: 1, frames: 1 }). */
export interface VelquinEvent {
    kind: EventKind;
    ms: number;
    data: Record<string, string | number>;
}

/** A journal entry or a recovery's answer: string members, as velquin-cli's --json. */
export type JournalEntry = Record<string, string>;

export type ErrorCode =
    | 'VELQUIN_E_ARGUMENT'
    | 'VELQUIN_E_NAME'
    | 'VELQUIN_E_VALUE'
    | 'VELQUIN_E_STATE'
    | 'VELQUIN_E_FAILED'
    | 'VELQUIN_E_BUSY';

/** A call the library or this package refused; nothing was sent. */
export class VelquinError extends Error {
    readonly code: ErrorCode;
}

export class Terminal extends EventEmitter {
    constructor(options?: TerminalOptions);
    /** The result of the last transaction that ran; null before the first and while one runs. */
    readonly lastResult: Result | null;
    payment(properties: PaymentProperties, options?: CallOptions): Promise<Result>;
    manage(properties: ManageProperties, options?: CallOptions): Promise<Result>;
    batch(properties: BatchProperties, options?: CallOptions): Promise<Result>;
    report(properties: ReportProperties, options?: CallOptions): Promise<Result>;
    pending(): Promise<JournalEntry[]>;
    unacknowledged(): Promise<JournalEntry[]>;
    recover(which?: string): Promise<JournalEntry[]>;
    acknowledge(which: string): Promise<void>;
    cancel(): void;
    reportedStatus(): number;
    close(): void;

    on(event: 'event', listener: (event: VelquinEvent) => void): this;
    once(event: 'event', listener: (event: VelquinEvent) => void): this;
    off(event: 'event', listener: (event: VelquinEvent) => void): this;
    addListener(event: 'event', listener: (event: VelquinEvent) => void): this;
    removeListener(event: 'event', listener: (event: VelquinEvent) => void): this;
    emit(event: 'event', value: VelquinEvent): boolean;
}

/** The library's version, "1.1.4"; `libraryPath` loads it from that file first. */
export function version(libraryPath?: string): string;
