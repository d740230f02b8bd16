#pragma once

// Building and checking frames in tests, with code of the tests' own (not the library's).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace velquin::test {

inline const std::string FS = "\x1c";
inline const std::string US = "\x1f";

// Parts joined by separator.
inline std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
    return out;
}

// Fields joined by FS, as a body is laid out.
inline std::string fields(const std::vector<std::string>& parts) {
    return joined(parts, FS);
}

// Items of one field joined by US.
inline std::string items(const std::vector<std::string>& parts) {
    return joined(parts, US);
}

// A frame STX text ETX LRC around the given text.
inline std::string frameOf(const std::string& text) {
    std::string f(1, '\x02');
    f += text;
    f += '\x03';
    char lrc = 0;
    for (size_t i = 1; i < f.size(); ++i) lrc ^= f[i];
    return f + lrc;
}

// The body of a frame: checks STX, ETX and the LRC, and returns what lies between.
inline std::string bodyOf(const std::string& frame) {
    EXPECT_GE(frame.size(), 3u);
    if (frame.size() < 3) return "";
    EXPECT_EQ(frame.front(), '\x02');
    EXPECT_EQ(frame[frame.size() - 2], '\x03');
    uint8_t lrc = 0;
    for (size_t i = 1; i + 1 < frame.size(); ++i) lrc ^= static_cast<uint8_t>(frame[i]);
    EXPECT_EQ(static_cast<uint8_t>(frame.back()), lrc);
    return frame.substr(1, frame.size() - 3);
}

// A packer keeps nothing between calls: packing each request on a thread of its own, many
// times at once, gives every thread the frame that request packs into alone.
// pack(const Request*, std::vector<std::string>&, std::string* detail) -> int32_t.
template <class Request, class Pack>
void expectConcurrentPacksAgree(const std::vector<Request>& requests, Pack pack) {
    std::vector<std::string> expected;
    for (const auto& r : requests) {
        std::vector<std::string> buf;
        ASSERT_EQ(pack(&r, buf, nullptr), 0);
        expected.push_back(buf.at(0));
    }
    std::vector<int> mismatches(requests.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < requests.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::vector<std::string> buf;
                if (pack(&requests[t], buf, nullptr) != 0 || buf != std::vector{expected[t]})
                    ++mismatches[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (size_t t = 0; t < requests.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(mismatches[t], 0);
    }
}

}  // namespace velquin::test
