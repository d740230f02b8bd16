#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace velquin {

// A caller's ExtData fragment (XML elements without a common root), parsed once so that a
// packer can read many items from it.
//
// get(name) gives the inner XML, as written, of a direct child element called name
// (case-sensitive, prefix included): nested elements stay markup, entity references stay
// escaped, blanks and non-ASCII characters stay as they are. When several children carry the
// name, the node right after each match is passed over unexamined, so of two directly
// adjacent elements the first counts and with any node (a blank included) between them the
// second. A fragment without a value gives "" for every name. A malformed fragment gives ""
// and every get() writes one error record with the parser's description.
//
// Not thread-safe for concurrent use of one object; separate objects are independent.
class ExtFragment {
  public:
    explicit ExtFragment(std::string_view ext);
    explicit ExtFragment(const std::string& ext) : ExtFragment(std::string_view(ext)) {}
    // A null pointer counts as a fragment without a value.
    explicit ExtFragment(const char* ext);
    explicit ExtFragment(const std::optional<std::string>& ext);
    ~ExtFragment();
    ExtFragment(ExtFragment&&) noexcept;
    ExtFragment& operator=(ExtFragment&&) noexcept;
    ExtFragment(const ExtFragment&) = delete;
    ExtFragment& operator=(const ExtFragment&) = delete;

    std::string get(std::string_view name) const;

    // False when the fragment is not well-formed XML.
    bool wellFormed() const { return m_error.empty(); }
    // The parser's description of what is wrong; "" when well-formed.
    const std::string& error() const { return m_error; }

  private:
    void parse(std::string_view ext);

    // A direct child element of the wrapper and its position among all child nodes.
    struct Child {
        size_t position;
        pugi::xml_node_struct* node;
    };

    std::unique_ptr<pugi::xml_document> m_doc;  // null when the fragment has no value
    std::string m_error;
    // The child elements by name, in document order: a get() looks at its own name only.
    std::unordered_map<std::string_view, std::vector<Child>> m_children;
};

}  // namespace velquin
