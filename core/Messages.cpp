#include "core/Messages.h"

#include <array>
#include <cctype>

namespace velquin {

namespace {

using enum Acted;

const auto kMessages = std::to_array<MessageInfo>({
    {msg::kSucc, "all",
     "A reply was received and unpacked (Code OK). Whether the terminal approved is the "
     "response's ResultCode.",
     Yes},
    {msg::kUnknownError, "all",
     "The value every transaction starts with; it stays when something unforeseen (an "
     "exception inside the library) ended the transaction. Detail says what.",
     Possibly},
    {msg::kRequestNotSet, "all", "No request was set before ProcessTrans.", No},
    {msg::kTransactionInProgress, "all",
     "ProcessTrans was called while another call (ProcessTrans or RecoverTransactions) ran on "
     "the same object, from another thread or from its event handler: this call was refused "
     "at once and sent nothing, and the running call goes on undisturbed. Detail names the "
     "running call.",
     No},
    {msg::kPackError, "all",
     "The request could not be packed; the code follows: -998 no request, -1000 the "
     "transaction type has no command, -1001 the tender has no command, -1002 TransType "
     "(or TenderType) not set, -995 the signature folder (SigSavePath) cannot be used. The log's "
     "error record says "
     "more.",
     No, true},
    {msg::kReadError, "all",
     "A management upload whose file gives nothing to send (missing, empty or unreadable).", No},
    {msg::kJournalError, "all",
     "The transaction journal (JOURNAL in commsetting.ini) could not be opened or written "
     "before the request went out, or refused a payment's ECRRefNum that recovery could not "
     "find it by (over 64 characters, control characters, or characters outside "
     "ISO-8859-1). Detail says why.",
     No},
    {msg::kTimeoutSetError, "all",
     "TimeOut is not a whole number of milliseconds, or is 0 or negative other than -1.", No},
    {msg::kCommTypeNotSet, "all", "CommType is empty.", No},
    {msg::kCommTypeUnknown, "all", "CommType is none of UART, TCP, SSL, HTTP, HTTPS.", No},
    {msg::kSerialPortSetError, "UART",
     "SerialPort is neither COM followed by a number nor an absolute device path.", No},
    {msg::kIpNotSet, "TCP, SSL, HTTP, HTTPS", "DestIP is empty.", No},
    {msg::kPortNotSet, "TCP, SSL, HTTP, HTTPS", "DestPort is empty.", No},
    {msg::kPortSetError, "TCP, SSL, HTTP, HTTPS", "DestPort is not a whole number.", No},
    {msg::kIpError, "TCP, SSL, HTTP, HTTPS",
     "DestIP is empty where a link checks it. ProcessTrans refuses an empty DestIP before, as "
     "IP NOT SET, and DestIP of blanks is IP FORMAT ERROR.",
     No},
    {msg::kIpFormatError, "TCP, SSL, HTTP, HTTPS",
     "DestIP is no IPv4 address where one is needed: four dotted parts that are not all "
     "0 to 255, or a host name on HTTP (TCP resolves host names first; SSL and HTTPS "
     "connect to them).",
     No},
    {msg::kPortForamtError, "TCP, SSL, HTTPS",
     "DestPort is outside 0 to 65535. (The misspelling is the text callers know.)", No},
    {msg::kPortFormatError, "HTTP", "DestPort is outside 0 to 65535.", No},
    {msg::kOpenPortFailed, "UART",
     "The serial device could not be opened: missing, not a terminal device, in use by "
     "another program, or its settings refused.",
     No},
    {msg::kConnectError, "TCP, SSL, HTTP, HTTPS",
     "No connection: refused, unreachable, the host name (SSL, HTTPS) did not resolve, or "
     "the TLS handshake failed (certificate not trusted or not for this terminal). Detail "
     "says which.",
     No},
    {msg::kTransactionCancelled, "all",
     "CancelTrans was called before the request went out (while the settings were checked, "
     "the host name resolved, the connection or the TLS session set up, or the port opened): "
     "the transaction ended at once and nothing was sent. A cancel after the request went out "
     "sends the terminal's cancel command instead, and the terminal's answer is the result.",
     No},
    {msg::kSendDataTimeout, "UART, TCP, SSL",
     "A request frame could not be written before the deadline.", Possibly},
    {msg::kSendDataError, "UART, TCP, SSL, HTTP",
     "Writing the request failed (connection closed or device error).", Possibly},
    {msg::kSendError, "HTTPS", "Writing the request failed.", Possibly},
    {msg::kSendDataRecvAckError, "UART, TCP, SSL",
     "The terminal did not acknowledge a request frame after every retry (NAK or "
     "silence). A NAK to every sending of the first frame gives Outcome NotDelivered.",
     Possibly},
    {msg::kTimeOut, "all",
     "The transaction's TimeOut passed (Code TimeOut): while connecting, sending or "
     "waiting for the reply.",
     Possibly},
    {msg::kTimeOutUpper, "TCP, HTTPS",
     "TCP: the reply did not come before the deadline or the connection broke while "
     "waiting. HTTPS: the deadline passed before the request was written or while waiting "
     "for the response.",
     Possibly},
    {msg::kRecvDataTimeout, "HTTP", "No response before the deadline.", Possibly},
    {msg::kRecvDataError, "all",
     "The reply could not be received: the connection broke, the response was malformed, "
     "or the terminal refused a frame of its own reply.",
     Possibly},
    {msg::kSessionEnd, "UART, TCP, SSL", "The terminal ended the exchange without a reply.",
     Possibly},
    {msg::kBadRequest, "HTTP, HTTPS",
     "The terminal answered 400 Bad Request. (The misspelling is the text callers know.)",
     Possibly},
    {msg::kLrcError, "HTTP, HTTPS", "The response's check byte (LRC) was wrong.", Possibly},
    {msg::kUnpackShort, "all", "The reply body was shorter than 3 characters.", Possibly},
    {msg::kUnpackError, "all",
     "The reply did not start with a command code, or its family's unpacker refused it.", Possibly},
    {msg::kUnknownRequest, "all", "A reply arrived for no known request family.", Possibly},
    {msg::kNoPaymentRequest, "all",
     "A payment reply arrived but the payment request was gone (cannot happen through the "
     "public API).",
     Possibly},
    {msg::kNoReportRequest, "all",
     "A report reply arrived but the report request was gone (cannot happen through the "
     "public API).",
     Possibly},
});

}  // namespace

// The span points into the static array, so it stays valid for the rest of the program and the
// caller has nothing to free.
std::span<const MessageInfo> messageTable() {
    return kMessages;
}

// The comparison is case-sensitive, which keeps "Time Out" and "TIME OUT" on separate rows. The
// scan stops at the first match, so if a text were entered twice, the later row would never be
// found. The pointer leads into the static table; check it for nullptr before use.
const MessageInfo* findMessage(std::string_view text) {
    for (const MessageInfo& row : kMessages) {
        if (!row.prefix && text == row.text) return &row;
        // For "PACK ERROR-1000" the rest is "-1000"; without its minus it is "1000", all digits,
        // so the row matches.
        if (row.prefix && text.starts_with(row.text)) {
            std::string_view rest = text.substr(row.text.size());
            // Just one minus is dropped: "PACK ERROR--5" leaves "-5", which fails the digit test.
            if (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
            // Starting from false on an empty rest keeps a bare "PACK ERROR", or one followed by a
            // lone minus, from matching.
            bool digits = !rest.empty();
            // The cast is needed because std::isdigit is undefined for negative values other than
            // EOF, which a plain char above 127 may become.
            for (char c : rest) digits = digits && std::isdigit(static_cast<unsigned char>(c));
            if (digits) return &row;
        }
    }
    return nullptr;
}

}  // namespace velquin
