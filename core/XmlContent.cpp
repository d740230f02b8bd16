/*
 * Checks a fragment of XML content in one forward pass and rebuilds what lies inside each
 * top-level element. parseContent hands the input to a Reader, whose run loop calls step until the
 * input ends or an error is recorded; step picks a read method by the characters at the current
 * position. That method moves the shared position past its construct or records a fault, which
 * stops the loop. A stack of open elements decides where output goes: while it is empty a
 * construct adds a node, otherwise its text is appended to the inner string of the last node.
 */
#include "core/XmlContent.h"

#include <cstdint>
#include <utility>

#include "core/Text.h"

namespace velquin::xml {
namespace {

bool isNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters XML cannot carry: controls other than tab, LF and CR.
bool isForbidden(unsigned char c) {
    // The parameter is unsigned because a UTF-8 byte such as 0xC3, held in a signed char, would be
    // negative and count as below 0x20.
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// Applied to numeric references only, as raw bytes are not decoded. The surrogates 0xD800 to
// 0xDFFF fall in a gap, so a reference to one is refused, as is one to 0.
bool isLegalCodePoint(uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The reference that stands for c wherever markup may not ("&", "<", ">"), else nullptr.
const char* markupReference(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        default:
            return nullptr;
    }
}

void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
    // A value a"b is written as 'a"b'. With both kinds present, double quotes enclose the value
    // and the inner double quote is escaped, so an apostrophe never needs escaping.
    const bool single =
        value.find('"') != std::string_view::npos && value.find('\'') == std::string_view::npos;
    const char quote = single ? '\'' : '"';
    out.append(" ").append(name).append("=").append(1, quote);
    for (char c : value) {
        if (const char* reference = markupReference(c)) {
            out += reference;
            continue;
        }
        switch (c) {
            case '"':
                out += single ? "\"" : "&quot;";
                break;
            // Tab, LF and CR in a value can only come from character references, since
            // readAttributeValue turns raw ones into blanks. Written raw here, they would be lost
            // at the next reading.
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
    out += quote;
}

// Holds views into the input and a reference to the caller's node list, so both must outlive it.
// It serves for one run: position, error and stack are not reset.
class Reader {
  public:
    Reader(std::string_view in, std::vector<Node>& nodes) : m_in(in), m_nodes(nodes) {}

    // Each step moves m_pos forward or sets m_error, so the loop ends. If elements are still open
    // at the end, the innermost is named and the offset is the input's length.
    std::string run() {
        while (m_error.empty() && m_pos < m_in.size()) step();
        if (m_error.empty() && !m_open.empty())
            fail("Element '" + std::string(m_open.back().name) + "' is not closed", m_in.size());
        return m_error;
    }

  private:
    struct Open {
        std::string_view name;
        size_t emptyMark;  // size of the output right after the start tag
    };

    std::string_view m_in;
    // While m_open is not empty, the last entry is the top-level element being filled. Entries the
    // caller already had are kept.
    std::vector<Node>& m_nodes;
    size_t m_pos = 0;
    std::string m_error;
    std::vector<Open> m_open;  // elements open at this point, outermost first
    std::string m_scratch;     // decoded text or attribute value

    // Keeps the first fault only, so a later call cannot hide the cause. A filled m_error is also
    // what stops run.
    void fail(const std::string& what, size_t at) {
        if (m_error.empty()) m_error = what + " at offset " + std::to_string(at);
    }

    bool startsWith(std::string_view s) const {
        return m_in.substr(m_pos).substr(0, s.size()) == s;
    }

    // Where the current node's text goes: the inner XML of the top-level element being read,
    // or nowhere at the top level (the nodes there are only counted).
    std::string* out() { return m_open.empty() ? nullptr : &m_nodes.back().inner; }

    // Does nothing inside an element, so the read methods call it without asking. For a start tag
    // it must run before the push on m_open, or the element would get no node and out would pick
    // the wrong one.
    void beginTopLevelNode(bool element, std::string_view name = {}) {
        if (!m_open.empty()) return;
        Node node;
        node.element = element;
        node.name = std::string(name);
        m_nodes.push_back(std::move(node));
    }

    bool checkChars(std::string_view text, size_t at) {
        for (size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            if (isForbidden(c)) {
                static const char* kHex = "0123456789abcdef";
                fail(std::string("Character 0x") + kHex[c >> 4] + kHex[c & 0xF] + " is not allowed",
                     at + i);
                return false;
            }
        }
        return true;
    }

    // An empty result means the fault is already recorded, so callers just return. The view points
    // into the input and can stay on the m_open stack without a copy.
    std::string_view readName() {
        const size_t start = m_pos;
        if (m_pos >= m_in.size() || !isNameStart(static_cast<unsigned char>(m_in[m_pos]))) {
            fail("Name expected", m_pos);
            return {};
        }
        while (m_pos < m_in.size() && isNameChar(static_cast<unsigned char>(m_in[m_pos]))) ++m_pos;
        return m_in.substr(start, m_pos - start);
    }

    bool skipSpace() {
        const size_t start = m_pos;
        while (m_pos < m_in.size() && isSpace(m_in[m_pos])) ++m_pos;
        return m_pos > start;
    }

    // A reference at m_pos ("&" seen): appends the character it stands for.
    bool readReference(std::string& into) {
        const size_t start = m_pos;
        ++m_pos;
        if (m_pos < m_in.size() && m_in[m_pos] == '#') {
            ++m_pos;
            // Only a lower-case x marks a hex reference; an upper-case X is no digit, so the loop
            // stops with none read and the reference is refused.
            const bool hex = m_pos < m_in.size() && m_in[m_pos] == 'x';
            if (hex) ++m_pos;
            uint32_t cp = 0;
            size_t digits = 0;
            for (; m_pos < m_in.size() && m_in[m_pos] != ';'; ++m_pos, ++digits) {
                const char c = m_in[m_pos];
                int d = -1;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                if (d < 0) break;
                // Once above 0x10FFFF, cp is frozen, so a long run of digits cannot wrap round to
                // a legal value; the largest result, 0x10FFFF * 16 + 15, still fits 32 bits. Hex
                // 41 gives 4, then 4 * 16 + 1 = 65, the letter A.
                cp = cp > 0x10FFFF ? cp : cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            }
            if (digits == 0 || m_pos >= m_in.size() || m_in[m_pos] != ';' ||
                !isLegalCodePoint(cp)) {
                fail("Character reference to no legal character", start);
                return false;
            }
            ++m_pos;
            text::appendUtf8(into, cp);
            return true;
        }
        const size_t nameStart = m_pos;
        while (m_pos < m_in.size() && isNameChar(static_cast<unsigned char>(m_in[m_pos]))) ++m_pos;
        std::string_view ref = m_in.substr(nameStart, m_pos - nameStart);
        if (ref.empty() || m_pos >= m_in.size() || m_in[m_pos] != ';') {
            fail("'&' that starts no reference", start);
            return false;
        }
        ++m_pos;
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}};
        for (const auto& [entity, c] : kEntities) {
            if (ref == entity) {
                into += c;
                return true;
            }
        }
        fail("Undefined entity '" + std::string(ref) + "'", start);
        return false;
    }

    // The order of the tests matters: comments and CDATA sections also begin with the two
    // characters of a markup declaration, so they must be tried before it is refused.
    void step() {
        if (m_in[m_pos] != '<') return readText();
        if (startsWith("</")) return readEndTag();
        if (startsWith("<!--")) return readDelimited("<!--", "-->", "Comment");
        if (startsWith("<![CDATA[")) return readDelimited("<![CDATA[", "]]>", "CDATA section");
        if (startsWith("<?")) return readProcessingInstruction();
        if (startsWith("<!")) return fail("Markup declaration in content", m_pos);
        readStartTag();
    }

    void readText() {
        const size_t start = m_pos;
        size_t end = m_in.find('<', m_pos);
        if (end == std::string_view::npos) end = m_in.size();
        std::string_view raw = m_in.substr(start, end - start);
        if (!checkChars(raw, start)) return;
        // Looks at the raw text, before references are decoded, so the same sequence with its last
        // character given as a reference is accepted.
        if (size_t bad = raw.find("]]>"); bad != std::string_view::npos)
            return fail("']]>' in text", start + bad);
        m_scratch.clear();
        while (m_pos < end) {
            // Searched within this text only: the rest of the input is not looked at.
            size_t amp = raw.find('&', m_pos - start);
            amp = amp == std::string_view::npos ? end : start + amp;
            m_scratch.append(m_in.substr(m_pos, amp - m_pos));
            m_pos = amp;
            // A reference cannot run past end: the '<' there is no digit, name character or ';',
            // so reading stops and fails.
            if (m_pos < end && !readReference(m_scratch)) return;
        }
        // Text at the top level is a node even if blank: a blank followed by one element gives two
        // nodes.
        beginTopLevelNode(false);
        if (std::string* o = out()) appendText(*o, m_scratch);
    }

    // Comments and CDATA sections, kept as written.
    void readDelimited(std::string_view open, std::string_view close, const char* what) {
        const size_t start = m_pos;
        // The search starts behind the opener, so the dashes that open a comment cannot also serve
        // to close it.
        const size_t end = m_in.find(close, m_pos + open.size());
        if (end == std::string_view::npos) return fail(std::string(what) + " is not closed", start);
        std::string_view body = m_in.substr(start + open.size(), end - start - open.size());
        if (!checkChars(body, start + open.size())) return;
        // The last dash needs its own test: when three dashes precede the closing '>', the body
        // ends in one dash and may hold no pair.
        if (open == "<!--" &&
            (body.find("--") != std::string_view::npos || (!body.empty() && body.back() == '-')))
            return fail("'--' inside a comment", start);
        m_pos = end + close.size();
        beginTopLevelNode(false);
        if (std::string* o = out()) o->append(open).append(body).append(close);
    }

    void readProcessingInstruction() {
        const size_t start = m_pos;
        m_pos += 2;
        std::string_view target = readName();
        if (target.empty()) return;
        // Setting bit 0x20 folds ASCII capitals to lower case, so XML and Xml are refused too,
        // while a longer target such as xml-stylesheet passes.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
            (target[2] | 0x20) == 'l')
            return fail("XML declaration inside content", start);
        std::string_view data;
        if (!startsWith("?>")) {
            if (!skipSpace()) return fail("Blank expected after the processing target", m_pos);
            const size_t end = m_in.find("?>", m_pos);
            if (end == std::string_view::npos)
                return fail("Processing instruction is not closed", start);
            data = m_in.substr(m_pos, end - m_pos);
            if (!checkChars(data, m_pos)) return;
            m_pos = end;
        }
        m_pos += 2;
        beginTopLevelNode(false);
        if (std::string* o = out()) {
            o->append("<?").append(target);
            if (!data.empty()) o->append(" ").append(data);
            o->append("?>");
        }
    }

    // An attribute value at m_pos (the quote), normalised into m_scratch.
    bool readAttributeValue() {
        const char quote = m_in[m_pos];
        const size_t start = m_pos;
        const size_t end = m_in.find(quote, m_pos + 1);
        if (end == std::string_view::npos) {
            fail("Attribute value is not closed", start);
            return false;
        }
        if (!checkChars(m_in.substr(start + 1, end - start - 1), start + 1)) return false;
        m_scratch.clear();
        ++m_pos;
        while (m_pos < end) {
            const char c = m_in[m_pos];
            if (c == '<') {
                fail("'<' in an attribute value", m_pos);
                return false;
            }
            if (c == '&') {
                // Decoded characters bypass the blank conversion below, so a referenced LF stays
                // an LF while a raw one becomes a blank.
                if (!readReference(m_scratch)) return false;
                continue;
            }
            // For CR LF the CR is stepped over here and the increment below passes the LF, so the
            // pair gives one blank.
            if (c == '\r' && m_pos + 1 < end && m_in[m_pos + 1] == '\n') ++m_pos;  // one line end
            m_scratch += isSpace(c) ? ' ' : c;
            ++m_pos;
        }
        ++m_pos;
        return true;
    }

    void readStartTag() {
        const size_t start = m_pos;
        ++m_pos;
        std::string_view name = readName();
        if (name.empty()) return;
        // Inside a top-level element the tag is written anew into its content; at the top
        // level only checked.
        std::string* o = m_open.empty() ? nullptr : out();
        if (o) o->append("<").append(name);
        std::vector<std::string_view> seen;
        for (;;) {
            const bool spaced = skipSpace();
            if (m_pos >= m_in.size()) return fail("Start tag is not closed", start);
            if (m_in[m_pos] == '>' || startsWith("/>")) break;
            if (!spaced) return fail("Blank expected between attributes", m_pos);
            const size_t at = m_pos;
            std::string_view attribute = readName();
            if (attribute.empty()) return;
            // Names are compared as written, prefix included, so a:x and b:x count as different
            // attributes.
            for (std::string_view other : seen)
                if (other == attribute)
                    return fail("Attribute '" + std::string(attribute) + "' given twice", at);
            seen.push_back(attribute);
            skipSpace();
            if (m_pos >= m_in.size() || m_in[m_pos] != '=') return fail("'=' expected", m_pos);
            ++m_pos;
            skipSpace();
            if (m_pos >= m_in.size() || (m_in[m_pos] != '"' && m_in[m_pos] != '\''))
                return fail("Quoted attribute value expected", m_pos);
            if (!readAttributeValue()) return;
            if (o) appendAttribute(*o, attribute, m_scratch);
        }
        const bool selfClosing = m_in[m_pos] == '/';
        m_pos += selfClosing ? 2 : 1;

        // The pointer o stays valid: a node is pushed, which may move the strings in m_nodes, only
        // when m_open is empty, and then o is null.
        beginTopLevelNode(true, name);
        if (selfClosing) {
            if (o) o->append("/>");
            return;
        }
        if (o) *o += '>';
        // The mark is taken after '>' is written, so readEndTag can tell whether anything was
        // added since. For a top-level element it is 0 and not used.
        m_open.push_back({name, o ? o->size() : 0});
    }

    void readEndTag() {
        const size_t start = m_pos;
        m_pos += 2;
        std::string_view name = readName();
        if (name.empty()) return;
        skipSpace();
        if (m_pos >= m_in.size() || m_in[m_pos] != '>') return fail("End tag is not closed", start);
        ++m_pos;
        if (m_open.empty()) return fail("Fragment closes its wrapper element", start);
        if (m_open.back().name != name)
            return fail("End tag '" + std::string(name) + "' does not match '" +
                            std::string(m_open.back().name) + "'",
                        start);
        const Open closed = m_open.back();
        // Popped before out is asked, so a closing top-level element gets null and its end tag
        // stays out of its own inner text.
        m_open.pop_back();
        std::string* o = out();
        if (o == nullptr) return;  // a top-level element ended: its inner text is complete
        // An element that holds only a comment is not empty by this test, since the comment was
        // written too.
        if (o->size() == closed.emptyMark) {
            o->back() = '/';  // "<Name ...>" becomes "<Name .../>"
            *o += '>';
        } else {
            o->append("</").append(name).append(">");
        }
    }
};

}  // namespace

std::string parseContent(std::string_view content, std::vector<Node>& nodes) {
    return Reader(content, nodes).run();
}

// Works byte by byte without decoding UTF-8. A forbidden byte grows to the three bytes of U+FFFD;
// text from readText holds none, as checkChars and isLegalCodePoint have refused them.
void appendText(std::string& out, std::string_view text) {
    for (char c : text) {
        if (const char* reference = markupReference(c))
            out += reference;
        else if (isForbidden(static_cast<unsigned char>(c)))
            out += "\xEF\xBF\xBD";
        else
            out += c;
    }
}

// Uses the same character tests as readName, so a name accepted here is one readName would take
// whole.
bool isName(std::string_view name) {
    if (name.empty() || !isNameStart(static_cast<unsigned char>(name.front()))) return false;
    for (char c : name)
        if (!isNameChar(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace velquin::xml
