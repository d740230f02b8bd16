#include "core/ExtFragment.h"

#include <pugixml.hpp>

#include "core/Log.h"

namespace velquin {
namespace {

constexpr std::string_view kOpen = "<extData>";
constexpr std::string_view kClose = "</extData>";

// Blank text, comments and processing instructions are nodes too (they separate two
// same-named elements). Entity references and line ends are not decoded, so that a value
// comes back exactly as the caller wrote it.
constexpr unsigned kParseOptions =
    (pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi) &
    ~(pugi::parse_escapes | pugi::parse_eol);

void printNode(const pugi::xml_node& node, std::string& out);

// The nodes back as text, undecoded as parsed. pugixml's own printer puts every attribute
// value in double quotes, which breaks a value that was written in single quotes because it
// holds a double quote; here each value gets a quote it does not contain (a raw value can
// never hold both).
void printChildren(const pugi::xml_node& element, std::string& out) {
    for (const pugi::xml_node& child : element.children()) printNode(child, out);
}

void printNode(const pugi::xml_node& node, std::string& out) {
    switch (node.type()) {
        case pugi::node_pcdata:
            out += node.value();
            break;
        case pugi::node_cdata:
            out.append("<![CDATA[").append(node.value()).append("]]>");
            break;
        case pugi::node_comment:
            out.append("<!--").append(node.value()).append("-->");
            break;
        case pugi::node_pi:
            out.append("<?").append(node.name());
            if (*node.value()) out.append(" ").append(node.value());
            out.append("?>");
            break;
        case pugi::node_element: {
            out.append("<").append(node.name());
            for (const pugi::xml_attribute& a : node.attributes()) {
                std::string_view value = a.value();
                char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
                out.append(" ").append(a.name()).append("=");
                out.append(1, quote).append(value).append(1, quote);
            }
            if (!node.first_child()) {
                out += "/>";
                break;
            }
            out += ">";
            printChildren(node, out);
            out.append("</").append(node.name()).append(">");
            break;
        }
        default:
            break;
    }
}

std::string innerXml(const pugi::xml_node& element) {
    std::string out;
    printChildren(element, out);
    return out;
}

}  // namespace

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
    std::string wrapped;
    wrapped.reserve(kOpen.size() + ext.size() + kClose.size());
    wrapped.append(kOpen).append(ext).append(kClose);

    m_doc = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result result =
        m_doc->load_buffer(wrapped.data(), wrapped.size(), kParseOptions, pugi::encoding_utf8);
    if (!result) {
        m_error = result.description();
        return;
    }
    // A fragment that closes the wrapper itself ("</extData><extData>") would leave more than
    // one top-level node, which the parser accepts but is not one well-formed element.
    pugi::xml_node root = m_doc->first_child();
    if (root.next_sibling()) {
        m_error = "Fragment closes its wrapper element";
        return;
    }
    size_t position = 0;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling(), ++position) {
        if (node.type() == pugi::node_element)
            m_children[node.name()].push_back({position, node.internal_object()});
    }
}

std::string ExtFragment::get(std::string_view name) const {
    if (!m_doc) return "";
    if (!wellFormed()) {
        Log log;
        log.writeLog(LOG_ERROR, "common", __LINE__, "Velquin::common::readFromExt", m_error);
        return "";
    }
    auto found = m_children.find(name);
    if (found == m_children.end()) return "";
    // After taking a match the reader stands on the node right after it, and the next step
    // passes over that node unexamined: a match directly after a taken one does not count.
    // The value is the last one taken.
    const Child* taken = nullptr;
    for (const Child& child : found->second) {
        if (taken == nullptr || child.position != taken->position + 1) taken = &child;
    }
    return innerXml(pugi::xml_node(taken->node));
}

}  // namespace velquin
