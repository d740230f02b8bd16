#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "transport/ByteStream.h"
#include "transport/FrameReader.h"
#include "transport/LinkContext.h"

namespace velquin {

// What the HTTP and HTTPS links share: the request text that carries a frame, the reading
// of the terminal's responses, and the exchange of one frame on an open connection.

// Base64 of bytes: standard alphabet, "=" filling the last group, no line breaks.
std::string base64(std::string_view bytes);

// The request text of one frame, and all that is written for it: scheme ("http://" or
// "https://"), address, ":", port in decimal, "?", Base64 of the frame's wire bytes. No
// method, version, header or line end.
std::string httpRequestText(std::string_view scheme, std::string_view address, int32_t port,
                            std::string_view frame);

// A response as the links judge it: the status code is the three characters after the
// first blank, the body everything after the first CR LF CR LF ("" when either is missing).
struct HttpResponse {
    std::string status;
    std::string body;  // wire bytes: the reply frame, STX ... ETX LRC
};
HttpResponse parseHttpResponse(std::string_view text);

// Cuts what the terminal sends on one connection into whole responses, so a status report
// and the reply that follows it are judged apart even when they arrive together. A response
// is complete when its Content-Length is in and right (it ends the body where the reply frame
// ends, or the body is no frame), or else when its body holds a frame up to the LRC byte and
// the length cannot be met; failing both, when bytes stop coming for FrameReader::kGapMs or
// the terminal closes: then what was read is judged, as the terminal's length cannot be
// trusted. Bytes after a complete response are kept for the next one.
//
// Reads from the stream it is given, which must outlive it. One thread at a time.
class HttpResponseReader {
  public:
    // Longest response text taken: a frame of the frame reader's bound plus headers.
    static constexpr size_t kMaxResponseBytes = FrameReader::kMaxFrameBytes + 16 * 1024;

    enum class Kind {
        None,      // nothing complete within the wait
        Response,  // text: one whole response, wire bytes
        Closed,    // the terminal closed before any byte of a response
        Failed,    // a read failed; error holds why
        TooLarge,  // the response grew past kMaxResponseBytes
    };
    struct Event {
        Kind kind = Kind::None;
        std::string text;
        std::string error;
    };

    explicit HttpResponseReader(ByteStream& stream);

    // The next response, waiting at most waitMs protocol ms (0: only what is there).
    Event next(int64_t waitMs);

  private:
    // Takes a complete (or over-size) response off the front of m_held, if there is one.
    bool settle(Event& out);
    Event takeAll();

    ByteStream* m_stream;
    std::string m_held;
    int64_t m_lastByteMs = 0;
    bool m_closed = false;
};

// How the HTTP and HTTPS links differ in the exchange of a frame: the function their records
// name, the scheme, and the results and records of its failures.
struct HttpFlavour {
    std::string_view function;  // "Velquin::Velquin::doHttp"
    std::string_view scheme;    // "http://"
    // Msg when the deadline passed before the write; nullptr keeps the deadline check's
    // "Time Out".
    const char* lateBeforeWrite = nullptr;
    bool checkAfterWrite = false;  // one more deadline check right after the write
    const char* writeFailedMsg = "";
    const char* writeFailedRecord = "";
    const char* lateReplyMsg = "";  // deadline passed while waiting for the response
    const char* lateReplyRecord = "";
    bool errorTextInRecords = false;  // failure records carry the system's or TLS text
};

// Sends frame as a request text on stream (connected to address:port) and waits for its
// reply until the deadline: status reports ("A35") set the reported status and the wait
// goes on; a cancel asked meanwhile goes out once as a request text of its own. True when
// the reply body is in ctx.response; false when the link must end (ctx.result and the
// records say why, ctx.response is ""). Closing the stream is the caller's.
bool exchangeHttpFrame(LinkContext& ctx, ByteStream& stream, const std::string& frame,
                       std::string_view address, int32_t port, const HttpFlavour& flavour);

}  // namespace velquin
