#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velquin::xml {

// A strict, non-recursive reader of XML element content (what may stand between an
// element's start and end tag), for fragments that callers and terminals hand us.
//
// Well-formed means what XML 1.0 says for content without a document type: every element
// closed in order, attribute names unique and values quoted, no "<" in a value, "&" only in
// a character reference of a legal character or one of the five predefined entities
// (&amp; &lt; &gt; &apos; &quot;), no "]]>" in text, comments without "--", no XML
// declaration or markup declaration, no control character other than tab, LF and CR.
// Bytes from 0x80 up are taken as they stand (text is UTF-8 here, but a byte that is not
// valid UTF-8 is no reason to refuse a whole fragment). Nesting depth is bounded by memory
// only: the reader keeps its own stack and never recurses.

// One node directly inside the content.
struct Node {
    bool element = false;
    std::string name;   // element name; "" for any other node
    std::string inner;  // an element's content, re-serialised (below); "" for other nodes
};

// Parses content and collects its top-level nodes. Returns "" when the content is
// well-formed, otherwise a description of the first fault with its byte offset (nodes is
// then incomplete).
//
// An element's content is re-serialised: references become the characters they stand for,
// then text is written with "&", "<" and ">" escaped (&amp; &lt; &gt;) and everything else
// as itself (line ends and blanks as written); attribute values are normalised as XML says
// (a raw tab or line end is a blank) and written in double quotes, or in single quotes when
// the value holds a double quote and no single one, with "&", "<", ">", the quote used,
// tab, LF and CR escaped; an element without content is written "<Name/>"; comments,
// processing instructions and CDATA sections are kept. Reading the result again gives the
// same text.
std::string parseContent(std::string_view content, std::vector<Node>& nodes);

// Appends text as XML character data: "&", "<" and ">" escaped, every control character XML
// cannot carry (below 0x20 except tab, LF and CR) as U+FFFD, everything else as itself.
void appendText(std::string& out, std::string_view text);

// Whether name is an XML name (ASCII letters, "_" or ":" first, then also digits, "-" and
// "."; bytes from 0x80 up count as name characters).
bool isName(std::string_view name);

}  // namespace velquin::xml
