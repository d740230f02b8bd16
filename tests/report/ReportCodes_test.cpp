/*
 * Pins the lookups the report unpacker relies on: tender codes to names and numbers, payment type
 * numbers to names, and item numbers to element names or response properties. Unknown input gives
 * an empty name, -1 or an untouched response. Payment type codes that can't be read as a number
 * also leave an error record, so that test works with the log file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/ReportReply.h"
#include "report/ReportReplyTables.h"
#include "report/unpackReport.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

using test::unpackErrors;

// The code and the number are separate schemes: "03" is EBT with number 4, while "07" is CHECK
// with number 3. Codes must match exactly, so "1" and "01 " find nothing, and the resulting empty
// name maps to -1.
TEST(ReportTenderCodes, NamesAndNumbers) {
    struct Case {
        std::string code, name;
        int32_t number;
    };
    const std::vector<Case> cases = {
        {"00", "ALL", 0},  {"01", "CREDIT", 1},  {"02", "DEBIT", 2}, {"03", "EBT", 4},
        {"04", "GIFT", 5}, {"05", "LOYALTY", 6}, {"06", "CASH", 7},  {"07", "CHECK", 3},
        {"08", "", -1},    {"1", "", -1},        {"01 ", "", -1},    {"", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code '" + c.code + "'");
        EXPECT_EQ(unpackReport::edczor2drovo(c.code), c.name);
        EXPECT_EQ(unpackReport::getEdcInt(c.name), c.number);
    }
    EXPECT_EQ(unpackReport::getEdcInt("credit"), -1);
    EXPECT_EQ(unpackReport::getEdcInt("EBT_FOODSTAMP"), -1);
}

class ReportTransTypeCodes : public test::InTempDir {};

TEST_F(ReportTransTypeCodes, NamesByNumber) {
    struct Case {
        std::string code, name;
        bool logged;
    };
    // Leading zeros, a plus sign and outer blanks are accepted. A number without a name gives ""
    // silently, but text that isn't a 32-bit number is logged. 4294967297 is 2^32+1, which would
    // wrap to 1 and pass as SALE if it were cut to 32 bits.
    const std::vector<Case> cases = {
        {"0", "UNKNOWN", false},     {"01", "SALE", false},
        {"3", "AUTH", false},        {"16", "VOID", false},
        {"17", "VOID SALE", false},  {"37", "REENTER", false},
        {" +23 ", "INQUIRY", false}, {"99", "REVERSAL", false},
        {"38", "", false},           {"45", "", false},
        {"-1", "", false},           {"X", "", true},
        {"1 2", "", true},           {"", "", true},
        {"4294967297", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code '" + c.code + "'");
        // The records are read from the whole log of the day, so it is removed to count this
        // case's alone.
        std::filesystem::remove(test::todaysLogFile());
        EXPECT_EQ(unpackReport::paymenttypezor2drovo(c.code), c.name);
        auto records = unpackErrors("paymenttypezor2drovo");
        // Stops here on a mismatch, because the next check reads records[0].
        ASSERT_EQ(records.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_TRUE(records[0].starts_with("unpack report,format error ")) << records[0];
        }
    }
}

TEST(ReportItemNames, ElementNamesByItem) {
    using namespace reporttables;
    struct Case {
        int32_t item;
        std::string name;
    };
    // An element name can differ from its item, as EBTFoodStampVoucher gives EBTType. Items
    // without an element, ITEM_COUNT and negative numbers give "".
    const std::vector<Case> cases = {
        {ResultCode, "ResultCode"},
        {CreditSaleCount, "CreditSaleCount"},
        {LoyaltyDectivateCount, "LoyaltyDectivateCount"},
        {CheckVoidAmount, "CheckVoidAmount"},
        {CashBackAmout, "CashBackAmout"},
        {EBTFoodStampVoucher, "EBTType"},
        {TicketNum, "TicketNum"},
        {Line, "Line"},
        {SbatchNum, ""},
        {VisaAmount, ""},
        {ITEM_COUNT, ""},
        {-1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(unpackReport::getItemName(c.item), c.name);
    }
    // Items 3 to 76 are the totals: each element name is its item's name.
    EXPECT_EQ(unpackReport::getItemName(GiftCashoutAmount), "GiftCashoutAmount");
}

TEST(ReportItemProperties, OnlyPropertyItemsAreStored) {
    using namespace reporttables;
    struct Case {
        int32_t item;
        std::string property;  // "" for items without a property
    };
    // Properties and element names are independent: SbatchNum has no element name but fills
    // BatchNum, while CreditSaleCount has an element and no property.
    const std::vector<Case> cases = {
        {ResultCode, "ResultCode"},
        {EDCType, "EDCType"},
        {TotalRecord, "TotalRecord"},
        {ReportType, "ReportType"},
        {CHECKAmount, "CHECKAmount"},
        {SbatchNum, "BatchNum"},
        {VisaAmount, "VisaAmount"},
        {FuelmanCount, "FuelmanCount"},
        {WrightExpressCount, "WrightExpressCount"},
        {CreditSaleCount, ""},
        {PLEntryMode, ""},
        {Line, ""},
        {ITEM_COUNT, ""},
        {-5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ReportResponse r;
        unpackReport::setResponseValue(c.item, "v", r);
        // Goes through all listed properties, so a value stored in the wrong one is caught too.
        // For items without a property, "" matches no name and everything must stay unset.
        for (const auto& [name, member] : test::reportProperties()) {
            SCOPED_TRACE(name);
            EXPECT_EQ(r.*member,
                      name == c.property ? std::optional<std::string>("v") : std::nullopt);
        }
    }
}

}  // namespace
}  // namespace velquin
