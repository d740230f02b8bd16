/*
 * Builds and takes apart the protocol's text: check byte, frames, reply bodies and field lists. A
 * reply grows from the inside out: replyBody joins the fields, replyFrame puts flag and separator
 * in front, and frame adds the control bytes and the LRC. In the other direction lrcMatches and
 * frameBody test the same outer shape, but only the first looks at the check byte. The functions
 * keep no state.
 */
#include "sim/Protocol.h"

#include <cstdio>

namespace velquin::sim {

char lrc(std::string_view bytes) {
    unsigned char value = 0;
    for (char c : bytes) value ^= static_cast<unsigned char>(c);
    return static_cast<char>(value);
}

std::string frame(std::string_view body) {
    std::string out;
    out.reserve(body.size() + 3);
    out += kStx;
    out += body;
    out += kEtx;
    // Skips STX but includes ETX. For body "A" the LRC is 0x41 ^ 0x03 = 0x42, so the frame is 02
    // 41 03 42.
    out += lrc(std::string_view(out).substr(1));
    return out;
}

std::string replyFrame(std::string_view body, char flag) {
    std::string inner;
    inner.reserve(body.size() + 2);
    inner += flag;
    inner += kFs;
    inner += body;
    // Flag and separator are part of the framed text, so the LRC covers them too.
    return frame(inner);
}

std::string withWrongLrc(std::string frameBytes) {
    // XOR with a nonzero constant changes any byte, so the result can never equal the old LRC.
    if (!frameBytes.empty()) frameBytes.back() = static_cast<char>(frameBytes.back() ^ 0x5A);
    return frameBytes;
}

bool lrcMatches(std::string_view frameBytes) {
    // The size test must come first: below two bytes the index size() - 2 would wrap around.
    if (frameBytes.size() < 3 || frameBytes.front() != kStx ||
        frameBytes[frameBytes.size() - 2] != kEtx) {
        return false;
    }
    return lrc(frameBytes.substr(1, frameBytes.size() - 2)) == frameBytes.back();
}

std::string frameBody(std::string_view frameBytes) {
    if (frameBytes.size() < 3 || frameBytes.front() != kStx ||
        frameBytes[frameBytes.size() - 2] != kEtx) {
        return {};
    }
    return std::string(frameBytes.substr(1, frameBytes.size() - 3));
}

// The LRC is not checked, so a cancel frame with a wrong one still counts.
bool isCancelFrame(std::string_view frameBytes) {
    std::string body = frameBody(frameBytes);
    // The command must end the body or be followed by a separator, so "A140" is no cancel. A
    // shorter body fails the comparison, which keeps the index after it in range.
    return body.compare(0, kCancelCommand.size(), kCancelCommand) == 0 &&
           (body.size() == kCancelCommand.size() || body[kCancelCommand.size()] == kFs);
}

std::optional<std::string> raisedCommand(std::string_view command) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    bool letter = (command.size() == 3) && ((command[0] >= 'A' && command[0] <= 'Z') ||
                                            (command[0] >= 'a' && command[0] <= 'z'));
    if (!letter || !digit(command[1]) || !digit(command[2])) return std::nullopt;
    // "T09" gives 10 and so "T10"; "T99" gives 100 and is refused below.
    int number = (command[1] - '0') * 10 + (command[2] - '0') + 1;
    if (number > 99) return std::nullopt;
    std::string out(1, command[0]);
    out += static_cast<char>('0' + number / 10);
    out += static_cast<char>('0' + number % 10);
    return out;
}

std::string replyBody(std::string_view command, std::string_view code, std::string_view text,
                      const std::vector<std::string>& fields) {
    std::string out(command);
    for (std::string_view part : {kVersion, code, text}) {
        out += kFs;
        out += part;
    }
    for (const std::string& field : fields) {
        out += kFs;
        out += field;
    }
    return out;
}

std::string statusBody(std::string_view value) {
    return replyBody(kStatusCommand, kAccepted, "OK", {std::string(value)});
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, end - start));
        // After a trailing separator start equals the text's size, which substr accepts, giving
        // the last empty part.
        start = end + 1;
    }
}

std::string join(const std::vector<std::string>& parts, char separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string bracketed(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Unsigned, so that a byte such as 0x80 prints as [80] and not as a sign-extended negative
        // number.
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "[%02x]", byte);
            out += hex;
        }
    }
    return out;
}

}  // namespace velquin::sim
