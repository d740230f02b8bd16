/*
 * Writes a record as one line of JSON and reads such a line back. parse drives a Reader over the
 * text once, front to back, and returns a record only if the entire line fits: one flat object
 * with string keys and string values. Members live in a vector rather than a map, so toLine
 * repeats the order in which set or parse added them, and lookups scan from the front.
 */
#include "journal/JournalRecord.h"

#include <cstdint>

#include "core/Json.h"
#include "core/Text.h"

namespace velquin {

namespace {

class Reader {
  public:
    explicit Reader(std::string_view text) : m_text(text) {}

    void blanks() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t')) ++m_at;
    }
    // On a mismatch only blanks are consumed, so the caller can still try another character at the
    // same place.
    bool take(char c) {
        blanks();
        if (m_at >= m_text.size() || m_text[m_at] != c) return false;
        ++m_at;
        return true;
    }
    bool atEnd() {
        blanks();
        return m_at == m_text.size();
    }

    // Returns the unescaped text between the quotes. After nullopt the position may be in
    // mid-string, so parse gives up at once.
    std::optional<std::string> string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (m_at < m_text.size()) {
            char c = m_text[m_at++];
            if (c == '"') return out;
            // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed
            // and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size()) return std::nullopt;
            char e = m_text[m_at++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::optional<uint32_t> cp = hex4();
                    if (!cp) return std::nullopt;
                    if (*cp >= 0xD800 && *cp <= 0xDBFF) {
                        if (!take('\\') || !take('u')) return std::nullopt;
                        std::optional<uint32_t> low = hex4();
                        if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                        *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                    }
                    text::appendUtf8(out, *cp);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        // The text ran out before the closing quote, as in a torn line.
        return std::nullopt;
    }

  private:
    std::optional<uint32_t> hex4() {
        if (m_at + 4 > m_text.size()) return std::nullopt;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_at++];
            // Four digits of four bits each reach at most 0xFFFF, so nothing is shifted out.
            v <<= 4;
            if (c >= '0' && c <= '9') {
                v |= c - '0';
            } else if (c >= 'a' && c <= 'f') {
                v |= c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                v |= c - 'A' + 10;
            } else {
                return std::nullopt;
            }
        }
        return v;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

}  // namespace

std::string JournalRecord::get(std::string_view key) const {
    for (const auto& [k, v] : members) {
        if (k == key) return v;
    }
    return "";
}

// An existing key keeps its position; only its value changes.
void JournalRecord::set(std::string key, std::string value) {
    for (auto& [k, v] : members) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    members.emplace_back(std::move(key), std::move(value));
}

std::string JournalRecord::toLine() const {
    std::string out = "{";
    for (const auto& [k, v] : members) {
        // A size above 1 means a member already follows the brace.
        if (out.size() > 1) out += ',';
        out += jsonString(k) + ":" + jsonString(v);
    }
    return out + "}";
}

std::optional<JournalRecord> JournalRecord::parse(std::string_view line) {
    Reader r(line);
    JournalRecord record;
    if (!r.take('{')) return std::nullopt;
    if (!r.take('}')) {
        do {
            std::optional<std::string> key = r.string();
            if (!key || !r.take(':')) return std::nullopt;
            std::optional<std::string> value = r.string();
            if (!value) return std::nullopt;
            // Repeated keys are all kept; get then returns the first one's value.
            record.members.emplace_back(std::move(*key), std::move(*value));
        } while (r.take(','));
        if (!r.take('}')) return std::nullopt;
    }
    // Anything but spaces or tabs after the brace, even a carriage return, rejects the line.
    if (!r.atEnd()) return std::nullopt;
    return record;
}

}  // namespace velquin
