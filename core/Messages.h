#pragma once

#include <span>
#include <string_view>

namespace velquin {

// Every text ProcessTransResult::Msg can hold, in one place. The facade and the links set
// Msg from these constants only; the table below says for each what causes it and whether
// the terminal may already have acted, and docs/errors.md is generated from it (the
// message table test compares them). Some texts are misspelt or oddly cased: callers and
// stored records compare them as they are, so they stay.
namespace msg {
inline constexpr char kSucc[] = "SUCC";
inline constexpr char kUnknownError[] = "UNKNOWN ERROR";
// Settings and request, refused before anything is sent.
inline constexpr char kRequestNotSet[] = "REQUESTNOTSET ERROR";
inline constexpr char kTransactionInProgress[] = "TRANSACTION IN PROGRESS";
inline constexpr char kPackError[] = "PACK ERROR";  // followed by the packer's code
inline constexpr char kReadError[] = "READERROR";
inline constexpr char kJournalError[] = "JOURNAL ERROR";
inline constexpr char kTimeoutSetError[] = "TIMEOUT SET ERROR";
inline constexpr char kCommTypeNotSet[] = "COMM TYPE NOT SET";
inline constexpr char kCommTypeUnknown[] = "Communicate type not set";
inline constexpr char kSerialPortSetError[] = "SERIALPORT SET ERROR";
inline constexpr char kIpNotSet[] = "IP NOT SET";
inline constexpr char kPortNotSet[] = "PORT NOT SET";
inline constexpr char kPortSetError[] = "PORT SET ERROR";
inline constexpr char kIpError[] = "IP ERROR";
inline constexpr char kIpFormatError[] = "IP FORMAT ERROR";
inline constexpr char kPortForamtError[] = "PORT FORAMT ERROR";  // TCP, SSL and HTTPS
inline constexpr char kPortFormatError[] = "PORT FORMAT ERROR";  // HTTP
// Reaching the terminal.
inline constexpr char kOpenPortFailed[] = "OPEN PORT FAILED";
inline constexpr char kConnectError[] = "CONNECT ERROR";
inline constexpr char kTransactionCancelled[] = "TRANSACTION CANCELLED";
// The exchange.
inline constexpr char kSendDataTimeout[] = "SEND DATA TIMEOUT";
inline constexpr char kSendDataError[] = "SEND DATA ERROR";
inline constexpr char kSendError[] = "SEND ERROR";
inline constexpr char kSendDataRecvAckError[] = "SEND DATA RECV ACK ERROR";
inline constexpr char kTimeOut[] = "Time Out";
inline constexpr char kTimeOutUpper[] = "TIME OUT";
inline constexpr char kRecvDataTimeout[] = "Recv Data Timeout";
inline constexpr char kRecvDataError[] = "RECV DATA ERROR";
inline constexpr char kSessionEnd[] = "SESSION END";
inline constexpr char kBadRequest[] = "BAD REQEUST";
inline constexpr char kLrcError[] = "LRC ERROR";
// The reply.
inline constexpr char kUnpackShort[] = "UNPACK EXCEPT LEN < 3";
inline constexpr char kUnpackError[] = "UNPACK ERROR";
inline constexpr char kUnknownRequest[] = "UNKNOWN REQUEST";
inline constexpr char kNoPaymentRequest[] = "INVALID PTR OF PAYMENT REQUEST";
inline constexpr char kNoReportRequest[] = "INVALID PTR OF REPORT REQUEST";
}  // namespace msg

// Whether the terminal may have acted on the request when a transaction ends with a text.
enum class Acted {
    No,        // nothing reached the terminal: running the transaction again is safe
    Possibly,  // ProcessTransResult::Outcome tells: NotDelivered no, Unknown maybe
    Yes,       // the terminal answered; its answer is in the response
};

struct MessageInfo {
    std::string_view text;
    std::string_view links;  // where it comes from: "all", or the links that give it
    std::string_view cause;
    Acted acted;
    bool prefix = false;  // the text is followed by more (a code)
};

// Every row, in the order of docs/errors.md.
std::span<const MessageInfo> messageTable();

// The row of a Msg text: exact, or a prefix row followed by a number; nullptr for any other
// text (the name resolver's message of a TCP host name is Msg as it is).
const MessageInfo* findMessage(std::string_view text);

}  // namespace velquin
