/*
 * Builds the terminal's HTTP answers, as script steps or directly in the responder. A body text is
 * wrapped in a reply frame, the frame becomes the body of an HTTP response, and the session sends
 * the result in one write or in pieces. Where the bytes do not depend on the request they are
 * built once, when the step is made; a reply with a body source is built anew for each request.
 */
#include "sim/HttpSteps.h"

#include <utility>

#include "sim/DefaultResponder.h"
#include "sim/Protocol.h"

namespace velquin::sim {
namespace {

// The gap counts only when there are cuts; without them the text goes out in one write.
bool writeResponse(Session& session, const std::string& bytes, const FrameOptions& options) {
    if (options.cuts.empty()) return session.write(bytes);
    return session.writeSplit(bytes, options.cuts, options.gap);
}

std::string frameResponse(const std::string& body, const HttpReplyOptions& options) {
    std::string frameBytes = replyFrame(body, options.frame.flag);
    // Spoiling changes one byte and adds none, so the Content-Length computed afterwards still
    // fits. For httpStatus(3) the body has 20 bytes and the frame 25, hence "Content-Length: 25".
    if (options.frame.wrongLrc) frameBytes = withWrongLrc(std::move(frameBytes));
    return httpResponse(options.status, options.reason, frameBytes, options.contentLength);
}

}  // namespace

HttpReplyOptions httpSpoiledLrc() {
    HttpReplyOptions options;
    options.frame.wrongLrc = true;
    return options;
}

HttpReplyOptions httpSplitAt(std::vector<std::size_t> cuts, Duration gap) {
    HttpReplyOptions options;
    options.frame = splitAt(std::move(cuts), gap);
    return options;
}

HttpReplyOptions httpWithoutLength() {
    HttpReplyOptions options;
    options.contentLength = false;
    return options;
}

std::string httpResponse(int status, std::string_view reason, std::string_view body,
                         bool contentLength) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    text += "Content-Type: application/octet-stream\r\n";
    if (contentLength) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n";
    text += body;
    return text;
}

Step httpReply(BodySource body, HttpReplyOptions options) {
    // The body source runs when the request arrives, so the reply can depend on it.
    return Step("HTTP reply", [body = std::move(body), options = std::move(options)](
                                  const Request& request, Session& session) {
        return writeResponse(session, frameResponse(body(request), options), options.frame);
    });
}

Step httpReply(std::string body, HttpReplyOptions options) {
    return httpReply(fixedBody(std::move(body)), std::move(options));
}

Step httpStatus(std::string value, HttpReplyOptions options) {
    // The response is complete here; of the options the step keeps only the frame part, for its
    // cuts and gap.
    std::string bytes = frameResponse(statusBody(value), options);
    return Step("HTTP status " + value, [bytes = std::move(bytes), frame = options.frame](
                                            const Request&, Session& session) {
        return writeResponse(session, bytes, frame);
    });
}

Step httpStatus(int value, HttpReplyOptions options) {
    return httpStatus(std::to_string(value), std::move(options));
}

Step httpError(int status, std::string reason) {
    // The length includes the line end: "Not Found" gives 11.
    std::string bytes = httpResponse(status, reason, reason + "\r\n");
    return Step("HTTP " + std::to_string(status),
                [bytes = std::move(bytes)](const Request&, Session& session) {
                    return session.write(bytes);
                });
}

Step httpRaw(std::string bytes, FrameOptions options) {
    return Step("HTTP bytes", [bytes = std::move(bytes), options = std::move(options)](
                                  const Request&, Session& session) {
        return writeResponse(session, bytes, options);
    });
}

void httpResponder(const Request& request, Session& session) {
    // raisedCommand also yields nothing for number 99, so "T99" is refused like a malformed
    // command.
    if (!request.lrcOk || !raisedCommand(request.command())) {
        session.write(httpResponse(400, "Bad Request", "Bad Request\r\n"));
        return;
    }
    session.write(frameResponse(defaultReplyBody(request), HttpReplyOptions{}));
}

}  // namespace velquin::sim
