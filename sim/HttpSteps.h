#pragma once

// What the terminal answers over the HTTP and HTTPS fronts: one HTTP response per reply,
// its body the reply frame (STX ... ETX LRC) unencoded. No ACK, NAK or EOT on these links.
//
//     terminal.setResponder(httpResponder);            // every request: 200 and the reply
//     terminal.addScript({httpStatus(3), httpReply(accepted())});
//     terminal.addScript({httpError(404, "Not Found")});

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Request.h"
#include "sim/Script.h"
#include "sim/Session.h"

namespace velquin::sim {

struct HttpReplyOptions {
    int status = 200;
    std::string reason = "OK";
    bool contentLength = true;  // send a Content-Length header
    // Packet flag and spoiled LRC of the reply frame; its cuts and gap apply to the whole
    // response text (headers included).
    FrameOptions frame;
};

// Shorthands for the options above.
HttpReplyOptions httpSpoiledLrc();
HttpReplyOptions httpSplitAt(std::vector<std::size_t> cuts, Duration gap = Duration(50));
HttpReplyOptions httpWithoutLength();  // the end is where the frame ends

// "HTTP/1.1 " status " " reason, Content-Type and (optionally) Content-Length headers, the
// blank line, then body.
std::string httpResponse(int status, std::string_view reason, std::string_view body,
                         bool contentLength = true);

// One response carrying the reply frame around the body.
Step httpReply(BodySource body, HttpReplyOptions options = {});
Step httpReply(std::string body, HttpReplyOptions options = {});
// One response carrying a status report "A35" whose fifth field is `value`.
Step httpStatus(std::string value, HttpReplyOptions options = {});
Step httpStatus(int value, HttpReplyOptions options = {});
// A response with `status` and a short text body instead of a frame.
Step httpError(int status, std::string reason);
// Any bytes in one write (a response of one's own making).
Step httpRaw(std::string bytes, FrameOptions options = {});

// A request with a wrong LRC or a malformed command gets "400 Bad Request"; any other the
// default reply in a "200 OK" response.
void httpResponder(const Request& request, Session& session);

}  // namespace velquin::sim
