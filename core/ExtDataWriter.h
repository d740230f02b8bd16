#pragma once

#include <string>
#include <string_view>

namespace velquin {

// Builds the ExtData fragment of a response: a flat list of elements without a root,
// declaration, indentation or line breaks. Element text is escaped (&amp; &lt; &gt;); an
// empty element is written "<Name />".
//
// Names and texts may come from the terminal: a name that is no XML element name is
// refused (add returns false) so it can neither break nor inject into the fragment, and
// characters XML cannot carry (control characters other than tab, LF and CR) become U+FFFD.
class ExtDataWriter {
  public:
    bool add(std::string_view name, std::string_view text);
    // Appends value as markup, unescaped, for items whose value is itself XML.
    bool addRaw(std::string_view name, std::string_view markup);

    const std::string& str() const { return m_out; }
    bool empty() const { return m_out.empty(); }

    static bool isElementName(std::string_view name);

  private:
    std::string m_out;
};

}  // namespace velquin
