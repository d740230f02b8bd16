#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/XmlContent.h"

namespace velquin {

// A caller's ExtData fragment (XML elements without a common root), parsed once so that a
// packer can read many items from it.
//
// get(name) gives the inner XML of a direct child element called name (case-sensitive,
// prefix included), re-serialised: nested elements stay markup, references become the
// characters they stand for and "&", "<" and ">" are written &amp; &lt; &gt; (so &#233;
// gives the letter and a raw ">" gives &gt;), blanks, line ends and non-ASCII characters
// stay as they are (core/XmlContent.h says exactly how). When several children carry the
// name, the node right after each match is passed over unexamined, so of two directly
// adjacent elements the first counts and with any node (a blank included) between them the
// second. A fragment without a value gives "" for every name. A fragment that is not
// well-formed XML (checked strictly: undefined entities, a bare "&", duplicated attributes,
// references to characters XML cannot carry, an XML declaration, ...) gives "" and every
// get() writes one error record with the reader's description. Any nesting depth is read
// without recursion.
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

    bool m_hasValue = false;
    std::string m_error;
    // The wrapper's child nodes, and by element name the one a get() returns (the rule
    // above, applied once while indexing). The names point into m_nodes.
    std::vector<xml::Node> m_nodes;
    std::unordered_map<std::string_view, size_t> m_taken;
};

}  // namespace velquin
