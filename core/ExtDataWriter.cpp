#include "core/ExtDataWriter.h"

#include "core/XmlContent.h"

namespace velquin {

namespace {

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

// Names starting with "xml" are reserved for future standards, not forbidden, and stay.
// A namespace prefix (":") is refused: nothing declares it, so a namespace-aware reader of
// the fragment would reject the whole of it.
bool ExtDataWriter::isElementName(std::string_view name) {
    return xml::isName(name) && name.find(':') == std::string_view::npos;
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
