/* The C interface of Velquin: plain C (C99 and C++), for applications and language bindings
 * that cannot use the C++ classes. It lives in the same shared library (libvelquin.so) and
 * keeps its symbols and their meaning within the library's major version.
 *
 * A velquin_client is one Velquin object with the request, response and settings it holds.
 * One transaction runs at a time per client; separate clients may run on separate threads.
 *
 * Threads: velquin_process and the journal calls (velquin_pending_json,
 * velquin_unacknowledged_json, velquin_recover_json, velquin_acknowledge) hold the client
 * while they run, one at a time. While one of them runs on a client (also an asynchronous
 * call, as a Node "async" call makes), any thread, the event callback's included, may call
 * velquin_cancel and velquin_reported_status, which act on a running transaction. A second
 * of those holding calls, whichever runs, is refused at once, reading, writing and sending
 * nothing: velquin_process and velquin_acknowledge return VELQUIN_E_BUSY, the other journal
 * calls NULL; so are velquin_begin, velquin_set, velquin_set_comm, velquin_set_log and
 * velquin_save_log (VELQUIN_E_BUSY), and they change nothing. Meanwhile the result calls
 * (velquin_result_*, velquin_response_json, velquin_last_error) show that refusal: Msg
 * "TRANSACTION IN PROGRESS", outcome "NotDelivered", the Detail naming the running call
 * ("payment SALE is running; ...", "velquin_recover_json is running; ..."), and velquin_get
 * gives NULL; the last transaction's result shows again once the running call has returned.
 * velquin_set_event_callback takes effect when the running transaction has ended.
 * velquin_client_free must not be called while one of the holding calls runs.
 * velquin_version may be called at any time from any thread.
 *
 * Strings: every const char* passed in is UTF-8, read during the call and not kept. A string
 * returned stays valid until the next call on the same client (velquin_cancel and
 * velquin_reported_status excepted): copy what you keep. The library frees it.
 *
 * Errors: functions returning int give 0 for success and a negative VELQUIN_E_* value when
 * an argument is refused (unknown key or property, a value that is not a number where one
 * is needed); velquin_last_error then says which. No C++ exception leaves this interface.
 */
#ifndef VELQUIN_VELQUIN_C_H
#define VELQUIN_VELQUIN_C_H

/* Exported from the shared library (velquin/export.h: the visibility attribute on Linux,
 * __declspec(dllexport/dllimport) on Windows). */
#include "velquin/export.h"
#define VELQUIN_C_API VELQUIN_EXPORT

/* VELQUIN_VERSION_MAJOR, _MINOR, _PATCH, _STRING, _NUMBER: the headers' version. */
#include "velquin/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Negative results. */
#define VELQUIN_E_ARGUMENT (-1) /* a NULL client or string */
#define VELQUIN_E_NAME (-2)     /* no such key, property or family */
#define VELQUIN_E_VALUE (-3)    /* the value does not suit the key or property */
#define VELQUIN_E_STATE (-4)    /* velquin_set before velquin_begin */
#define VELQUIN_E_FAILED (-5)   /* the library could not do it (out of memory, file error) */
#define VELQUIN_E_BUSY (-6)     /* another call holds the client: refused, nothing sent */

/* Results of velquin_process, as ProcessTransResultCode. */
#define VELQUIN_ERROR 0
#define VELQUIN_OK 1
#define VELQUIN_TIMEOUT 2

typedef struct velquin_client velquin_client;

/* A new client; reads ./commsetting.ini like Velquin(). NULL when out of memory. */
VELQUIN_C_API velquin_client* velquin_client_new(void);
/* Frees the client and every string it returned. NULL is allowed. Not while it processes. */
VELQUIN_C_API void velquin_client_free(velquin_client* c);

/* Sets one link setting, keyed as in commsetting.ini: CommType (UART, TCP, SSL, HTTP,
 * HTTPS, in any case), TIMEOUT (milliseconds, -1 for none), SERIALPORT, IP, PORT, BAUDRATE,
 * CAFILE, JOURNAL (path of the transaction journal), JOURNALDAYS, CANCELGRACE. The other
 * settings keep what commsetting.ini gave or an earlier call set. */
VELQUIN_C_API int velquin_set_comm(velquin_client* c, const char* key, const char* value);
/* Sets one log setting, keyed as in LogSetting.ini: LOGSWITCH (0/1), LOGLEVEL, LOGDAYS,
 * LOGFILENAME, LOGFILEPATH. Used from the next transaction on, in place of what
 * LogSetting.ini says for that key; velquin_save_log writes the keys given into the file. */
VELQUIN_C_API int velquin_set_log(velquin_client* c, const char* key, const char* value);
/* Writes the log settings into ./LogSetting.ini. */
VELQUIN_C_API int velquin_save_log(velquin_client* c);

/* Starts a fresh request of a family: "payment", "manage", "batch" or "report". */
VELQUIN_C_API int velquin_begin(velquin_client* c, const char* family);
/* Sets a property of the request begun, by its C++ member name ("TenderType", "Amount",
 * "ExtData"...; case-sensitive). Number properties take a whole decimal number; enum-like
 * ones also take a name: TenderType "CREDIT", TransType "SALE", EDCType "DEBIT"... Amount
 * properties (velquin_is_amount) take whole cents in digits only, "1250" for 12.50: any
 * other text ("12.50", "-5", "", "True") is refused with VELQUIN_E_VALUE and a hint in
 * velquin_last_error ("Amount \"12.50\" is not an amount: ... (12.50 is 1250)"), before
 * anything is sent. */
VELQUIN_C_API int velquin_set(velquin_client* c, const char* property, const char* value);
/* 1 when the request property `property` is an amount (Amount, TipAmt, CashBackAmt, TaxAmt,
 * SurchargeAmt, FuelAmt, Misc1Amt..Misc3Amt, TotalCeilingAmount), else 0. Any thread. */
VELQUIN_C_API int velquin_is_amount(const char* property);

/* Runs the request begun, blocking until the transaction ends: VELQUIN_ERROR, VELQUIN_OK or
 * VELQUIN_TIMEOUT. Negative when nothing was sent: VELQUIN_E_ARGUMENT for a NULL client,
 * VELQUIN_E_STATE before velquin_begin, VELQUIN_E_BUSY at once while another velquin_process
 * or a journal call runs on the client (the running one goes on, its result and response
 * untouched; only the return value tells a refused call reliably, since the running one may
 * end before the refused caller reads the result). Whether the terminal approved is
 * velquin_result_outcome or the response's ResultCode. */
VELQUIN_C_API int velquin_process(velquin_client* c);
/* The last transaction's result: Msg ("SUCC", "Time Out", ...), its outcome ("Accepted",
 * "Refused", "NotDelivered", "Unknown") and the cause in words ("" when none). */
VELQUIN_C_API const char* velquin_result_msg(const velquin_client* c);
VELQUIN_C_API const char* velquin_result_outcome(const velquin_client* c);
VELQUIN_C_API const char* velquin_result_detail(const velquin_client* c);
/* The cash register reference number that went out with the request, or that the
 * journal's entry for the payment names (also when it never went out); "" when neither. */
VELQUIN_C_API const char* velquin_result_ecr_refnum(const velquin_client* c);
/* A response property of the last transaction by its member name ("ResultCode",
 * "AuthCode"...); NULL when it has no value, there is no response or no such property. */
VELQUIN_C_API const char* velquin_get(const velquin_client* c, const char* property);
/* The whole response as one JSON object, as velquin-cli --json prints it: card data masked
 * as in the log (account numbers keep their last four digits; expiry dates, tracks, PIN
 * blocks, EMV data hidden; and, failing closed, every card number in a property or ExtData
 * element that is no reference, trace, batch, time or id field; docs/logging.md), Msg and
 * Detail included. */
VELQUIN_C_API const char* velquin_response_json(const velquin_client* c);
/* The same with the card data as the terminal sent it, as velquin-cli --json
 * --show-card-data prints it; velquin_get and velquin_result_* give values as received too. */
VELQUIN_C_API const char* velquin_response_json_clear(const velquin_client* c);

/* Asks the running transaction to cancel (see Velquin::CancelTrans: before the request went
 * out it ends at once, "TRANSACTION CANCELLED", nothing sent). Any thread. */
VELQUIN_C_API void velquin_cancel(velquin_client* c);
/* A waiting status report of the terminal, once; -1 when none. Any thread. */
VELQUIN_C_API int velquin_reported_status(velquin_client* c);

/* cb receives every step of the following transactions as a JSON object, e.g.
 * {"kind":"RequestSent","ms":3,"frame":1,"frames":1} (see docs/events.md), on the thread
 * running velquin_process, in order, never after it returned. event_json is valid during the
 * call only. cb may call velquin_cancel and velquin_reported_status on the same client; its
 * other calls on it are refused as above (VELQUIN_E_BUSY). NULL removes it. */
VELQUIN_C_API void velquin_set_event_callback(velquin_client* c,
                                              void (*cb)(void* user, const char* event_json),
                                              void* user);

/* The transaction journal (JOURNAL, see docs/recovery.md), each as a JSON array of objects of
 * string members, the same as velquin-cli's --json prints:
 * velquin_pending_json: the payments whose outcome nobody knows (velquin-cli pending);
 * velquin_unacknowledged_json: every payment whose result was not acknowledged as booked,
 * with its Outcome (velquin-cli pending --unacknowledged);
 * velquin_recover_json: asks the terminal about the entry with this journal id or
 * ECRRefNum, "" for every pending one, records each answer and gives it (velquin-cli
 * recover); it blocks like velquin_process and leaves the last transaction's result alone.
 * NULL when the journal cannot be read, the entry is unknown or `which` is NULL;
 * velquin_last_error says why. While velquin_process or another journal call runs on the
 * client: NULL at once (velquin_acknowledge: VELQUIN_E_BUSY), nothing read or written, and
 * velquin_last_error shows the refusal as long as the other call runs. */
VELQUIN_C_API const char* velquin_pending_json(velquin_client* c);
VELQUIN_C_API const char* velquin_unacknowledged_json(velquin_client* c);
VELQUIN_C_API const char* velquin_recover_json(velquin_client* c, const char* which);
/* Records that the application booked the result of the entry with this journal id, or of
 * every entry with this ECRRefNum. 0, or VELQUIN_E_NAME when no entry matches,
 * VELQUIN_E_FAILED when the journal cannot be read or written. */
VELQUIN_C_API int velquin_acknowledge(velquin_client* c, const char* which);

/* Why the last call on this client returned a negative value; "" after a success. */
VELQUIN_C_API const char* velquin_last_error(const velquin_client* c);
/* The loaded library's version, "MAJOR.MINOR.PATCH" (as "1.1.4"); a static string. It may be
 * newer than VELQUIN_VERSION_STRING of the headers the program was built with. */
VELQUIN_C_API const char* velquin_version(void);

#ifdef __cplusplus
}
#endif

#endif /* VELQUIN_VELQUIN_C_H */
