#include "core/ExtDataWriter.h"

#include "core/XmlContent.h"

namespace velquin {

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
    xml::appendText(m_out, text);
    m_out.append("</").append(name).append(">");
    return true;
}

bool ExtDataWriter::addRaw(std::string_view name, std::string_view markup) {
    if (!isElementName(name)) return false;
    m_out.append("<").append(name).append(">").append(markup).append("</").append(name).append(">");
    return true;
}

}  // namespace velquin
