#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/ByteStream.h"
#include "transport/LinkContext.h"

namespace velquin {

// The steps of the handshake that the links share: judging a reply body, answering with
// ACK or NAK, the cancel frame, status reports, a connection lost during the receive, and
// the texts and bounds of stream writes.

// A reply frame as received: STX, packet flag, FS, body, ETX, LRC. A shorter one holds no
// body and is refused.
inline constexpr size_t kMinReplyFrame = 5;
bool holdsBody(std::string_view frame);
// The body of a frame that holdsBody, ISO-8859-1 bytes as received.
std::string_view bodyOfFrame(std::string_view frame);
// The packet flag of such a frame: '1' when more frames of the reply follow.
char packetFlag(std::string_view frame);

// Characters 9 to 14 of a reply body are its result code; "000000" accepts the frame.
bool replyAccepted(std::string_view body);

// The body split at every FS, empty fields kept.
std::vector<std::string_view> splitFields(std::string_view body);

// The text a record gives for a failed stream operation.
std::string streamErrorText(const ByteStream::Result& r);

// Bound for a write: a little past the deadline, so a write that runs out of time is
// followed by a deadline check that reports it.
int64_t writeWaitMs(const LinkContext& ctx);

// Writes a one-byte answer (ACK or NAK) and logs it; false, with a record of function,
// when the connection is broken.
bool sendAnswer(LinkContext& ctx, ByteStream& stream, char byte, std::string_view function);

// How a link sends the cancel frame and what its record says when the write fails.
struct CancelSending {
    std::string_view function;      // names the failure record
    std::string_view failedRecord;  // "Socket send canccel command ,exception occur "
    bool reasonInRecord = false;    // the stream's reason follows the record text
    // A failed write ends the receive and the cancel stays unsent (the serial link); else
    // it is logged and otherwise ignored, as the terminal answers the cancelled request
    // anyway.
    bool failureEndsReceive = false;
};
// Writes the bytes that carry the cancel frame: the frame itself, or a request text for it.
using CancelWriter = std::function<ByteStream::Result(std::string_view cancelFrame)>;

// Sends the cancel frame once when CancelTrans asked for it (cancelFlag Asked becomes Sent) and
// logs it as sent. False only when the write failed and how.failureEndsReceive.
bool sendCancelIfAsked(LinkContext& ctx, const CancelWriter& write, const CancelSending& how);
// The same on a stream that carries frames as they are.
bool sendCancelIfAsked(LinkContext& ctx, ByteStream& stream, const CancelSending& how);

// The connection broke during the receive: Code ERROR, the record, -1.
int32_t disconnected(LinkContext& ctx, std::string_view function);

// Whether a reply body is a status report "A35", which the terminal sends while it works
// and which is never acknowledged: the real reply is still to come.
bool isStatusReport(std::string_view body);

// A status report: its fifth field becomes the value GetReportedStatus returns.
// Without an integer there the previous report stands (a debug record of function says so).
void takeStatusReport(LinkContext& ctx, const std::vector<std::string_view>& fields,
                      std::string_view function);

}  // namespace velquin
