#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Events.h"
#include "core/MTimer.h"
#include "core/TransactionGate.h"
#include "journal/Journal.h"
#include "log/Log.h"
#include "transport/CancelState.h"
#include "velquin/VelquinFacade.h"

namespace velquin {

struct LinkContext;
struct LinkRow;

// Family of the packed request; links the pack and the unpack of one transaction.
enum class processType : int32_t { UNKNOWN = 0, PAYMENT = 1, MANAGE = 2, REPORT = 3, BATCH = 4 };

struct Velquin::Impl {
    // Link settings as text, checked when a transaction uses them.
    std::string commType, Ip, stport, Portnum, sttimeout, baudRate;
    // The row of the link CommType names (core/LinkTable.h), read once per transaction by
    // initTrans; nullptr when CommType names none.
    const LinkRow* m_linkRow = nullptr;
    std::string caFile;                    // extra certificate authorities of the TLS links
    std::string journalPath, journalDays;  // the transaction journal; "" for none
    std::string cancelGrace;               // ms to wait for an answer to a deadline's cancel
    // Serial: a frame the line must have answered before the request goes out (a
    // recovery's question; LinkContext::settleFrame).
    std::string lineFence;

    std::optional<LogManagement> m_logmanage;
    LogSwitches m_logSwitches;  // the C API's; none from the C++ API (the file decides)
    std::optional<PaymentRequest> m_paymentrequest;
    std::optional<ManageRequest> m_managerequest;
    std::optional<BatchRequest> m_batchrequest;
    std::optional<ReportRequest> m_reportrequest;

    std::unique_ptr<PaymentResponse> m_paymentresponse;
    std::unique_ptr<ManageResponse> m_manageresponse;
    std::unique_ptr<BatchResponse> m_batchresponse;
    std::unique_ptr<ReportResponse> m_reportresponse;

    ProcessTransResult m_transResult;
    EventSink m_events;
    std::unique_ptr<Log> m_log = std::make_unique<Log>();
    std::vector<std::string> m_sRequest;  // request frames, wire bytes
    std::string m_sResponse;              // reply body left by the link
    std::string m_SigSavePath;
    processType m_ProcessType = processType::UNKNOWN;
    MTimer m_t;
    int32_t m_end = 0;
    // 1 once the serial link acknowledged a first reply packet: kept under its documented
    // name; nothing in the library reads it.
    int32_t m_ackFlag = 0;

    // What the link left for the result's Outcome and Detail (LinkContext says more).
    struct LinkFacts {
        bool ran = false;             // the settings were accepted and the link ran
        bool requestWritten = false;  // the terminal may have seen a request frame
        bool refusedByNak = false;    // ... and answered every sending with NAK
        int32_t framesAcknowledged = 0;
        bool graceGiven = false;  // the deadline passed and the cancel's grace was waited
        std::string stepText;     // where the link stood when it ended
    } m_link;

    // One call at a time: ProcessTrans and RecoverTransactions hold it; the setters go
    // through it (see TransactionGate).
    TransactionGate m_gate;
    // "payment SALE": the call ProcessTrans would make with the request set.
    std::string callName() const;

    // Shared with CancelTrans / GetReportedStatus on other threads.
    std::atomic<CancelState> m_cancelFlag{CancelState::None};
    std::atomic<int32_t> m_ReportStatus{0};
    std::atomic<int32_t> m_reportStatusFlag{-1};

    Impl();

    void clearRequests();
    void initTrans();
    void initLog();
    // Runs the transaction and reports it Finished.
    const ProcessTransResult& processTrans();
    void runTransaction();
    // Resolves a TCP host name in IP to its address, before the journal is locked; false
    // when the transaction ended there (a cancel, the deadline, no such name).
    bool resolveAddress();
    // Validates the link settings and runs the link; false when a setting was refused
    // (Msg set).
    bool runLink(int32_t timeout);
    // The links' view of this transaction, with the deadline as it stands.
    LinkContext linkContext();
    // The cancel's grace in ms that CANCELGRACE gives a transaction.
    int32_t cancelGraceMs() const;
    // The journal of payments (journal/JournalHooks.cpp). journalReserve, before packing:
    // locks the journal and takes the transaction's id, giving the payment an ECRRefNum
    // when it has none; journalSent, before the link: the "sent" record, durable;
    // journalEnd, from settleOutcome: the "end" record. Each false with Msg and Detail set.
    bool journalReserve();
    bool journalSent();
    void journalEnd();
    // True once the payment's "sent" record is written: the journal has an entry for it.
    bool journalEntryWritten() const;
    std::unique_ptr<Journal::Session> m_journalSession;  // held from reserve to sent
    std::string m_journalId;                             // "" when nothing was journaled
    std::optional<std::string> m_callerECRRefNum;        // restored after packing
    std::string m_sentECRRefNum;                         // the one packed into the request
    // Why a payment's unpacked reply answers another payment: it names another ECRRefNum
    // than the one sent (a reply a serial line still carried for an earlier register); ""
    // when it names this one or none.
    std::string otherPaymentAnswered() const;

    // Fills Outcome, Detail and ECRRefNum once the link and the unpack are done.
    void settleOutcome();
    // Ends a transaction that an unforeseen exception interrupted: "UNKNOWN ERROR" with the
    // exception's text as Detail, and a record.
    void failUnforeseen(const std::string& what);
    // The result code of the unpacked reply, if one was unpacked.
    std::optional<std::string> replyResultCode() const;
    void emitConnecting(const std::string& link, const std::string& peer);
    void emitReplyReceived();  // from the reply body the link left
    int32_t packTrans();
    void unpackTrans();
    int32_t verifyPath(const std::string& path);

    void logError(int32_t line, std::string_view function, std::string_view msg) {
        m_log->writeLog(LOG_ERROR, "Velquin", line, function, msg);
    }
    void logDebug(int32_t line, std::string_view function, std::string_view msg) {
        m_log->writeLog(LOG_DEBUG, "Velquin", line, function, msg);
    }
};

// Internal access to a Velquin object's state, for the library's own tests.
struct VelquinAccess {
    using Impl = Velquin::Impl;
    static Impl& impl(Velquin& v) { return *v.m_impl; }
};

// Gives pos the log switch, level and days its next transactions use over "LogSetting.ini"'s
// (velquin_set_log). Waits for a running transaction like the setters.
void setLogSwitches(Velquin& pos, const LogSwitches& switches);

}  // namespace velquin
