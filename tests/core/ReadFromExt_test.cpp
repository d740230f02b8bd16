/*
 * Pins how one named value is read out of an XML fragment, either in one call through
 * common::readFromExt or through an ExtFragment that is parsed once and then asked with get.
 * Tables of fragments give the expected value for well-formed input. Malformed input must give an
 * empty value for whatever name is asked, plus an error record in the log. The log tests therefore
 * parse a fragment to learn its error text, count the matching records, read a value and count
 * again. Rows of a test share one log, so those counts are compared as differences.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ExtFragment.h"
#include "core/common.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

// Used by two tables: one runs each row through the three ways of reading, the other also feeds
// the value back in as a new fragment. The value in expected is inner XML, so markup and escapes
// in it are literal text.
struct ReadCase {
    const char* label;
    std::string ext;
    std::string name;
    std::string expected;
};

// The rows with repeated names follow one rule: a match is taken, the node right after it is
// passed over unexamined, and the last match taken wins. With A1 A2 A3 adjacent, A1 is taken, A2
// passed over and A3 taken, giving "3". With a blank, comment or other element between A1 and A2,
// that node is the one passed over, so A2 wins. A rewrite that returns the first or the last match
// breaks some of these rows.
TEST(ReadFromExt, GivesTheInnerXmlOfADirectChild) {
    const std::vector<ReadCase> cases = {
        {"amount", "<Account>4111</Account><Amount>100</Amount>", "Amount", "100"},
        {"first of several names", "<Account>4111</Account><Amount>100</Amount>", "Account",
         "4111"},
        {"escapes kept", "<A>a&amp;b &lt;c&gt;</A>", "A", "a&amp;b &lt;c&gt;"},
        {"quote entities become quotes", "<A>say \"hi\" &quot;x&quot; it's &apos;y&apos;</A>", "A",
         "say \"hi\" \"x\" it's 'y'"},
        {"not a direct child", "<Outer><Amount>100</Amount></Outer>", "Amount", ""},
        {"nested markup kept", "<A><B>1</B><C x=\"1\">2</C></A>", "A", "<B>1</B><C x=\"1\">2</C>"},
        {"same name adjacent: first", "<A>1</A><A>2</A>", "A", "1"},
        {"blank between: second", "<A>1</A> <A>2</A>", "A", "2"},
        {"line break between: second", "<A>1</A>\r\n<A>2</A>", "A", "2"},
        {"comment between: second", "<A>1</A><!-- x --><A>2</A>", "A", "2"},
        {"other element between: second", "<A>1</A><B/><A>2</A>", "A", "2"},
        {"three adjacent: first and third taken", "<A>1</A><A>2</A><A>3</A>", "A", "3"},
        {"a skipped other element hides nothing", "<B>0</B><A>1</A><B>2</B>", "B", "2"},
        {"attribute on the element", "<Amount currency=\"USD\">100</Amount>", "Amount", "100"},
        {"empty element", "<A/>", "A", ""},
        {"empty element pair", "<A></A><B>1</B>", "A", ""},
        {"nested empty element", "<A><B/></A>", "A", "<B/>"},
        {"quote inside a single-quoted attribute", "<A><B x='q\"r' y=\"it's\">t</B></A>", "A",
         "<B x='q\"r' y=\"it's\">t</B>"},
        {"comment and processing instruction kept", "<A>1<!--c--><?pi v?>2</A>", "A",
         "1<!--c--><?pi v?>2"},
        {"CDATA", "<A><![CDATA[x<y&z]]></A>", "A", "<![CDATA[x<y&z]]>"},
        {"non-ASCII unchanged", "<Name>Caf\u00e9 \u20ac5</Name>", "Name", "Caf\u00e9 \u20ac5"},
        {"blanks kept", "<A>  1 2\t</A>", "A", "  1 2\t"},
        {"line ends as written", "<A>1\r\n2</A>", "A", "1\r\n2"},
        {"case-sensitive", "<amount>1</amount>", "Amount", ""},
        {"prefix is part of the name", "<p:A>1</p:A>", "p:A", "1"},
        {"prefix must be given", "<p:A>1</p:A>", "A", ""},
        {"no such element", "<A>1</A>", "B", ""},
        {"text only", "just text", "A", ""},
        {"empty fragment", "", "A", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(common::readFromExt(c.ext, c.name), c.expected);
        // An optional that holds a text must read like the plain string; the empty optional has
        // its own test further down.
        EXPECT_EQ(common::readFromExt(std::optional<std::string>(c.ext), c.name), c.expected);
        EXPECT_EQ(ExtFragment(c.ext).get(c.name), c.expected);
    }
}

// Error records of readFromExt in today's log of the working directory.
size_t readFromExtErrors(const std::string& mustContain = "") {
    // An empty mustContain is found at position 0 of every line, so the default counts all error
    // records of readFromExt and a message narrows the count to records carrying it.
    size_t count = 0;
    // The file is read anew on each call, so a count taken after a read includes the record that
    // read has just written.
    for (const std::string& line : test::readLines(test::todaysLogFile())) {
        if (line.find("ERROR:") != std::string::npos &&
            line.find("Velquin::common::readFromExt") != std::string::npos &&
            line.find(mustContain) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

// Tests that expect exact totals, such as 0 or 2 records, depend on a log that holds nothing from
// other tests.
class ReadFromExtLog : public test::InTempDir {};

// One mistake anywhere spoils the whole fragment: "match before the error" has a complete Amount
// of 100, yet the read gives an empty value. The offset in the message counts from the start of
// the fragment: "<Amount>100" is 8 + 3 = 11 characters, so offset 11 is its end, where the missing
// end tag is noticed.
TEST_F(ReadFromExtLog, MalformedFragmentGivesEmptyAndOneErrorRecordPerCall) {
    // The two "closes the wrapper" rows would become balanced if simply put between an extData
    // start and end tag, as the text ends that element and opens another. They must be refused all
    // the same.
    struct Case {
        const char* label;
        std::string ext;
    };
    const std::vector<Case> cases = {
        {"unclosed element", "<Amount>100"},
        {"wrong end tag", "<Amount>100</amount>"},
        {"match before the error", "<Amount>100</Amount><B>"},
        {"stray less-than", "<Amount>100</Amount><"},
        {"closes the wrapper", "<Amount>1</Amount></extData><extData><Amount>2</Amount>"},
        {"closes the wrapper, comment after", "<Amount>1</Amount></extData><!-- x --><extData>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExtFragment parsed(c.ext);
        ASSERT_FALSE(parsed.wellFormed());
        // Two starting counts are needed. If both grow by exactly one, there was a single new
        // record and it carries the parser's message; the total alone would also accept a record
        // with some other text.
        size_t all = readFromExtErrors();
        size_t withMessage = readFromExtErrors(parsed.error());
        EXPECT_EQ(common::readFromExt(c.ext, "Amount"), "");
        EXPECT_EQ(readFromExtErrors(), all + 1);
        EXPECT_EQ(readFromExtErrors(parsed.error()), withMessage + 1);
    }
    // The message says what is wrong and where (offset in the fragment).
    EXPECT_EQ(ExtFragment("<Amount>100").error(), "Element 'Amount' is not closed at offset 11");
}

// Checked strictly, as XML says: each of these is refused although a lenient reader takes it.
TEST_F(ReadFromExtLog, FragmentsThatAreNotStrictlyWellFormedGiveEmpty) {
    // The error member is only a part of the message, since the full text also carries the offset.
    // It must be specific enough to tell one refusal from another.
    struct Case {
        const char* label;
        std::string ext;
        std::string error;
    };
    // Many rows begin with a complete Account element, so an empty Account shows that the whole
    // fragment is refused and not just the faulty part. The control character row is written as
    // two literals because a hex escape takes in all hex digits that follow: "\x011" would be one
    // escape, not 0x01 and then "1".
    const std::vector<Case> cases = {
        {"bare ampersand", "<Account>41</Account><X>a & b</X>", "'&' that starts no reference"},
        {"undefined entity", "<Account>41</Account><X>&foo;</X>", "Undefined entity 'foo'"},
        {"entity without semicolon", "<Account>41</Account><X>&amp</X>",
         "'&' that starts no reference"},
        {"duplicated attribute", "<Account>41</Account><X a=\"1\" a=\"2\"/>",
         "Attribute 'a' given twice"},
        {"reference to a control character", "<Account>41</Account><X>&#1;</X>",
         "Character reference to no legal character"},
        {"reference to a surrogate", "<Account>41</Account><X>&#xD800;</X>",
         "Character reference to no legal character"},
        {"reference beyond Unicode", "<Account>41</Account><X>&#x110000;</X>",
         "Character reference to no legal character"},
        {"empty reference", "<Account>41</Account><X>&#;</X>",
         "Character reference to no legal character"},
        {"XML declaration", "<?xml version=\"1.0\"?><Account>41</Account>",
         "XML declaration inside content"},
        {"document type", "<!DOCTYPE x><Account>41</Account>", "Markup declaration in content"},
        {"raw control character",
         std::string("<Account>4\x01"
                     "1</Account>"),
         "Character 0x01 is not allowed"},
        {"]]> in text", "<Account>41]]></Account>", "']]>' in text"},
        {"double hyphen in a comment", "<Account>41</Account><!-- a -- b -->",
         "'--' inside a comment"},
        {"comment ending in a hyphen", "<Account>41</Account><!-- a --->", "'--' inside a comment"},
        {"less-than in an attribute", "<Account>41</Account><X a=\"<\"/>",
         "'<' in an attribute value"},
        {"ampersand in an attribute", "<Account>41</Account><X a=\"1&2\"/>",
         "'&' that starts no reference"},
        {"unquoted attribute", "<Account>41</Account><X a=1/>", "Quoted attribute value expected"},
        {"attributes without a blank", "<Account>41</Account><X a=\"1\"b=\"2\"/>",
         "Blank expected between attributes"},
        {"unclosed CDATA", "<Account>41</Account><X><![CDATA[x</X>", "CDATA section is not closed"},
        {"blank after less-than", "<Account>41</Account>< X/>", "Name expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExtFragment parsed(c.ext);
        EXPECT_FALSE(parsed.wellFormed());
        EXPECT_NE(parsed.error().find(c.error), std::string::npos) << parsed.error();
        // Several rows share a message, for example the four bad character references, so earlier
        // rows have already left matching records and only the increase by one counts.
        const size_t before = readFromExtErrors(c.error);
        EXPECT_EQ(common::readFromExt(c.ext, "Account"), "");
        EXPECT_EQ(readFromExtErrors(c.error), before + 1);
    }
}

// Values are the element's content written anew: references become their characters, and
// only "&", "<" and ">" are escaped.
TEST(ReadFromExt, ValuesAreReserialised) {
    // Text and attributes are escaped differently. A referenced line feed in text comes out as a
    // plain one, but in an attribute it stays "&#10;", because a raw line feed there would be read
    // back as a blank. So "a\tb\r\nc&#10;" gives "a b c&#10;": the tab and the CR LF pair become
    // one blank each and the reference survives.
    const std::vector<ReadCase> cases = {
        {"character references", "<A>&#65;&#x42;&#233;&#x20AC;</A>", "A", "AB\u00e9\u20ac"},
        {"references to markup characters stay escaped", "<A>&#38;&#60;&#62;&#x26;</A>", "A",
         "&amp;&lt;&gt;&amp;"},
        {"raw greater-than is escaped", "<A>a>b</A>", "A", "a&gt;b"},
        {"references to blanks", "<A>a&#9;b&#10;c</A>", "A", "a\tb\nc"},
        {"attribute in single quotes", "<A><B x='1'/></A>", "A", "<B x=\"1\"/>"},
        {"attribute references", "<A><B x=\"&apos;&#65;&amp;&gt;\"/></A>", "A",
         "<B x=\"'A&amp;&gt;\"/>"},
        {"attribute with both quotes", "<A><B x=\"&quot;'\"/></A>", "A", "<B x=\"&quot;'\"/>"},
        {"attribute blanks normalised, referenced ones kept", "<A><B x=\"a\tb\r\nc&#10;\"/></A>",
         "A", "<B x=\"a b c&#10;\"/>"},
        {"blanks around the equals sign", "<A><B x = \"1\" /></A>", "A", "<B x=\"1\"/>"},
        {"element without content", "<A><B></B></A>", "A", "<B/>"},
        {"end tag with a blank", "<A><B>1</B ></A>", "A", "<B>1</B>"},
        {"leading zeros in a reference", "<A>&#0000000065;</A>", "A", "A"},
        {"processing instruction without data", "<A><?pi?></A>", "A", "<?pi?>"},
        {"a target beginning with xml is allowed", "<A><?xml-stylesheet x?></A>", "A",
         "<?xml-stylesheet x?>"},
        {"XMLDATA is a name", "<XMLDATA>1</XMLDATA>", "XMLDATA", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExtFragment parsed(c.ext);
        // Stops at a refused fragment and shows the parser's message, which says more than a
        // comparison with an empty value would.
        ASSERT_TRUE(parsed.wellFormed()) << parsed.error();
        const std::string value = parsed.get(c.name);
        EXPECT_EQ(value, c.expected);
        // Written anew once, a value reads back as itself.
        EXPECT_EQ(ExtFragment("<v>" + value + "</v>").get("v"), value);
    }
}

// Any depth is read without recursion; the nesting comes back whole.
TEST_F(ReadFromExtLog, DeepNestingIsReadWithoutRecursion) {
    // With one function call per level, this depth could exhaust the stack, in parsing as well as
    // in writing the value out again.
    constexpr size_t kDepth = 100'000;
    std::string open, close;
    for (size_t i = 0; i < kDepth; ++i) {
        open += "<a>";
        close += "</a>";
    }
    ExtFragment deep("<TableNum>" + open + "7" + close + "</TableNum><Guest>2</Guest>");
    ASSERT_TRUE(deep.wellFormed()) << deep.error();
    EXPECT_EQ(deep.get("TableNum"), open + "7" + close);
    // Guest stands behind the deep element, so finding it shows that the reader came back to the
    // top level after 100,000 end tags.
    EXPECT_EQ(deep.get("Guest"), "2");

    // Here the TableNum end tag arrives while all the inner elements are still open, so the error
    // path has to cope with the same depth.
    ExtFragment unclosed("<TableNum>" + open + "7</TableNum>");
    EXPECT_FALSE(unclosed.wellFormed());
    EXPECT_EQ(unclosed.get("TableNum"), "");
}

TEST_F(ReadFromExtLog, EveryReadOfAMalformedFragmentLogs) {
    ExtFragment fragment("<A>1</A><B>");
    ASSERT_FALSE(fragment.wellFormed());
    EXPECT_FALSE(fragment.error().empty());
    EXPECT_EQ(fragment.get("A"), "");
    EXPECT_EQ(fragment.get("B"), "");
    // Two reads make two records, so neither the parsing nor the calls of wellFormed() and error()
    // wrote one with this message.
    EXPECT_EQ(readFromExtErrors(fragment.error()), 2u);
}

// A missing value is not an error: an empty optional and a null pointer act like an empty
// fragment, which is well-formed and has no elements.
TEST_F(ReadFromExtLog, FragmentWithoutValueGivesEmptyWithoutRecord) {
    EXPECT_EQ(common::readFromExt(std::nullopt, "A"), "");
    EXPECT_EQ(common::readFromExt(static_cast<const char*>(nullptr), "A"), "");
    EXPECT_EQ(ExtFragment(static_cast<const char*>(nullptr)).get("A"), "");
    // The braces matter: with parentheses this line would declare a function named none instead of
    // an object.
    ExtFragment none{std::optional<std::string>()};
    EXPECT_TRUE(none.wellFormed());
    EXPECT_EQ(none.get("A"), "");
    EXPECT_EQ(common::readFromExt("<A>1</A>", "A"), "1");
    EXPECT_EQ(readFromExtErrors(), 0u);
}

// Reading takes nothing out of the fragment, so Account is asked first and last and must give the
// same value. Tip gives "5" because the adjacent second Tip is passed over.
TEST(ExtFragment, ParsedOnceReadsManyNames) {
    ExtFragment fragment(
        "<Account>4111</Account> "
        "<ExpDate>1230</ExpDate><Tip>5</Tip><Tip>6</Tip><Note>a&amp;b</Note>");
    ASSERT_TRUE(fragment.wellFormed());
    struct Case {
        const char* name;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"Account", "4111"}, {"ExpDate", "1230"}, {"Tip", "5"},
        {"Note", "a&amp;b"}, {"Missing", ""},     {"Account", "4111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fragment.get(c.name), c.expected);
    }
    // The parsed content moves along, so the new object answers without parsing again; the old one
    // is not read any more.
    ExtFragment moved = std::move(fragment);
    EXPECT_EQ(moved.get("ExpDate"), "1230");
}

}  // namespace
}  // namespace velquin
