// The card-data masking of logged frames, driven the way a transaction drives it: one
// masker over a sequence of messages, so multi-frame replies carry state between them.
//
// Input: messages separated by LF. A line starting with "S" or "R" holds the bytes of a
// sent or received frame after that letter and is logged as the links log frames
// ("Send Message =" / "Receive Message =" and the bracket notation); any other line is a
// message as it stands.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "log/Log.h"
#include "log/LogMask.h"

namespace {

size_t charCount(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string message(std::string_view line) {
    if (!line.empty() && line.front() == 'S')
        return "Send Message =" + velquin::Log::bracketText(line.substr(1));
    if (!line.empty() && line.front() == 'R')
        return "Receive Message =" + velquin::Log::bracketText(line.substr(1));
    return std::string(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velquin::LogMasker masker;
    for (const std::string& line : velquin::fuzz::split(velquin::fuzz::asText(data, size), '\n')) {
        const std::string in = message(line);
        const std::string out = masker.mask(in);

        VELQUIN_FUZZ_CHECK(charCount(out) == charCount(in),
                           "masking replaces characters one for one");
        if (!startsWith(in, "Send Message") && !startsWith(in, "Receive Message"))
            VELQUIN_FUZZ_CHECK(out == in, "a message that is no logged frame passes unchanged");
        if (ascii(in)) {
            VELQUIN_FUZZ_CHECK(out.size() == in.size(), "an ASCII message keeps its length");
            for (size_t i = 0; i < in.size(); ++i)
                VELQUIN_FUZZ_CHECK(out[i] == in[i] || out[i] == '*',
                                   "masking only ever writes '*'");
        }
        VELQUIN_FUZZ_CHECK(masker.g_seq >= 0, "frame number of a reply is never negative");
        for (int32_t flag : {masker.g_track1Flag, masker.g_track2Flag, masker.g_track3Flag})
            VELQUIN_FUZZ_CHECK(flag == 0 || flag == 1, "track flags are flags");
    }
    return 0;
}
