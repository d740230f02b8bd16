#include "core/ExtFragment.h"

#include "core/Log.h"
#include "core/XmlContent.h"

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
    std::vector<xml::Node> nodes;
    m_error = xml::parseContent(ext, nodes);
    if (!m_error.empty()) return;
    for (size_t position = 0; position < nodes.size(); ++position) {
        xml::Node& node = nodes[position];
        if (node.element) m_children[node.name].push_back({position, std::move(node.inner)});
    }
}

std::string ExtFragment::get(std::string_view name) const {
    if (!m_hasValue) return "";
    if (!wellFormed()) {
        Log log;
        log.writeLog(LOG_ERROR, "common", __LINE__, "Velquin::common::readFromExt", m_error);
        return "";
    }
    auto found = m_children.find(std::string(name));
    if (found == m_children.end()) return "";
    // After taking a match the reader stands on the node right after it, and the next step
    // passes over that node unexamined: a match directly after a taken one does not count.
    // The value is the last one taken.
    const Child* taken = nullptr;
    for (const Child& child : found->second) {
        if (taken == nullptr || child.position != taken->position + 1) taken = &child;
    }
    return taken->inner;
}

}  // namespace velquin
