#pragma once

// Building and checking frames in tests, with code of the tests' own (not the library's).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velquin::test {

inline const std::string FS = "\x1c";
inline const std::string US = "\x1f";

// Fields joined by FS, as a body is laid out.
inline std::string fields(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? FS : "") + parts[i];
    return out;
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

}  // namespace velquin::test
