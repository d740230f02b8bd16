#include "core/ExtDataWriter.h"

namespace velquin {

namespace {

// Plain names only: no namespace prefix (":"), which the reader of the fragment could not
// resolve.
bool isNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void appendEscaped(std::string& out, std::string_view text) {
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                if (c < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')
                    out += "\xEF\xBF\xBD";
                else
                    out += ch;
        }
    }
}

}  // namespace

bool ExtDataWriter::isElementName(std::string_view name) {
    if (name.empty() || !isNameStart(static_cast<unsigned char>(name.front()))) return false;
    for (char c : name)
        if (!isNameChar(static_cast<unsigned char>(c))) return false;
    // Names starting with "xml" in any case are reserved.
    if (name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' &&
        (name[2] | 0x20) == 'l')
        return false;
    return true;
}

bool ExtDataWriter::add(std::string_view name, std::string_view text) {
    if (!isElementName(name)) return false;
    if (text.empty()) {
        m_out.append("<").append(name).append(" />");
        return true;
    }
    m_out.append("<").append(name).append(">");
    appendEscaped(m_out, text);
    m_out.append("</").append(name).append(">");
    return true;
}

bool ExtDataWriter::addRaw(std::string_view name, std::string_view markup) {
    if (!isElementName(name)) return false;
    m_out.append("<").append(name).append(">").append(markup).append("</").append(name).append(">");
    return true;
}

}  // namespace velquin
