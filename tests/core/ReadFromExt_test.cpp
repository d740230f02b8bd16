#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ExtFragment.h"
#include "core/common.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

struct ReadCase {
    const char* label;
    std::string ext;
    std::string name;
    std::string expected;
};

TEST(ReadFromExt, GivesTheInnerXmlOfADirectChild) {
    const std::vector<ReadCase> cases = {
        {"amount", "<Account>4111</Account><Amount>100</Amount>", "Amount", "100"},
        {"first of several names", "<Account>4111</Account><Amount>100</Amount>", "Account",
         "4111"},
        {"escapes kept", "<A>a&amp;b &lt;c&gt;</A>", "A", "a&amp;b &lt;c&gt;"},
        {"quotes as written", "<A>say \"hi\" &quot;x&quot; it's &apos;y&apos;</A>", "A",
         "say \"hi\" &quot;x&quot; it's &apos;y&apos;"},
        {"character reference as written", "<A>&#233;</A>", "A", "&#233;"},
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
        EXPECT_EQ(common::readFromExt(std::optional<std::string>(c.ext), c.name), c.expected);
        EXPECT_EQ(ExtFragment(c.ext).get(c.name), c.expected);
    }
}

// Error records of readFromExt in today's log of the working directory.
size_t readFromExtErrors(const std::string& mustContain = "") {
    size_t count = 0;
    for (const std::string& line : test::readLines(test::todaysLogFile())) {
        if (line.find("ERROR:") != std::string::npos &&
            line.find("Velquin::common::readFromExt") != std::string::npos &&
            line.find(mustContain) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

class ReadFromExtLog : public test::InTempDir {};

TEST_F(ReadFromExtLog, MalformedFragmentGivesEmptyAndOneErrorRecordPerCall) {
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
        size_t all = readFromExtErrors();
        size_t withMessage = readFromExtErrors(parsed.error());
        EXPECT_EQ(common::readFromExt(c.ext, "Amount"), "");
        EXPECT_EQ(readFromExtErrors(), all + 1);
        EXPECT_EQ(readFromExtErrors(parsed.error()), withMessage + 1);
    }
    // The message is the parser's own description.
    EXPECT_EQ(ExtFragment("<Amount>100").error(), "Start-end tags mismatch");
}

TEST_F(ReadFromExtLog, EveryReadOfAMalformedFragmentLogs) {
    ExtFragment fragment("<A>1</A><B>");
    ASSERT_FALSE(fragment.wellFormed());
    EXPECT_FALSE(fragment.error().empty());
    EXPECT_EQ(fragment.get("A"), "");
    EXPECT_EQ(fragment.get("B"), "");
    EXPECT_EQ(readFromExtErrors(fragment.error()), 2u);
}

TEST_F(ReadFromExtLog, FragmentWithoutValueGivesEmptyWithoutRecord) {
    EXPECT_EQ(common::readFromExt(std::nullopt, "A"), "");
    EXPECT_EQ(common::readFromExt(static_cast<const char*>(nullptr), "A"), "");
    EXPECT_EQ(ExtFragment(static_cast<const char*>(nullptr)).get("A"), "");
    ExtFragment none{std::optional<std::string>()};
    EXPECT_TRUE(none.wellFormed());
    EXPECT_EQ(none.get("A"), "");
    EXPECT_EQ(common::readFromExt("<A>1</A>", "A"), "1");
    EXPECT_EQ(readFromExtErrors(), 0u);
}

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
    ExtFragment moved = std::move(fragment);
    EXPECT_EQ(moved.get("ExpDate"), "1230");
}

}  // namespace
}  // namespace velquin
