/*
 * Checks the HTTP text handling from the smallest piece up: Base64, the request text that carries
 * a frame in it, the split of a response into status and body, and the reader that cuts whole
 * responses out of a byte stream. The reader needs no socket here: PieceStream plays prepared
 * pieces and then goes quiet, closes or fails. Each case gets its own stream and reader, whose
 * events are collected until nothing more comes or an ending event arrives, and are then compared
 * with the expected kinds and texts.
 */
#include "transport/HttpExchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/Clock.h"

namespace velquin {
namespace {

TEST(Base64, EncodesTheStandardAlphabetWithPaddingAndNoLineBreaks) {
    struct Case {
        std::string input;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
        {std::string(100, 'a'), nullptr},  // longer than a PEM line: still one line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("input of " + std::to_string(c.input.size()) + " bytes");
        std::string out = base64(c.input);
        if (c.expected != nullptr) {
            EXPECT_EQ(out, c.expected);
        }
        // Three bytes make four characters and a started group is padded to full size: 1 byte
        // gives 4 * (3 / 3) = 4, 100 bytes give 4 * (102 / 3) = 136.
        EXPECT_EQ(out.size(), 4 * ((c.input.size() + 2) / 3));
        EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos);
    }
}

TEST(HttpRequestText, IsSchemeAddressPortAndBase64Only) {
    // The literals are split because a hex escape swallows the hex digits behind it: "\x02B00"
    // would be one escape. For the same reason F is written as \x46. It is the XOR of the bytes
    // after 0x02 up to and including 0x03.
    const std::string frame = std::string("\x02") + "B00\x1c" + "1.40\x03\x46";
    EXPECT_EQ(httpRequestText("http://", "127.0.0.1", 10009, frame),
              "http://127.0.0.1:10009?AkIwMBwxLjQwA0Y=");
    EXPECT_EQ(httpRequestText("https://", "localhost", 0, frame),
              "https://localhost:0?AkIwMBwxLjQwA0Y=");
}

// The first blank line is the cut, so a later one stays in the body. Incomplete text is no error:
// the status is then whatever stands there, "20" of a code cut short, or empty when there is no
// blank to find it by.
TEST(ParseHttpResponse, TakesTheStatusAfterTheFirstBlankAndTheBodyAfterTheBlankLine) {
    struct Case {
        const char* label;
        std::string text;
        const char* status;
        std::string body;
    } cases[] = {
        {"ordinary", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", "200", "abc"},
        {"body holding a blank line", "HTTP/1.1 200 OK\r\n\r\na\r\n\r\nb", "200", "a\r\n\r\nb"},
        {"not found", "HTTP/1.0 404 Not Found\r\n\r\n", "404", ""},
        {"no blank line", "HTTP/1.1 200 OK\r\n", "200", ""},
        {"no blank at all", "garbage", "", ""},
        {"too short for a code", "HTTP/1.1 20", "20", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HttpResponse r = parseHttpResponse(c.text);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
    }
}

// A stream that hands out prepared pieces, one per read, and then stays idle (letting
// protocol time pass, as a quiet connection does) or ends as told.
class PieceStream : public ByteStream {
  public:
    enum class End { Idle, Closed, Failed };
    PieceStream(std::vector<std::string> pieces, End end)
        : m_pieces(pieces.begin(), pieces.end()), m_end(end) {}

    // An ended stream counts as readable, as with a socket: the caller learns of the close or
    // failure from the read that follows.
    bool waitReadable(int64_t waitMs) override {
        if (!m_pieces.empty() || m_end != End::Idle) return true;
        // A negative wait is cut to 1000 ms so that it returns. The sleep makes the silence pass
        // that ends a response without a usable length.
        Clock::sleepMs(waitMs < 0 ? 1000 : waitMs);
        return false;
    }
    size_t bytesWaiting() override { return m_pieces.empty() ? 0 : m_pieces.front().size(); }
    Result read(char* buf, size_t max) override {
        if (m_pieces.empty()) {
            if (m_end == End::Closed) return Result{Status::Closed, 0, {}};
            if (m_end == End::Failed) return Result{Status::Failed, 0, "Connection reset"};
            return Result{Status::Idle, 0, {}};
        }
        // A read never joins two pieces, so the borders in a case are borders the reader sees.
        // What does not fit in max stays at the front for the next read.
        std::string& front = m_pieces.front();
        size_t n = std::min(max, front.size());
        std::memcpy(buf, front.data(), n);
        front.erase(0, n);
        if (front.empty()) m_pieces.pop_front();
        return Result{Status::Ok, n, {}};
    }
    Result writeAll(std::string_view bytes, int64_t) override {
        return Result{Status::Ok, bytes.size(), {}};
    }
    bool connected() const override { return true; }
    void close() override {}

  private:
    std::deque<std::string> m_pieces;
    End m_end;
};

// Eight bytes, split into literals since B, 0 and 1 would otherwise be taken as hex digits of the
// escape \x1c.
const std::string kFrame = std::string("\x02") + "0\x1c" + "B01\x03X";

// Content-Length counts the body alone. Without it the reader has to find the end by the frame in
// the body or, when that is no frame, by the silence.
std::string response(const std::string& body, bool length = true) {
    std::string text = "HTTP/1.1 200 OK\r\n";
    if (length) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

TEST(HttpResponseReader, CutsWholeResponsesOutOfWhatArrives) {
    using K = HttpResponseReader::Kind;
    using E = PieceStream::End;
    const std::string withLength = response(kFrame);
    const std::string withoutLength = response(kFrame, false);
    // Announces 18 bytes for a body of 8: going by the length alone, the reader would wait for 10
    // more bytes or take them from the next response.
    const std::string tooLong =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kFrame.size() + 10) + "\r\n\r\n" +
        kFrame;
    // Announces 5 bytes for a body of 8: a cut by length would leave the frame's last 3 bytes in
    // front of the next response.
    const std::string tooShort =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kFrame.size() - 3) + "\r\n\r\n" +
        kFrame;
    struct Case {
        const char* label;
        std::vector<std::string> pieces;
        E end;
        std::vector<K> kinds;  // events until the first None
        // One text for each kind, in the same order; empty for Closed, Failed and TooLarge.
        std::vector<std::string> texts;
    } cases[] = {
        {"Content-Length complete", {withLength}, E::Idle, {K::Response}, {withLength}},
        {"byte by byte",
         {"HTTP/1.1 200", " OK\r\nContent-Length: 1\r\n\r", "\nx"},
         E::Idle,
         {K::Response},
         {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx"}},
        {"without a length: the frame's LRC ends it",
         {withoutLength},
         E::Idle,
         {K::Response},
         {withoutLength}},
        {"two responses in one piece",
         {withLength + "\r\n" + withoutLength},
         E::Idle,
         {K::Response, K::Response},
         {withLength, withoutLength}},
        {"a body that is no frame ends with the silence",
         {response("hello", false)},
         E::Idle,
         {K::Response},
         {response("hello", false)}},
        {"a response cut off by the close",
         {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab"},
         E::Closed,
         {K::Response, K::Closed},
         {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab", ""}},
        {"silence ends a response whose length never comes",
         {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab"},
         E::Idle,
         {K::Response},
         {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab"}},
        {"a length 10 too large: the frame is judged once the terminal is quiet",
         {tooLong},
         E::Idle,
         {K::Response},
         {tooLong}},
        {"a length 10 too large, then the close",
         {tooLong},
         E::Closed,
         {K::Response, K::Closed},
         {tooLong, ""}},
        {"a length 10 too large, then the next response: the frame ends the first",
         {tooLong + withLength},
         E::Idle,
         {K::Response, K::Response},
         {tooLong, withLength}},
        {"a length 3 too small: the frame's end decides",
         {tooShort + withLength},
         E::Idle,
         {K::Response, K::Response},
         {tooShort, withLength}},
        {"a length too small, the frame in pieces",
         {tooShort.substr(0, tooShort.size() - 3), tooShort.substr(tooShort.size() - 3)},
         E::Idle,
         {K::Response},
         {tooShort}},
        {"a Content-Length past the size bound",
         {"HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\n\r\n"},
         E::Idle,
         {K::TooLarge},
         {""}},
        {"closed before any byte", {}, E::Closed, {K::Closed}, {""}},
        {"a failing read", {"HTTP/1.1 2"}, E::Failed, {K::Failed}, {""}},
        {"past the size bound",
         {response(std::string(HttpResponseReader::kMaxResponseBytes, 'x'))},
         E::Idle,
         {K::TooLarge},
         {""}},
        {"nothing at all", {}, E::Idle, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PieceStream stream(c.pieces, c.end);
        HttpResponseReader reader(stream);
        std::vector<K> kinds;
        std::vector<std::string> texts;
        // No case expects more than two events, so five rounds leave room to show surplus ones and
        // still end if the reader keeps repeating itself.
        for (int i = 0; i < 5; ++i) {
            HttpResponseReader::Event e = reader.next(250);
            if (e.kind == K::None) break;
            kinds.push_back(e.kind);
            texts.push_back(e.text);
            if (e.kind == K::Closed || e.kind == K::Failed || e.kind == K::TooLarge) break;
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(texts, c.texts);
    }
}

}  // namespace
}  // namespace velquin
