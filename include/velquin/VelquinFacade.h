#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "velquin/BatchRequest.h"
#include "velquin/BatchResponse.h"
#include "velquin/CommSetting.h"
#include "velquin/Event.h"
#include "velquin/LogManagement.h"
#include "velquin/ManageRequest.h"
#include "velquin/ManageResponse.h"
#include "velquin/PaymentRequest.h"
#include "velquin/PaymentResponse.h"
#include "velquin/ProcessTransResult.h"
#include "velquin/Recovery.h"
#include "velquin/ReportRequest.h"
#include "velquin/ReportResponse.h"
#include "velquin/export.h"

namespace velquin {

// The one object a point-of-sale application drives the terminal through.
//
// Give it link settings (or let it read "commsetting.ini" from the working directory at
// construction), set one request, call ProcessTrans, then read the family's response.
// One transaction at a time per object; separate objects may run on separate threads.
// While ProcessTrans (or RecoverTransactions) runs, every method may be called from any
// thread and none acts under it: CancelTrans and GetReportedStatus act on the running
// transaction; a second ProcessTrans, PendingTransactions and RecoverTransactions are
// refused at once ("TRANSACTION IN PROGRESS"); the setters, setEventHandler included, take
// effect when it has ended; getCommSetting gives what it uses; the get*Response getters
// give nullptr to other threads. Only the destructor must wait for it. Not copyable.
//
// Exceptions: no method reports a failure by throwing. ProcessTrans reports everything
// through its result, and the only exception any method below may let through is
// std::bad_alloc when memory runs out (CancelTrans, GetReportedStatus, Dispose and the
// destructor throw nothing at all). Settings files that cannot be read count as missing.
class VELQUIN_EXPORT Velquin {
  public:
    // Reads "commsetting.ini" when it exists; a file that cannot be read (no permission, a
    // FIFO, a link loop) counts as missing. Throws only std::bad_alloc.
    Velquin();
    ~Velquin();
    Velquin(const Velquin&) = delete;
    Velquin& operator=(const Velquin&) = delete;

    // Copies the link settings; they replace whatever "commsetting.ini" gave.
    void setCommSetting(const CommSetting& setting);
    // A copy of the link settings the next transaction uses: what "commsetting.ini" gave at
    // construction (empty texts when there was no file) or what setCommSetting copied since.
    // Every property of the copy is marked as set.
    CommSetting getCommSetting() const;
    // Keeps a copy of the log settings, used from the next transaction on.
    void setLogManageMent(const LogManagement& setting);

    // Each keeps its own copy of the request and clears the other three.
    void setPaymentRequest(const PaymentRequest& request);
    void setManageRequest(const ManageRequest& request);
    void setBatchRequest(const BatchRequest& request);
    void setReportRequest(const ReportRequest& request);

    // The response of the last ProcessTrans, or nullptr when it produced none. Valid until
    // the next ProcessTrans starts. nullptr to other threads while one runs (the event
    // handler, on the running call's thread, sees what it has so far).
    const PaymentResponse* getPaymentResponse() const;
    const ManageResponse* getManageResponse() const;
    const BatchResponse* getBatchResponse() const;
    const ReportResponse* getReportResponse() const;

    // Runs one transaction, blocking the calling thread until it ends. Returns the same
    // object every call; its content is reset at the start of the next call. While another
    // call runs on this object (another thread, or this object's event handler), returns at
    // once with nothing sent: Msg "TRANSACTION IN PROGRESS", Outcome NotDelivered, Detail
    // naming the running call, in a result of the calling thread's own (valid until that
    // thread's next refused call), leaving the running call's result alone. Every failure
    // is in the result (a "LogSetting.ini" that cannot be rewritten is a log record, the log
    // keeping its default name; anything unforeseen gives "UNKNOWN ERROR" with the cause
    // in Detail); throws only std::bad_alloc.
    // Its Outcome tells what may be done next: after Unknown the request may have reached
    // the terminal, so running it again may double it (see docs/recovery.md).
    // When the time-out passes after the request went out, the terminal is sent the cancel
    // frame and given the CANCELGRACE setting (5000 ms by default) to answer, so that a
    // sale it approved at the last moment is reported as approved and one it was still
    // waiting for is aborted there: ProcessTrans may return up to that long after its
    // time-out.
    const ProcessTransResult& ProcessTrans();

    // Asks the running transaction to cancel. Before the request went out (the connection,
    // TLS session or serial port still being set up) it ends at once with nothing sent: Msg
    // "TRANSACTION CANCELLED", Outcome NotDelivered. After, the link sends the terminal's
    // cancel command at its next opportunity, and the terminal's answer is the result. A
    // cancel asked while no transaction runs is not kept for the next one. Safe from any
    // thread; never throws.
    void CancelTrans();

    // The value of a status report the terminal sent during the transaction, once; -1 when
    // none is waiting. Safe from any thread; never throws.
    int32_t GetReportedStatus();

    // The journal's payments whose outcome nobody knows: entries without an end record
    // (the process died) or that ended Unknown, and that no recovery has settled. Needs
    // the JOURNAL setting. On failure (no journal set, unreadable) the list is empty and
    // `error`, when given, says why.
    std::vector<PendingTransaction> PendingTransactions(std::string* error = nullptr);

    // Asks the terminal, with a local detail report for its ECRRefNum, what became of a
    // journal entry, and records the answer in the journal. `which` is a journal id or an
    // ECRRefNum; "" for every pending entry. An entry settled already (Accepted, Refused,
    // NotProcessed, or a payment that ended with a known outcome) is final: it is answered
    // from the journal, "already settled" in Detail, without asking the terminal. Uses the link
    // settings of this object; one transaction at a time, like ProcessTrans, and it leaves the
    // responses of the last ProcessTrans alone. Both are refused (empty, `error`
    // "TRANSACTION IN PROGRESS: ...") while a call runs.
    std::vector<RecoveryResult> RecoverTransactions(const std::string& which = "",
                                                    std::string* error = nullptr);

    // Every journal entry whose result the application has not acknowledged, settled or
    // still pending, with what is known of its outcome: what a start-up hands to the books
    // (see docs/recovery.md). Needs the JOURNAL setting; on failure the list is empty and
    // `error`, when given, says why.
    std::vector<UnacknowledgedTransaction> UnacknowledgedTransactions(std::string* error = nullptr);

    // Records in the journal that the application has booked the result of the entry with
    // this journal id, or of every entry with this ECRRefNum: it is no longer listed by
    // UnacknowledgedTransactions (a pending one stays pending). Acknowledging twice does no
    // harm. False, with `error` when given, when no entry matches or the journal cannot be
    // written.
    bool AcknowledgeTransaction(const std::string& which, std::string* error = nullptr);

    // Receives the steps of every following ProcessTrans (see Event.h): on the thread that
    // runs ProcessTrans, in order, never after it returned. An exception thrown by the
    // handler is logged and does not stop the transaction. An empty function removes the
    // handler. Set while a transaction runs (also from the handler), it takes effect when
    // that one has ended.
    void setEventHandler(std::function<void(const Event&)> handler);

    // Does nothing: the destructor releases everything. Kept so that callers which call it
    // still build.
    void Dispose();

  private:
    struct Impl;  // internal state, defined inside the library and not exported
    friend struct VelquinAccess;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace velquin
