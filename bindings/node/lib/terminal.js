'use strict';
// The Terminal class: one libvelquin client, its transactions, its events and its journal.

const { EventEmitter } = require('node:events');
const library = require('./library');

// The C API's negative results by value, as the names VelquinError.code takes.
const ERROR_NAMES = {
    '-1': 'VELQUIN_E_ARGUMENT',
    '-2': 'VELQUIN_E_NAME',
    '-3': 'VELQUIN_E_VALUE',
    '-4': 'VELQUIN_E_STATE',
    '-5': 'VELQUIN_E_FAILED',
    '-6': 'VELQUIN_E_BUSY',
};

// velquin_process's results (ProcessTransResultCode) as the JSON's Code names them.
const CODES = { 0: 'ERROR', 1: 'OK', 2: 'TimeOut' };

// The library's text for a call refused because another runs on the same client.
const IN_PROGRESS = 'TRANSACTION IN PROGRESS';

/** A call the library or this package refused; `code` names the reason as the C API does
 * (VELQUIN_E_VALUE for a bad value, VELQUIN_E_BUSY while another call runs, ...). */
class VelquinError extends Error {
    constructor(message, code) {
        super(message);
        this.name = 'VelquinError';
        this.code = code;
    }
}

// Short property names per family, as velquin-cli's options; every request property may
// also be given by its own name (TenderType, ECRRefNum, ExtData, ...).
const ALIASES = {
    payment: { tender: 'TenderType', trans: 'TransType', amount: 'Amount', ext: 'ExtData' },
    manage: {
        trans: 'TransType',
        edc: 'EDCType',
        paytype: 'Trans',
        amount: 'Amount',
        ext: 'ExtData',
    },
    batch: {
        trans: 'TransType',
        edc: 'EDCType',
        card: 'CardType',
        paytype: 'PaymentType',
        ext: 'ExtData',
    },
    report: {
        trans: 'TransType',
        edc: 'EDCType',
        card: 'CardType',
        paytype: 'PaymentType',
        ext: 'ExtData',
    },
};

// Link settings as Terminal options -> keys of commsetting.ini (which are taken too).
const COMM = {
    comm: 'CommType',
    ip: 'IP',
    port: 'PORT',
    timeout: 'TIMEOUT',
    serial: 'SERIALPORT',
    baud: 'BAUDRATE',
    cafile: 'CAFILE',
    journal: 'JOURNAL',
    journalDays: 'JOURNALDAYS',
    cancelGrace: 'CANCELGRACE',
};
const COMM_KEYS = new Set(Object.values(COMM));
const OPTIONS = new Set(['log', 'showCardData', 'library', 'onEvent']);

// Members of the response JSON that describe the result, not the terminal's reply (and
// ECRRefNum for payments, whose response has no such property).
const RESULT_MEMBERS = ['Code', 'Msg', 'Outcome', 'Detail'];

// Response properties holding amounts or counts of cents: typed in Result.amounts.
const AMOUNT_NAME = /(Amount|Amt|Balance|Total)$/;
const WHOLE_NUMBER = /^-?\d{1,15}$/;

/** A value as the C API takes it: numbers and bigints in decimal, booleans as 1/0 (but for
 * amounts, which are sent as written so that the library refuses all but whole cents with
 * its hint: 12.5 goes as "12.5", true as "true"). */
function text(name, value, amount) {
    let out;
    switch (typeof value) {
        case 'string':
            out = value;
            break;
        case 'bigint':
            out = value.toString();
            break;
        case 'number':
            if (amount && Number.isInteger(value) && !Number.isSafeInteger(value)) {
                throw new VelquinError(
                    `${name} ${value} is beyond the integers a number holds exactly: pass a BigInt or a string of digits`,
                    'VELQUIN_E_VALUE',
                );
            }
            out = String(value);
            break;
        case 'boolean':
            out = amount ? String(value) : value ? '1' : '0';
            break;
        default:
            throw new TypeError(
                `${name} takes a string, number, bigint or boolean, not ${typeof value}`,
            );
    }
    // The C string would end there and the rest be lost unseen.
    if (out.includes('\0'))
        throw new VelquinError(`${name} holds a NUL character`, 'VELQUIN_E_VALUE');
    return out;
}

/** What a transaction gave. */
class Result {
    constructor(fields) {
        this.code = fields.code; // "OK" (a reply was understood), "ERROR", "TimeOut"
        this.message = fields.message; // "SUCC", "CONNECT ERROR", ...
        this.outcome = fields.outcome; // "Accepted", "Refused", "NotDelivered", "Unknown"
        this.detail = fields.detail; // the cause in words, "" when none
        this.ecrRefNum = fields.ecrRefNum; // the payment's reference (sent or journaled), "" when none
        this.response = Object.freeze(fields.response); // response properties, texts as sent
        const amounts = {};
        for (const [name, value] of Object.entries(fields.response)) {
            if (AMOUNT_NAME.test(name) && WHOLE_NUMBER.test(value)) amounts[name] = Number(value);
        }
        this.amounts = Object.freeze(amounts); // the amount properties in cents, as numbers
        Object.freeze(this);
    }

    /** True when the terminal approved: its result code is "000000". */
    get approved() {
        return this.response.ResultCode === '000000';
    }
}

// Frees the clients of Terminals collected without close().
const finalizer = new FinalizationRegistry(({ c, handle, callback }) => {
    c.velquin_set_event_callback(handle, null, null);
    library.koffi.unregister(callback);
    c.velquin_client_free(handle);
});

/** One connection profile to a terminal, with its own libvelquin client. Emits 'event' for
 * every step of its transactions. */
class Terminal extends EventEmitter {
    constructor(options = {}) {
        super();
        for (const key of Object.keys(options)) {
            if (!(key in COMM) && !COMM_KEYS.has(key) && !OPTIONS.has(key)) {
                throw new TypeError(`Terminal: unknown option "${key}"`);
            }
        }
        const c = library.load(options.library);
        this._c = c;
        this._responseJson = options.showCardData
            ? c.velquin_response_json_clear
            : c.velquin_response_json;
        this._running = null; // the name of the call holding the client
        this._closePending = false;
        this._handlerFailed = false; // a warning was given for the running call
        this.lastResult = null;
        const handle = c.velquin_client_new();
        if (!handle) throw new Error('velquin_client_new failed');
        this._handle = handle;
        // The library calls it on the thread inside velquin_process; koffi runs it on this
        // thread's event loop and holds that thread until it returned, so event_json is still
        // valid. A weak reference lets a dropped Terminal be collected (and its client freed).
        const self = new WeakRef(this);
        this._callback = library.koffi.register(
            (_user, json) => self.deref()?._deliver(json),
            library.koffi.pointer(c.EventCallback),
        );
        c.velquin_set_event_callback(handle, this._callback, null);
        finalizer.register(this, { c, handle, callback: this._callback }, this);
        if (options.onEvent) this.on('event', options.onEvent);
        try {
            for (const [key, value] of Object.entries(options)) {
                if (OPTIONS.has(key) || value === undefined || value === null) continue;
                const name = COMM[key] ?? key;
                this._check(c.velquin_set_comm(handle, name, text(name, value, false)));
            }
            for (const [key, value] of Object.entries(options.log ?? {})) {
                this._check(c.velquin_set_log(handle, key, text(key, value, false)));
            }
        } catch (error) {
            this.close();
            throw error;
        }
    }

    // -- families ------------------------------------------------------------------------

    /** A payment: tender, trans, amount, ext or any PaymentRequest property. */
    payment(properties, options) {
        return this._transaction('payment', properties, options);
    }

    /** A management request: trans, edc, paytype, amount, ext or any ManageRequest property. */
    manage(properties, options) {
        return this._transaction('manage', properties, options);
    }

    /** A batch request: trans, edc, card, paytype, ext or any BatchRequest property. */
    batch(properties, options) {
        return this._transaction('batch', properties, options);
    }

    /** A report: trans, edc, card, paytype, ext or any ReportRequest property. */
    report(properties, options) {
        return this._transaction('report', properties, options);
    }

    // -- the journal (option journal; docs/recovery.md) ------------------------------------

    /** The payments whose outcome nobody knows (as velquin-cli pending --json). */
    pending() {
        return this._journal('pending', (done) =>
            this._c.velquin_pending_json.async(this._handle, done),
        );
    }

    /** Every payment whose result was not acknowledged as booked, with its Outcome. */
    unacknowledged() {
        return this._journal('unacknowledged', (done) =>
            this._c.velquin_unacknowledged_json.async(this._handle, done),
        );
    }

    /** Asks the terminal about the entry with this journal id or ECRRefNum ("" every pending
     * one) and records the answers. */
    recover(which = '') {
        return this._journal('recover', (done) =>
            this._c.velquin_recover_json.async(this._handle, text('entry', which, false), done),
        );
    }

    /** Records that the result of the entry with this journal id (or of every entry with
     * this ECRRefNum) is booked. */
    acknowledge(which) {
        return this._hold('acknowledge', (resolve, reject) => {
            const entry = text('entry', which, false);
            this._c.velquin_acknowledge.async(this._handle, entry, (error, rc) => {
                if (error) return reject(error);
                try {
                    this._check(rc);
                    resolve();
                } catch (refusal) {
                    reject(refusal);
                }
            });
        });
    }

    // -- any time --------------------------------------------------------------------------

    /** Asks the running transaction to cancel. */
    cancel() {
        if (this._handle) this._c.velquin_cancel(this._handle);
    }

    /** A waiting status report of the terminal, once; -1 when none. */
    reportedStatus() {
        return this._handle ? this._c.velquin_reported_status(this._handle) : -1;
    }

    /** Frees the client; while a call runs, once it has ended. */
    close() {
        if (this._running !== null) {
            this._closePending = true;
            return;
        }
        const handle = this._handle;
        if (!handle) return;
        this._handle = null;
        finalizer.unregister(this);
        this._c.velquin_set_event_callback(handle, null, null);
        library.koffi.unregister(this._callback);
        this._c.velquin_client_free(handle);
    }

    // -- inside ----------------------------------------------------------------------------

    _check(rc) {
        if (rc < 0)
            throw new VelquinError(
                this._c.velquin_last_error(this._handle),
                ERROR_NAMES[rc] ?? String(rc),
            );
        return rc;
    }

    _deliver(json) {
        const data = JSON.parse(json);
        const { kind, ms } = data;
        delete data.kind;
        delete data.ms;
        try {
            this.emit('event', { kind, ms, data });
        } catch (error) {
            // The transaction goes on, as the library's own handler rule says; the fault shows,
            // once per transaction rather than for each of its events.
            if (this._handlerFailed) return;
            this._handlerFailed = true;
            process.emitWarning(
                `the event handler failed on ${kind}: ${error?.stack ?? error}`,
                'VelquinWarning',
            );
        }
    }

    /** A promise for `work(resolve, reject)` run holding the client, as a transaction does:
     * rejected at once, nothing sent, while another call holds it. */
    _hold(name, work) {
        if (!this._handle)
            return Promise.reject(new VelquinError('the Terminal is closed', 'VELQUIN_E_STATE'));
        if (this._running !== null) {
            return Promise.reject(
                new VelquinError(
                    `${IN_PROGRESS}: ${this._running} is running; this call sent nothing`,
                    'VELQUIN_E_BUSY',
                ),
            );
        }
        this._running = name;
        this._handlerFailed = false;
        return new Promise(work).finally(() => {
            this._running = null;
            if (this._closePending) {
                this._closePending = false;
                this.close();
            }
        });
    }

    _journal(name, call) {
        return this._hold(name, (resolve, reject) => {
            call((error, json) => {
                if (error) return reject(error);
                if (json === null)
                    return reject(
                        new VelquinError(
                            this._c.velquin_last_error(this._handle),
                            'VELQUIN_E_FAILED',
                        ),
                    );
                resolve(JSON.parse(json));
            });
        });
    }

    _transaction(family, properties = {}, { signal } = {}) {
        const trans = properties.trans ?? properties.TransType;
        const name = trans === undefined ? family : `${family} ${trans}`;
        if (signal?.aborted) return Promise.reject(signal.reason);
        return this._hold(name, (resolve, reject) => {
            const c = this._c;
            const handle = this._handle;
            const aliases = ALIASES[family];
            this._check(c.velquin_begin(handle, family));
            for (const [key, value] of Object.entries(properties)) {
                if (value === undefined || value === null) continue;
                const property = aliases[key] ?? key;
                const amount = c.velquin_is_amount(property) === 1;
                this._check(c.velquin_set(handle, property, text(property, value, amount)));
            }
            this.lastResult = null;
            const cancel = () => c.velquin_cancel(handle);
            signal?.addEventListener('abort', cancel, { once: true });
            c.velquin_process.async(handle, (error, rc) => {
                signal?.removeEventListener('abort', cancel);
                if (error) return reject(error);
                if (rc < 0) {
                    // Nothing ran (the library could not start it): what the library says.
                    return reject(
                        new VelquinError(
                            c.velquin_last_error(handle),
                            ERROR_NAMES[rc] ?? String(rc),
                        ),
                    );
                }
                this.lastResult = this._collect(family, rc);
                resolve(this.lastResult);
            });
        });
    }

    _collect(family, rc) {
        const c = this._c;
        const handle = this._handle;
        // Msg and Detail from the JSON, so that they are masked as the response is.
        const whole = JSON.parse(this._responseJson(handle));
        const skip = family === 'payment' ? [...RESULT_MEMBERS, 'ECRRefNum'] : RESULT_MEMBERS;
        const response = {};
        for (const [key, value] of Object.entries(whole))
            if (!skip.includes(key)) response[key] = value;
        return new Result({
            code: whole.Code ?? CODES[rc] ?? 'ERROR',
            message: whole.Msg ?? c.velquin_result_msg(handle),
            outcome: c.velquin_result_outcome(handle),
            detail: whole.Detail ?? c.velquin_result_detail(handle),
            ecrRefNum: c.velquin_result_ecr_refnum(handle),
            response,
        });
    }
}

/** The library's version, "1.1.4". `libraryPath` loads the library from that file first. */
function version(libraryPath) {
    return library.load(libraryPath).velquin_version();
}

module.exports = { Terminal, Result, VelquinError, version };
