// The settings-file engine on arbitrary files: lookups, rewrites and the line-end
// translation, checked against the format's own promises.
//
// Input: "section" NUL "key" NUL "value" NUL followed by the file's bytes, which sets that
// key as well as the fixed ones below; without three NULs the whole input is the file.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "config/IniText.h"
#include "fuzz/FuzzSupport.h"

namespace ini = velquin::ini;

namespace {

struct Probe {
    std::string_view section, key, value;
};

// The keys the library itself reads and writes, a value with an embedded line end, and an
// empty value.
constexpr Probe kFixed[] = {
    {"COMMUNICATE", "CommType", "TCP"},  {"COMMUNICATE", "IP", "127.0.0.1\r\nPORT=1"},
    {"COMMUNICATE", "TIMEOUT", "60000"}, {"LOGSETTING", "LOGSWITCH", "0"},
    {"LOGSETTING", "LOGFILENAME", ""},
};

// The leading-digit rule computed independently: saturate early, clamp at the end.
int32_t referenceInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && ini::white_space(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t magnitude = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        magnitude = std::min<int64_t>(magnitude * 10 + (s[i] - '0'), int64_t{1} << 40);
    const int64_t v = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A (section, key) pair whose entry the format can represent: a key that is not empty, does
// not start a comment, a header or blanks (skipped after a header), and holds no "="; a
// section name without "]". Others are legal to write but cannot be read back.
bool representable(std::string_view section, std::string_view key) {
    if (key.empty() || key.front() == ';' || ini::left_barce(key.front()) ||
        ini::white_space(key.front()) || key.find('=') != std::string_view::npos)
        return false;
    return section.find(']') == std::string_view::npos;
}

std::string_view valueOf(std::string_view text, const ini::Lookup& at) {
    return text.substr(static_cast<size_t>(at.value_s),
                       static_cast<size_t>(at.value_e - at.value_s));
}

// Offsets of a lookup lie in the text and point at what they claim to.
void checkLookup(std::string_view text, std::string_view section, std::string_view key,
                 const ini::Lookup& at) {
    const auto n = static_cast<int64_t>(text.size());
    if (at.sec_s >= 0) {
        VELQUIN_FUZZ_CHECK(at.sec_s >= 1 && at.sec_s <= at.sec_e && at.sec_e <= n,
                           "section offsets inside the text");
        const auto s = static_cast<size_t>(at.sec_s);
        VELQUIN_FUZZ_CHECK(text[s - 1] == '[' && text.substr(s, section.size()) == section &&
                               s + section.size() < text.size() && text[s + section.size()] == ']',
                           "sec_s points at the name of a header of that section");
    }
    if (!at.found) {
        VELQUIN_FUZZ_CHECK(at.key_s < 0 && at.value_s < 0, "no key offsets without a match");
        return;
    }
    VELQUIN_FUZZ_CHECK(at.sec_s >= 0, "a found key belongs to a section");
    VELQUIN_FUZZ_CHECK(at.key_s >= at.sec_e && at.key_e + 1 == at.value_s - 1 &&
                           at.value_s <= at.value_e && at.value_e <= n,
                       "key and value offsets ordered inside the section body");
    VELQUIN_FUZZ_CHECK(text.substr(static_cast<size_t>(at.key_s), key.size()) == key &&
                           text[static_cast<size_t>(at.value_s) - 1] == '=',
                       "key_s points at the key, followed by '='");
    VELQUIN_FUZZ_CHECK(at.value_e == n || ini::newline(text[static_cast<size_t>(at.value_e)]),
                       "value_e is a line end or the end of the text");
    std::string_view value = valueOf(text, at);
    VELQUIN_FUZZ_CHECK(std::none_of(value.begin(), value.end(), ini::newline),
                       "a value holds no line end");
}

// A new key goes to its section's insertion point, the first non-blank after the header's
// "]", followed by a line end. When that point is not at a line start and holds a "["
// (as in "[S] [T]"), the "[" starts a line afterwards and becomes a header, so other keys
// may change sections. The format defines it so; only apart from that case does every other
// key keep what it reads.
bool headerAppears(std::string_view text, const ini::Lookup& at) {
    if (at.found || at.sec_e < 0) return false;  // value replaced in place, or a new section
    const auto k = static_cast<size_t>(at.sec_e);
    return k < text.size() && ini::left_barce(text[k]) && !ini::newline(text[k - 1]);
}

struct Before {
    Probe probe;
    ini::Lookup at;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in = velquin::fuzz::asText(data, size);
    std::vector<Probe> probes(std::begin(kFixed), std::end(kFixed));
    std::string_view fileBytes = in;
    {
        size_t a = in.find('\0');
        size_t b = a == std::string_view::npos ? a : in.find('\0', a + 1);
        size_t c = b == std::string_view::npos ? b : in.find('\0', b + 1);
        if (c != std::string_view::npos) {
            probes.insert(probes.begin(), Probe{in.substr(0, a), in.substr(a + 1, b - a - 1),
                                                in.substr(b + 1, c - b - 1)});
            fileBytes = in.substr(c + 1);
        }
    }

    const std::string text = ini::decodeLineEnds(fileBytes);
    VELQUIN_FUZZ_CHECK(text.size() <= fileBytes.size(), "decoding never grows the text");
    VELQUIN_FUZZ_CHECK(ini::decodeLineEnds(ini::encodeLineEnds(text)) == text,
                       "what the writer puts on disk reads back as the same text");
    VELQUIN_FUZZ_CHECK(
        ini::leadingInt(fileBytes.substr(0, 64)) == referenceInt(fileBytes.substr(0, 64)),
        "leadingInt of the file's first bytes");

    // Every probe as the writer stores it.
    std::vector<Before> before;
    for (const Probe& p : probes) {
        Probe stored{ini::firstLine(p.section), ini::firstLine(p.key), ini::firstLine(p.value)};
        ini::Lookup at = ini::lookup(text, stored.section, stored.key);
        checkLookup(text, stored.section, stored.key, at);
        if (at.found) {
            std::string_view value = valueOf(text, at);
            VELQUIN_FUZZ_CHECK(ini::leadingInt(value) == referenceInt(value),
                               "leadingInt of a stored value");
        }
        before.push_back({stored, at});
    }

    for (const Before& w : before) {
        const Probe& p = w.probe;
        const std::string out = ini::rewrite(text, p.section, p.key, p.value);
        VELQUIN_FUZZ_CHECK(
            out.size() <= text.size() + p.section.size() + p.key.size() + p.value.size() + 6,
            "a rewrite adds at most one header and one entry");
        VELQUIN_FUZZ_CHECK(ini::decodeLineEnds(ini::encodeLineEnds(out)) == out,
                           "the rewritten text survives the trip to disk");
        if (!representable(p.section, p.key)) continue;

        ini::Lookup after = ini::lookup(out, p.section, p.key);
        checkLookup(out, p.section, p.key, after);
        VELQUIN_FUZZ_CHECK(after.found && valueOf(out, after) == p.value,
                           "after rewrite(s, k, v) the lookup of (s, k) gives v");

        // Setting one key leaves what every other key reads unchanged.
        if (headerAppears(text, w.at)) continue;
        for (const Before& other : before) {
            const Probe& q = other.probe;
            if (q.section == p.section && q.key == p.key) continue;
            ini::Lookup now = ini::lookup(out, q.section, q.key);
            VELQUIN_FUZZ_CHECK(now.found == other.at.found,
                               "rewriting one key does not add or remove another");
            if (now.found)
                VELQUIN_FUZZ_CHECK(valueOf(out, now) == valueOf(text, other.at),
                                   "rewriting one key does not change another's value");
        }
    }
    return 0;
}
