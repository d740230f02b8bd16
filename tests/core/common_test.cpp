#include "core/common.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/Text.h"

namespace velquin {
namespace {

using namespace std::string_literals;

// One text has two expected checksums because lrc and lrcForRecv encode it differently before the
// XOR. The euro sign shows the gap: it is byte 0x80 in ANSI but has no Latin-1 byte, so there it
// counts as '?'.
struct TextLrcCase {
    const char* label;
    std::string text;  // UTF-8
    uint8_t ansi;      // lrc
    uint8_t latin1;    // lrcForRecv
};

// The XOR runs over the encoded bytes, not over the UTF-8 input. In the mixed case ANSI gives E9 ^
// 80 = 69, while Latin-1 turns the euro into '?' (3F) and gives E9 ^ 3F = D6. A malformed byte
// still takes part as '?', so bad input changes the sum instead of being skipped.
TEST(CommonLrc, XorsTheEncodedBytesOfAText) {
    const std::vector<TextLrcCase> cases = {
        {"empty", "", 0x00, 0x00},
        {"one byte", "A", 0x41, 0x41},
        {"two bytes", "AB", 0x03, 0x03},
        {"NUL inside", "\0A\0"s, 0x41, 0x41},
        {"e acute is one byte E9", "\u00e9", 0xE9, 0xE9},
        {"euro is 0x80 in ANSI, no Latin-1 byte", "\u20ac", 0x80, '?'},
        {"U+0080 has no ANSI byte, is 0x80 in Latin-1", "\u0080", '?', 0x80},
        {"mixed", "\u00e9\u20ac", 0x69, 0xE9 ^ '?'},
        {"malformed byte counts as ?", "\xff", '?', '?'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(common::lrc(c.text), c.ansi);
        EXPECT_EQ(common::lrcForRecv(c.text), c.latin1);
    }
}

// The pointer overload takes raw bytes and a signed length, and a length of zero or less yields 0.
// Its result is compared as int8_t: FF ^ 01 is FE, which must come back as -2 and not as 254.
TEST(CommonLrc, XorsTheFirstLenBytes) {
    struct Case {
        const char* label;
        std::string bytes;
        int32_t len;
        int8_t expected;
    };
    const std::vector<Case> cases = {
        {"all bytes", "\x01\x02\x04", 3, 0x07},
        {"prefix only", "\x01\x02\x04", 2, 0x03},
        {"zero length", "\x01\x02\x04", 0, 0},
        {"negative length", "\x01\x02\x04", -5, 0},
        {"NUL counts as nothing", "\0\x10"s, 2, 0x10},
        {"high bytes keep their bits", "\xff\x01", 2, static_cast<int8_t>(0xFE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(common::lrc(c.bytes.data(), c.len), c.expected);
    }
    // A null pointer gives 0 even with a positive length, so the pointer has to be checked before
    // the first read.
    EXPECT_EQ(common::lrc(nullptr, 4), 0);
}

// The last byte shows what the LRC covers: everything after STX up to and including ETX. XORing 41
// 31 34 1c 31 2e 34 30 gives 43, and the ETX (03) turns that into 40.
TEST(CommonFrame, CancelFrameIsTheElevenWireBytes) {
    EXPECT_EQ(common::cancelFrame(), "\x02\x41\x31\x34\x1c\x31\x2e\x34\x30\x03\x40"s);
}

// A frame is STX, the body in ANSI bytes, ETX and the LRC, which leaves out STX but counts ETX. An
// empty body therefore has LRC 03, and the euro gives 80 ^ 03 = 83. The literals are split after
// \x1c because a hex escape would otherwise swallow the digits that follow it.
TEST(CommonFrame, FramesTheAnsiBytesOfABody) {
    struct Case {
        const char* label;
        std::string body;  // UTF-8
        std::string wire;
    };
    const std::vector<Case> cases = {
        {"empty body", "", "\x02\x03\x03"},
        {"non-ASCII field",
         "T00\x1c"
         "1.40\x1c\u00e9",
         "\x02T00\x1c"
         "1.40\x1c\xe9\x03\xa5"},
        {"euro", "\u20ac", "\x02\x80\x03\x83"},
        {"unrepresentable becomes ?", "\u4e2d", "\x02?\x03<"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(common::frame(c.body), c.wire);
    }
}

// The check returns 0 for a match and -1 otherwise, and a frame needs at least three characters.
// Length counts characters, not UTF-8 bytes: \xe9\x03 decodes to three UTF-8 bytes but is still
// too short. The case with LRC 00 (61 ^ 62 ^ 03) needs the s suffix, since a plain literal would
// lose its final NUL.
TEST(CommonCheckLrc, AcceptsOnlyTheRightLastByte) {
    struct Case {
        const char* label;
        std::string received;  // wire bytes, decoded as ISO-8859-1 like the links do
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"empty", "", -1},
        {"two characters", "\x02\x03", -1},
        {"two characters of three UTF-8 bytes", "\xe9\x03", -1},
        {"shortest frame", "\x02\x03\x03", 0},
        {"LRC 0x00",
         "\x02"
         "ab\x03\0"s,
         0},
        {"wrong LRC",
         "\x02"
         "ab\x03\x01",
         -1},
        {"E9 inside counts as E9", "\x02\x41\xe9\x03\xab", 0},
        {"LRC byte above 0x7F", "\x02\xe9\x41\x41\x03\xea", 0},
        {"E9 inside, wrong LRC", "\x02\x41\xe9\x03\xaa", -1},
        {"reply with packet flag",
         "\x02"
         "0\x1c"
         "A14\x1c"
         "1.40\x03\x6c",
         0},
        {"cancel frame", common::cancelFrame(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The decoded text holds E9 as two UTF-8 bytes, so the check has to go back to Latin-1
        // before the XOR. For 41 e9 03 that gives AB, the byte the case expects.
        EXPECT_EQ(common::checkLrcForRecv(text::fromLatin1(c.received)), c.expected);
        // The links check the wire bytes themselves, with the same verdict.
        EXPECT_EQ(common::frameLrcMatches(c.received), c.expected == 0);
    }
}

// Builder and checker must agree on which bytes the LRC covers; changing the range in one of them
// breaks this round trip. Decoding as Latin-1 keeps each wire byte as one character, so the LRC
// survives the trip even above 7F.
TEST(CommonCheckLrc, AcceptsEveryFrameItBuilds) {
    for (const std::string body : {"T00\x1c"
                                   "1.40\x1c"
                                   "01",
                                   "A00\x1c"
                                   "1.40",
                                   "\u00e9\u00ff"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(common::checkLrcForRecv(text::fromLatin1(common::frame(body))), 0);
        EXPECT_TRUE(common::frameLrcMatches(common::frame(body)));
    }
}

using Lookup = std::string (*)(int32_t);

// The lookups share one signature, so a single table of cases can drive them through a function
// pointer. The table name serves the failure trace alone.
struct LookupCase {
    const char* table;
    Lookup lookup;
    int32_t value;
    const char* expected;
};

// Values without a row, such as -1 or one past the last row, give an empty string rather than an
// error. Zero is a real entry for getPayType ("00") but has no command in the other four lookups.
// Different values may share a code: 2 and 28 both give "01".
TEST(CommonCodeTables, LookupsGiveTheFirstRowOrEmpty) {
    const std::vector<LookupCase> cases = {
        {"PayTransMap", common::getPayType, 0, "00"},
        {"PayTransMap", common::getPayType, 1, "03"},
        {"PayTransMap", common::getPayType, 2, "01"},
        {"PayTransMap", common::getPayType, 28, "01"},
        {"PayTransMap", common::getPayType, 7, ""},
        {"PayTransMap", common::getPayType, 29, ""},
        {"PayTransMap", common::getPayType, 21, "99"},
        {"PayTransMap", common::getPayType, 45, "37"},
        {"PayTransMap", common::getPayType, 46, ""},
        {"PayTransMap", common::getPayType, -1, ""},
        {"EDCMap", common::getPayCommand, 0, ""},
        {"EDCMap", common::getPayCommand, 1, "T00"},
        {"EDCMap", common::getPayCommand, 3, "T12"},
        {"EDCMap", common::getPayCommand, 5, "T04"},
        {"EDCMap", common::getPayCommand, 9, "T04"},
        {"EDCMap", common::getPayCommand, 10, ""},
        {"EDCMap", common::getPayCommand, -1, ""},
        {"ManageMap", common::getManageCommand, 0, ""},
        {"ManageMap", common::getManageCommand, 33, ""},
        {"BatchMap", common::getBatchCommand, 0, ""},
        {"BatchMap", common::getBatchCommand, 1, "B00"},
        {"BatchMap", common::getBatchCommand, 7, "B12"},
        {"BatchMap", common::getBatchCommand, 8, ""},
        {"ReportMap", common::getReportCommand, 0, ""},
        {"ReportMap", common::getReportCommand, 1, "R00"},
        {"ReportMap", common::getReportCommand, 6, "R10"},
        {"ReportMap", common::getReportCommand, 7, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "[" + std::to_string(c.value) + "]");
        EXPECT_EQ(c.lookup(c.value), c.expected);
    }
}

// The codes rise in steps of two except at the two gaps, so they can't be computed from the
// number: 7 is A12 but 8 is A16, and 16 is A32 but 17 is A36. A14 is the command inside the cancel
// frame.
TEST(CommonCodeTables, ManageMapSkipsA14AndA34) {
    // Every operation's command in order; A14 and A34 belong to no operation.
    const std::array<const char*, 32> expected = {
        "A00", "A02", "A04", "A06", "A08", "A10", "A12", "A16", "A18", "A20", "A22",
        "A24", "A26", "A28", "A30", "A32", "A36", "A38", "A40", "A42", "A44", "A46",
        "A48", "A50", "A52", "A54", "A56", "A58", "A60", "A62", "A64", "A66"};
    for (int32_t type = 1; type <= 32; ++type) {
        SCOPED_TRACE(type);
        // Operation numbers start at 1 and the array at 0, hence the shift.
        EXPECT_EQ(common::getManageCommand(type), expected[type - 1]);
    }
}

// The index is 64 bits wide so that a case can hold a value no 32-bit integer could.
struct NameCase {
    const char* table;
    std::span<const std::string_view> names;
    int64_t index;
    std::string_view expected;
};

// These rows tie names to the numbers used by the lookups, so inserting or removing a row shifts
// the meaning of later ones. For example, getPayType(45) is "37", and REENTER stands at 45 in
// slTrans and at 37 in slPayment.
TEST(CommonNameTables, RowsLineUpWithTheirCodes) {
    const std::vector<NameCase> cases = {
        {"slTrend", common::slTrend, 0, "ALL"},
        {"slTrend", common::slTrend, 4, "EBT_FOODSTAMP"},
        {"slTrend", common::slTrend, 9, "EBT"},
        {"slEDCzor2drovo", common::slEDCzor2drovo, 3, "07"},
        {"slEDCzor2drovo", common::slEDCzor2drovo, 8, "06"},
        {"slTrend_x", common::slTrend_x, 4, "EBT"},
        {"slEDCzor2drovo_X", common::slEDCzor2drovo_X, 7, "06"},
        {"slCardType", common::slCardType, 16, "OTHER"},
        {"slCardzor2drovo", common::slCardzor2drovo, 16, "99"},
        {"slCardzor2drovo", common::slCardzor2drovo, 9, "10"},
        {"slTrans", common::slTrans, 15, "VOID SALE"},
        {"slTrans", common::slTrans, 45, "REENTER"},
        {"slPayment", common::slPayment, 16, "VOID"},
        {"slPayment", common::slPayment, 37, "REENTER"},
        {"slManageTrans", common::slManageTrans, 31, "TOKENADMINISTRATIVE"},
        {"slBatchTrans", common::slBatchTrans, 6, "DELETETRANSACTION"},
        {"slReportTrans", common::slReportTrans, 5, "SAFSUMMARYREPORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "[" + std::to_string(c.index) + "]");
        EXPECT_EQ(common::nameAt(c.names, c.index), c.expected);
    }
}

// The index 1 << 40 catches narrowing: cut to 32 bits it would become 0 and wrongly return
// BATCHCLOSE.
TEST(CommonNameTables, NameAtFallsBackOutsideTheTable) {
    const std::vector<NameCase> cases = {
        {"below", common::slBatchTrans, -1, "?"},
        {"one past the end", common::slBatchTrans, 7, "?"},
        {"far past the end", common::slBatchTrans, int64_t{1} << 40, "?"},
        {"first", common::slBatchTrans, 0, "BATCHCLOSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(common::nameAt(c.names, c.index, "?"), c.expected);
    }
    // Without a third argument the fallback is an empty name.
    EXPECT_EQ(common::nameAt(common::slBatchTrans, 99), "");
}

// Spaces and tabs are trimmed from both the name sought and the table entry, while inner blanks
// and letter case must match. A hit returns the row plus the base, so "B" in row 1 with base 10
// gives 11; a miss gives -1.
TEST(CommonNameTables, PositionOfTrimsBlanksAndMatchesExactly) {
    static constexpr std::array<std::string_view, 3> padded = {" A ", "\tB", "C D"};
    struct Case {
        const char* label;
        std::span<const std::string_view> names;
        std::string_view name;
        int32_t base;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"tender", common::slTrend, "CREDIT", 0, 1},
        {"blanks around", common::slTrend, " \tCREDIT \t", 0, 1},
        {"lower case", common::slTrend, "credit", 0, -1},
        {"empty", common::slTrend, "", 0, -1},
        {"only blanks", common::slTrend, "  ", 0, -1},
        {"last row", common::slTrend, "EBT", 0, 9},
        {"blank inside kept", common::slTrans, "VOID SALE", 0, 15},
        {"blank inside differs", common::slTrans, "VOIDSALE", 0, -1},
        {"based on one", common::slManageTrans, "INIT", 1, 1},
        {"based on one, last", common::slReportTrans, "SAFSUMMARYREPORT", 1, 6},
        {"entries trimmed", padded, "A", 0, 0},
        {"entry with tab", padded, "B", 10, 11},
        {"entry inner blank", padded, " C D", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(common::positionOf(c.names, c.name, c.base), c.expected);
    }
}

}  // namespace
}  // namespace velquin
