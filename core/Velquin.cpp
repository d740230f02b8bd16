#include "velquin/VelquinFacade.h"

#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "config/NIniFile.h"
#include "core/InputDetail.h"
#include "core/LinkTable.h"
#include "core/Messages.h"
#include "core/Parse.h"
#include "core/ReplyEngine.h"
#include "core/RunningCall.h"
#include "core/SerialDeviceName.h"
#include "core/VelquinImpl.h"
#include "core/common.h"
#include "platform/Net.h"
#include "transport/Connect.h"
#include "transport/Resolver.h"

namespace velquin {

namespace {

constexpr std::string_view kProcessTrans = "Velquin::Velquin::ProcessTrans";
// The largest int32 stands for "no time-out", both as the end tick and as the time-out passed to
// the link.
constexpr int32_t kNoLimit = 2147483647;
constexpr int32_t kDefaultCancelGraceMs = 5000;

// The result of a ProcessTrans refused because another call holds the object: the calling
// thread's own, so that the running call's result is neither overwritten nor read while it
// is being filled.
const ProcessTransResult& refusedResult(const std::string& running) {
    thread_local ProcessTransResult refused;
    refused = ProcessTransResult{};
    refused.Msg = msg::kTransactionInProgress;
    refused.Detail = inProgressDetail(running);
    return refused;
}

}  // namespace

// When the file does not exist the members keep their initial values: the defaults given to Read
// below count only once there is a file.
Velquin::Impl::Impl() {
    // A name that cannot be looked at (a link loop, a folder without search permission)
    // counts as no file.
    std::error_code ec;
    if (!std::filesystem::exists(COMMSETTING_FILE, ec)) return;
    NIniFile ini(COMMSETTING_FILE);
    ini.Section = COMMSETTING_SECTION;
    // TIMEOUT and PORT stay text and are parsed when a transaction uses them, so a malformed
    // number is reported by ProcessTrans and not here.
    sttimeout = ini.Read("TIMEOUT", "");
    commType = ini.Read("CommType", "UART");
    Portnum = ini.Read("SERIALPORT", "COM1");
    Ip = ini.Read("IP", "");
    stport = ini.Read("PORT", "");
    baudRate = ini.Read("BAUDRATE", "9600");
    caFile = ini.Read("CAFILE", "");
    journalPath = ini.Read("JOURNAL", "");
    journalDays = ini.Read("JOURNALDAYS", "");
    cancelGrace = ini.Read("CANCELGRACE", "");
}

// Called by each request setter before it stores its own, so at most one request is set.
void Velquin::Impl::clearRequests() {
    m_paymentrequest.reset();
    m_managerequest.reset();
    m_batchrequest.reset();
    m_reportrequest.reset();
}

void Velquin::Impl::initTrans() {
    m_transResult.Code = ProcessTransResultCode::ERROR;
    m_transResult.Msg = msg::kUnknownError;
    m_transResult.Outcome = ProcessTransOutcome::NotDelivered;
    m_transResult.Detail.clear();
    m_transResult.ECRRefNum.clear();
    // A cancel asked before this transaction began was for none; from here on every one
    // counts (the links keep it until it is done).
    m_cancelFlag = CancelState::None;
    m_linkRow = findLink(trim(commType));
    m_link = LinkFacts{};
    m_journalSession.reset();
    m_journalId.clear();
    m_sentECRRefNum.clear();
    m_sRequest.clear();
    m_sResponse.clear();
    m_end = 0;
    m_SigSavePath.clear();
}

const ProcessTransResult& Velquin::Impl::processTrans() {
    // The result object is the only way a transaction reports: nothing but a failed
    // allocation leaves this call. Every known failure is handled where it happens; this
    // catches what was not foreseen, so the application keeps running.
    try {
        runTransaction();
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to stand before the next one
        // to let it through.
        throw;
    } catch (const std::exception& e) {
        failUnforeseen(e.what());
    } catch (...) {
        failUnforeseen("unknown exception");
    }
    // Sent after a normal end and after a caught exception alike, once the result is final. The
    // event points at m_transResult itself, which the next transaction overwrites.
    Event finished{.kind = EventKind::Finished};
    finished.result = &m_transResult;
    m_events.emit(std::move(finished));
    return m_transResult;
}

void Velquin::Impl::failUnforeseen(const std::string& what) {
    m_transResult.Code = ProcessTransResultCode::ERROR;
    m_transResult.Msg = msg::kUnknownError;
    m_transResult.Detail = what;
    // The result is complete before the log is tried, so an exception from the log cannot leave it
    // half filled.
    settleOutcome();
    try {
        // m_log is still null if the exception came before initLog had made one.
        if (m_log) logError(__LINE__, kProcessTrans, "ProcessTrans failed: " + what);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        // The record is lost; the result still tells the caller.
    }
}

void Velquin::Impl::runTransaction() {
    initTrans();
    m_paymentresponse.reset();
    m_manageresponse.reset();
    m_batchresponse.reset();
    m_reportresponse.reset();
    initLog();
    m_events.start(*m_log);
    // However the transaction ends, what it could not write is counted in its log.
    struct EndOfTransaction {
        Log& log;
        ~EndOfTransaction() { log.endTransaction(); }
    } endOfTransaction{*m_log};
    logDebug(__LINE__, kProcessTrans,
             std::string("Velquin DLL Version is:") + std::string(common::SDLLVERSION));
    logDebug(__LINE__, kProcessTrans, "ProcessTrans Start...");
    m_reportStatusFlag = -1;
    m_ReportStatus = 0;
    m_ackFlag = 0;

    auto fail = [this](int32_t line, const std::string& msg) {
        m_transResult.Code = ProcessTransResultCode::ERROR;
        m_transResult.Msg = msg;
        logError(line, kProcessTrans, msg);
        settleOutcome();
        logDebug(line, kProcessTrans, "ProcessTrans End...");
    };

    // The deadline counts the name resolution but not the wait for the journal's lock.
    std::optional<int32_t> timeout = parseInt32(sttimeout);
    const bool timeoutUsable = timeout && (*timeout == -1 || *timeout > 0);
    auto deadlineFrom = [&](int32_t start) {
        return *timeout == -1 ? kNoLimit : start + static_cast<int32_t>(*timeout / MTimer::kTickMs);
    };
    const int32_t started = m_t.ticks();
    if (timeoutUsable) m_end = deadlineFrom(started);
    // What may wait on the outside world comes before the journal is locked: other
    // registers of the journal wait for its lock, so it is held only for local file work.
    if (timeoutUsable && !resolveAddress()) {
        settleOutcome();
        logDebug(__LINE__, kProcessTrans, "ProcessTrans End...");
        return;
    }
    const int32_t resolving = m_t.ticks() - started;

    if (!journalReserve()) return fail(__LINE__, m_transResult.Msg);
    int32_t packed = packTrans();
    if (m_paymentrequest) m_sentECRRefNum = m_paymentrequest->ECRRefNum;
    if (m_callerECRRefNum) {
        // The request stays the caller's: the next transaction gets a number of its own.
        m_paymentrequest->ECRRefNum = *m_callerECRRefNum;
        m_callerECRRefNum.reset();
    }
    if (packed < 0) {
        logError(__LINE__, kProcessTrans, "packTrans error" + std::to_string(packed));
        settleOutcome();
        logDebug(__LINE__, kProcessTrans, "ProcessTrans End...");
        return;
    }

    logDebug(__LINE__, kProcessTrans, "timeout =" + sttimeout);
    if (!timeoutUsable) {
        m_transResult.Detail =
            inputdetail::detail("TimeOut", inputdetail::textIs(sttimeout), inputdetail::kTimeOut);
        return fail(__LINE__, msg::kTimeoutSetError);
    }
    m_end = deadlineFrom(m_t.ticks() - resolving);
    if (*timeout == -1) timeout = kNoLimit;

    if (!runLink(*timeout)) return fail(__LINE__, m_transResult.Msg);

    if (!m_sResponse.empty()) {
        emitReplyReceived();
        unpackTrans();
    } else if (m_transResult.Code == ProcessTransResultCode::ERROR &&
               m_transResult.Msg == msg::kSucc) {
        // The link ended well but left no reply to unpack (a reply frame with an empty body
        // over HTTP): an error must not read "SUCC". The byte links give this text then.
        m_transResult.Msg = msg::kRecvDataError;
        logError(__LINE__, kProcessTrans, "The terminal's reply has no body");
    }
    settleOutcome();
    logDebug(__LINE__, kProcessTrans, "ProcessTrans End...");
    m_log->setCurrentCom("", "");
    m_log->setClientID(std::string());
}

// Splits the reply at the FS character and reports field 0 as the command and field 2 as the
// result code; with only two fields the result code stays unset. The caller has checked that the
// reply is not empty, and items[0] relies on there being a first field.
void Velquin::Impl::emitReplyReceived() {
    std::vector<std::string> items = splitKeepEmpty(m_sResponse, std::string_view(&common::FS, 1));
    Event reply{.kind = EventKind::ReplyReceived};
    reply.command = items[0];
    if (items.size() > 2) reply.resultCode = items[2];
    m_events.emit(std::move(reply));
}

// Called once the settings are accepted and journalSent has succeeded, just before the link
// starts, so a refused setting gives no Connecting event.
void Velquin::Impl::emitConnecting(const std::string& link, const std::string& peer) {
    Event connecting{.kind = EventKind::Connecting};
    connecting.link = link;
    connecting.peer = peer;
    m_events.emit(std::move(connecting));
}

int32_t Velquin::Impl::cancelGraceMs() const {
    // An unusable grace is the default one: sending no cancel must be asked for with "0".
    std::optional<int32_t> grace = parseInt32(cancelGrace);
    return grace && *grace >= 0 ? *grace : kDefaultCancelGraceMs;
}

LinkContext Velquin::Impl::linkContext() {
    LinkContext ctx{.frames = m_sRequest,
                    .response = m_sResponse,
                    .result = m_transResult,
                    .log = *m_log,
                    .timer = m_t,
                    .end = m_end,
                    .cancelFlag = m_cancelFlag,
                    .reportStatus = m_ReportStatus,
                    .reportStatusFlag = m_reportStatusFlag,
                    .ackFlag = m_ackFlag,
                    .caFile = caFile,
                    .events = &m_events};
    if (m_linkRow) ctx.link = std::string(m_linkRow->name);
    ctx.cancelGraceMs = cancelGraceMs();
    ctx.settleFrame = lineFence;
    return ctx;
}

bool Velquin::Impl::resolveAddress() {
    // A host name becomes its first address, for this and later transactions; a mistyped
    // address ("10.1") is never resolved: the link refuses it as "IP FORMAT ERROR". The TLS
    // links resolve their names themselves, as the certificate is checked against the name.
    if (!m_linkRow || m_linkRow->names != LinkRow::Names::ResolvedFirst ||
        addressForm(Ip) != AddressForm::HostName)
        return true;
    LinkContext ctx = linkContext();
    std::optional<uint32_t> found = resolveName(ctx, kProcessTrans, *m_linkRow, Ip);
    if (!found) return false;
    const std::string text = platform::formatIpv4(*found);
    // getCommSetting may read the address from another thread meanwhile.
    m_gate.locked([&] { Ip = text; });
    return true;
}

bool Velquin::Impl::runLink(int32_t timeout) {
    // A setting refused before the link runs: Msg, and Detail naming the field and its form.
    auto refuse = [this](const std::string& msg, std::string_view field, std::string_view value,
                         std::string_view form) {
        m_transResult.Msg = msg;
        m_transResult.Detail = inputdetail::detail(field, inputdetail::textIs(value), form);
        return false;
    };
    LinkContext ctx = linkContext();

    // Whatever link runs, what it leaves for the Outcome is taken when this returns.
    struct TakeFacts {
        LinkContext& ctx;
        LinkFacts& facts;
        ~TakeFacts() {
            facts.requestWritten = ctx.requestWritten;
            facts.refusedByNak = ctx.refusedByNak;
            facts.framesAcknowledged = ctx.framesAcknowledged;
            facts.graceGiven = ctx.inGrace;
            facts.stepText = ctx.stepText();
        }
    } take{ctx, m_link};

    if (trim(commType).empty())
        return refuse(msg::kCommTypeNotSet, "CommType", commType, inputdetail::kCommType);
    if (!m_linkRow)
        return refuse(msg::kCommTypeUnknown, "CommType", commType, inputdetail::kCommType);
    const LinkRow& link = *m_linkRow;
    const std::string type(link.name);

    LinkAddress where;
    std::string peer;
    if (link.address == LinkRow::Address::SerialPort) {
        std::optional<std::string> named = serialDeviceName(Portnum);
        if (!named)
            return refuse(msg::kSerialPortSetError, "SerialPort", Portnum,
                          inputdetail::kSerialPort);
        where.device = *named;
        where.baudRate = baudRate;
        peer = where.device;
        logDebug(__LINE__, kProcessTrans, "CommType = " + type + ",SerialPort =" + peer);
    } else {
        if (Ip.empty()) return refuse(msg::kIpNotSet, "DestIP", Ip, link.ipForm);
        if (stport.empty())
            return refuse(msg::kPortNotSet, "DestPort", stport, inputdetail::kDestPort);
        std::optional<int32_t> port = parseInt32(stport);
        if (!port) return refuse(msg::kPortSetError, "DestPort", stport, inputdetail::kDestPort);
        where.ip = Ip;
        where.port = *port;
        peer = Ip + ":" + std::to_string(*port);
        logDebug(__LINE__, kProcessTrans,
                 "CommType = " + type + ",IP =" + Ip + ",Port =" + std::to_string(*port));
    }
    // The deadline runs on while the entry is written: recovery counts the payment's run
    // from the time in its "sent" record and must never find it running past that time
    // and its time-out, or it would read the terminal's "no such record" too early.
    if (!journalSent()) return false;
    m_link.ran = true;
    emitConnecting(type, peer);
    link.run(ctx, where, timeout);
    return true;
}

Velquin::Velquin() : m_impl(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is a complete type, as a unique_ptr needs to delete it.
Velquin::~Velquin() = default;

std::string Velquin::Impl::callName() const {
    if (m_paymentrequest) return velquin::callName(*m_paymentrequest);
    if (m_managerequest) return velquin::callName(*m_managerequest);
    if (m_batchrequest) return velquin::callName(*m_batchrequest);
    if (m_reportrequest) return velquin::callName(*m_reportrequest);
    return "ProcessTrans without a request";
}

// The setters change the object through its gate: while a call runs they take effect when
// it has ended, so the running call keeps what it started with.
void Velquin::setCommSetting(const CommSetting& setting) {
    Impl& d = *m_impl;
    d.m_gate.change([&d, setting] {
        d.commType = setting.getCommType();
        d.Ip = setting.getDestIP();
        d.stport = setting.getDestPort();
        d.Portnum = setting.getSerialPort();
        d.sttimeout = setting.getTimeOut();
        d.baudRate = setting.getBaudRate().empty() ? "9600" : setting.getBaudRate();
        d.caFile = setting.getCAFile();
        d.journalPath = setting.getJournal();
        d.journalDays = setting.getJournalDays();
        d.cancelGrace = setting.getCancelGrace();
    });
}

CommSetting Velquin::getCommSetting() const {
    const Impl& d = *m_impl;
    return d.m_gate.locked([&d] {
        CommSetting setting;
        setting.setCommType(d.commType);
        setting.setDestIP(d.Ip);
        setting.setDestPort(d.stport);
        setting.setSerialPort(d.Portnum);
        setting.setTimeOut(d.sttimeout);
        setting.setBaudRate(d.baudRate);
        setting.setCAFile(d.caFile);
        // Opt-in keys: marked only when they hold a value, so that saving these settings
        // does not add them empty to a file that never had them.
        if (!d.journalPath.empty()) setting.setJournal(d.journalPath);
        if (!d.journalDays.empty()) setting.setJournalDays(d.journalDays);
        if (!d.cancelGrace.empty()) setting.setCancelGrace(d.cancelGrace);
        return setting;
    });
}

void Velquin::setLogManageMent(const LogManagement& setting) {
    Impl& d = *m_impl;
    d.m_gate.change([&d, setting] { d.m_logmanage = setting; });
}

// Setting one request clears the other three.
void Velquin::setPaymentRequest(const PaymentRequest& request) {
    Impl& d = *m_impl;
    d.m_gate.change([&d, request] {
        d.clearRequests();
        d.m_paymentrequest = request;
    });
}

void Velquin::setManageRequest(const ManageRequest& request) {
    Impl& d = *m_impl;
    d.m_gate.change([&d, request] {
        d.clearRequests();
        d.m_managerequest = request;
    });
}

void Velquin::setBatchRequest(const BatchRequest& request) {
    Impl& d = *m_impl;
    d.m_gate.change([&d, request] {
        d.clearRequests();
        d.m_batchrequest = request;
    });
}

void Velquin::setReportRequest(const ReportRequest& request) {
    Impl& d = *m_impl;
    d.m_gate.change([&d, request] {
        d.clearRequests();
        d.m_reportrequest = request;
    });
}

// While a call runs on another thread, its responses are being filled: none to read yet.
const PaymentResponse* Velquin::getPaymentResponse() const {
    const Impl& d = *m_impl;
    return d.m_gate.readIdle([&d] { return d.m_paymentresponse.get(); },
                             static_cast<const PaymentResponse*>(nullptr));
}
const ManageResponse* Velquin::getManageResponse() const {
    const Impl& d = *m_impl;
    return d.m_gate.readIdle([&d] { return d.m_manageresponse.get(); },
                             static_cast<const ManageResponse*>(nullptr));
}
const BatchResponse* Velquin::getBatchResponse() const {
    const Impl& d = *m_impl;
    return d.m_gate.readIdle([&d] { return d.m_batchresponse.get(); },
                             static_cast<const BatchResponse*>(nullptr));
}
const ReportResponse* Velquin::getReportResponse() const {
    const Impl& d = *m_impl;
    return d.m_gate.readIdle([&d] { return d.m_reportresponse.get(); },
                             static_cast<const ReportResponse*>(nullptr));
}

const ProcessTransResult& Velquin::ProcessTrans() {
    Impl& d = *m_impl;
    GateHold hold(d.m_gate, [&d] { return d.callName(); });
    if (!hold.entered()) return refusedResult(hold.running());
    return d.processTrans();
}

void Velquin::CancelTrans() {
    m_impl->m_cancelFlag = CancelState::Asked;
}

// Hands out each reported status once: exchange reads the mark and clears it in one step, so a
// second call gives -1 until something new is reported.
int32_t Velquin::GetReportedStatus() {
    if (m_impl->m_ReportStatus.exchange(0) == 1) return m_impl->m_reportStatusFlag.load();
    return -1;
}

void Velquin::setEventHandler(std::function<void(const Event&)> handler) {
    Impl& d = *m_impl;
    d.m_gate.change([&d, handler = std::move(handler)]() mutable {
        d.m_events.setHandler(std::move(handler));
    });
}

void Velquin::Dispose() {}

}  // namespace velquin
