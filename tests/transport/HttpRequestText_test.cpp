// Request texts of the HTTP links, written by the library and read back by the simulator's
// own decoder: two independent implementations that must agree byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common.h"
#include "sim/HttpChannel.h"
#include "sim/Protocol.h"
#include "transport/HttpExchange.h"

namespace velquin {
namespace {

std::string frameOf(const std::string& body) {
    return common::frame(body);
}

TEST(RequestTextDecoder, GivesBackTheFramesTheLibraryEncoded) {
    const std::string b00 = frameOf(
        "B00\x1c"
        "1.40");
    const std::string sale = frameOf(
        "T00\x1c"
        "1.40\x1c"
        "01\x1c"
        "100\x1c\x1c"
        "CAF\xc3\xa9");
    const std::string cancel = common::cancelFrame();
    struct Case {
        const char* label;
        std::string received;
        std::string decoded;  // what the session sees
    } cases[] = {
        {"one request", httpRequestText("http://", "127.0.0.1", 80, b00), b00},
        {"bytes beyond ASCII", httpRequestText("http://", "127.0.0.1", 80, sale), sale},
        {"a request and then the cancel",
         httpRequestText("http://", "127.0.0.1", 80, sale) +
             httpRequestText("http://", "127.0.0.1", 80, cancel),
         sale + cancel},
        {"a line end between two requests",
         httpRequestText("http://", "h", 1, b00) + "\r\n" + httpRequestText("http://", "h", 1, b00),
         b00 + b00},
        // Whatever is no request text of the scheme reaches the session undecoded.
        {"another scheme", httpRequestText("https://", "h", 1, b00),
         httpRequestText("https://", "h", 1, b00)},
        {"not Base64", "http://h:1?AkIw*BwxLjQwA0Y=", "http://h:1?AkIw*BwxLjQwA0Y="},
        {"Base64 of no frame", "http://h:1?" + base64("hello!"), "http://h:1?" + base64("hello!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Whole, and cut at every byte: the decoder must not care how bytes arrive.
        for (size_t cut = 0; cut <= c.received.size(); ++cut) {
            sim::RequestTextDecoder decoder("http://");
            std::string out;
            decoder.feed(std::string_view(c.received).substr(0, cut), out);
            decoder.feed(std::string_view(c.received).substr(cut), out);
            EXPECT_EQ(sim::bracketed(out), sim::bracketed(c.decoded)) << "cut at " << cut;
        }
    }
}

TEST(DecodeBase64, RefusesWhatIsNotBase64) {
    struct Case {
        const char* text;
        bool ok;
        const char* decoded;
    } cases[] = {
        {"", true, ""},     {"Zg==", true, "f"}, {"Zm8=", true, "fo"},    {"Zm9v", true, "foo"},
        {"Zm9", false, ""}, {"Z===", false, ""}, {"Zg==Zm9v", false, ""}, {"Zm*v", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        EXPECT_EQ(sim::decodeBase64(c.text, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.decoded);
        }
    }
}

}  // namespace
}  // namespace velquin
