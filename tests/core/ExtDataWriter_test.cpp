/*
 * Checks that ExtDataWriter turns name and text pairs into flat XML elements, escaping text,
 * keeping raw markup as given and refusing unfit names.
 */
#include "core/ExtDataWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquin {
namespace {

TEST(ExtDataWriter, WritesEscapedFlatElements) {
    struct Case {
        std::string name, text, out;
    };
    // In the Control row the byte 0x01 becomes U+FFFD while the tab stays. Its literals are split
    // because a hex escape would otherwise take the following "b" as a digit.
    const std::vector<Case> cases = {
        {"Amount", "100", "<Amount>100</Amount>"},
        {"Empty", "", "<Empty />"},
        {"Escaped", "a&b<c>d", "<Escaped>a&amp;b&lt;c&gt;d</Escaped>"},
        {"Quotes", "say \"hi\" 'x'", "<Quotes>say \"hi\" 'x'</Quotes>"},
        {"Accent", "caf\xC3\xA9", "<Accent>caf\xC3\xA9</Accent>"},
        {"Control",
         std::string("a\x01"
                     "b\tc",
                     5),
         "<Control>a\xEF\xBF\xBD"
         "b\tc</Control>"},
        {"under_score-1.x", "v", "<under_score-1.x>v</under_score-1.x>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtDataWriter w;
        EXPECT_TRUE(w.add(c.name, c.text));
        EXPECT_EQ(w.str(), c.out);
    }
}

// Digits, dots and dashes are allowed inside a name but not a digit or dash at its start. A
// refused call must leave the writer empty, without a half-written tag.
TEST(ExtDataWriter, RefusesNamesThatAreNoElementNames) {
    for (std::string name :
         {"", "1st", "two words", "a>b", "<x", "a/b", "ns:tag", "-dash", "a=b", "a&b"}) {
        SCOPED_TRACE(name);
        ExtDataWriter w;
        EXPECT_FALSE(w.add(name, "v"));
        EXPECT_FALSE(w.addRaw(name, "<v/>"));
        EXPECT_TRUE(w.empty());
    }
}

TEST(ExtDataWriter, RawMarkupIsKeptAndElementsFollowInOrder) {
    ExtDataWriter w;
    w.add("A", "1");
    w.addRaw("ADDLRSPDATA", "<X>y</X>");
    w.add("B", "");
    EXPECT_EQ(w.str(), "<A>1</A><ADDLRSPDATA><X>y</X></ADDLRSPDATA><B />");
}

}  // namespace
}  // namespace velquin
