#include "core/ExtFragment.h"

#include "log/Log.h"

namespace velquin {

ExtFragment::ExtFragment(std::string_view ext) {
    parse(ext);
}

ExtFragment::ExtFragment(const char* ext) {
    if (ext) parse(ext);
}

ExtFragment::ExtFragment(const std::optional<std::string>& ext) {
    if (ext) parse(*ext);
}

ExtFragment::~ExtFragment() = default;
ExtFragment::ExtFragment(ExtFragment&&) noexcept = default;
ExtFragment& ExtFragment::operator=(ExtFragment&&) noexcept = default;

void ExtFragment::parse(std::string_view ext) {
    m_hasValue = true;
    m_error = xml::parseContent(ext, m_nodes);
    if (!m_error.empty()) {
        m_nodes.clear();
        return;
    }
    // After taking a match the reader stands on the node right after it, and the next step
    // passes over that node unexamined: a match directly after a taken one does not count.
    // The value is the last one taken.
    for (size_t position = 0; position < m_nodes.size(); ++position) {
        const xml::Node& node = m_nodes[position];
        if (!node.element) continue;
        auto [taken, first] = m_taken.try_emplace(node.name, position);
        if (!first && position != taken->second + 1) taken->second = position;
    }
}

std::string ExtFragment::get(std::string_view name) const {
    if (!m_hasValue) return "";
    if (!wellFormed()) {
        Log log;
        log.writeLog(LOG_ERROR, "common", __LINE__, "Velquin::common::readFromExt", m_error);
        return "";
    }
    auto found = m_taken.find(name);
    return found == m_taken.end() ? "" : m_nodes[found->second].inner;
}

}  // namespace velquin
