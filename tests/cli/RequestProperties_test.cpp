// Setting request properties by name, and building requests from the shortcut options
// and their name lookups.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli/Request.h"
#include "support/TempDir.h"
#include "velquin/Properties.h"

namespace velquin::cli {
namespace {

// The property `name` of `request` as text: the number, the text, or "<none>".
template <class Request>
std::string readBack(const Request& request, std::string_view name) {
    // A linear search by exact name, so a name in other case falls through to the text at the end.
    for (const RequestProperty<Request>& property : requestProperties<Request>()) {
        if (property.name != name) continue;
        // The member is a variant of pointers to members. std::visit needs one return type for all
        // alternatives, so the lambda names std::string explicitly.
        return std::visit(
            [&](auto member) -> std::string {
                const auto& value = request.*member;
                using Value = std::decay_t<decltype(value)>;
                // With if constexpr only the branch that fits the member's type is compiled, which
                // lets one lambda handle numbers, texts and optional texts. Whatever is neither
                // int32_t nor std::string reaches the last branch and must work like an optional
                // text.
                if constexpr (std::is_same_v<Value, int32_t>) {
                    return std::to_string(value);
                } else if constexpr (std::is_same_v<Value, std::string>) {
                    return value;
                } else {
                    return value ? *value : "<none>";
                }
            },
            property.member);
    }
    // Returned as text instead of failing the test, so that rows with an unknown name can expect
    // it like any other value.
    return "<no such property>";
}

// Checks one property table for its size, for repeated names and for two names that lead to the
// same member, the typical slip when a line is copied. Table is deduced, so request and response
// tables both fit.
template <class Table>
void expectUniqueNamesAndMembers(const Table& table, size_t expectedSize) {
    // The expected size is written by hand in the caller: whoever adds or removes a property has
    // to change that number too.
    EXPECT_EQ(table.size(), expectedSize);
    std::set<std::string_view> names;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(std::string(table[i].name));
        EXPECT_TRUE(names.insert(table[i].name).second) << "name twice";
        // Pointers to members can be compared for equality but have no order, so a set is no help
        // and each entry is compared with those before it. Variants holding different member types
        // compare unequal.
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(table[i].member == table[j].member);
    }
}

// Every request property named as money is an amount property, and every amount property
// exists: a new amount member cannot escape the bindings' and the tool's check. The one
// exception holds an amount per card type, a list.
template <class Request>
void collectAmountNames(std::set<std::string_view>& named, std::set<std::string_view>& amounts) {
    for (const RequestProperty<Request>& property : requestProperties<Request>()) {
        const std::string_view name = property.name;
        // The search is for a part of the name and respects case. "Amt" is not contained in
        // "Amount", hence the two searches.
        const bool looksLikeMoney = name.find("Amt") != std::string_view::npos ||
                                    name.find("Amount") != std::string_view::npos;
        if (looksLikeMoney && name != "CeilingAmountPerCardType") named.insert(name);
        // Asked for every property, whether or not its name looks like money. An amount property
        // with an unusual name thus ends up in amounts but not in named, and the comparison in the
        // test fails.
        if (isAmountProperty(name)) {
            amounts.insert(name);
            // An amount must be a plain text member; a number or an optional text fails here.
            EXPECT_TRUE(std::holds_alternative<std::string Request::*>(property.member)) << name;
        }
    }
}

TEST(CliPropertyTables, AmountPropertiesAreEveryPropertyNamedAsMoney) {
    // Both sets collect over all four request classes, so a name that several classes share counts
    // once.
    std::set<std::string_view> named, amounts;
    collectAmountNames<PaymentRequest>(named, amounts);
    collectAmountNames<ManageRequest>(named, amounts);
    collectAmountNames<BatchRequest>(named, amounts);
    collectAmountNames<ReportRequest>(named, amounts);
    // Equality checks both directions: no money name without the amount check, and no amount
    // property without a money name.
    EXPECT_EQ(amounts, named);
    // Guards against both sets shrinking together, since two empty sets would also be equal.
    EXPECT_EQ(amounts.size(), 10u);
    // The exception is left out of named by hand, so it needs its own check that it is not treated
    // as an amount.
    EXPECT_FALSE(isAmountProperty("CeilingAmountPerCardType"));
    EXPECT_FALSE(isAmountProperty("amount"));  // names are case-sensitive, as everywhere
}

TEST(CliPropertyTables, NameEveryMemberOnce) {
    // The sizes are the member counts of the public classes.
    expectUniqueNamesAndMembers(requestProperties<PaymentRequest>(), 35);
    expectUniqueNamesAndMembers(requestProperties<ManageRequest>(), 108);
    expectUniqueNamesAndMembers(requestProperties<BatchRequest>(), 11);
    expectUniqueNamesAndMembers(requestProperties<ReportRequest>(), 10);
    expectUniqueNamesAndMembers(responseProperties<PaymentResponse>(), 19);
    expectUniqueNamesAndMembers(responseProperties<ManageResponse>(), 31);
    expectUniqueNamesAndMembers(responseProperties<BatchResponse>(), 51);
    expectUniqueNamesAndMembers(responseProperties<ReportResponse>(), 73);
}

// What a refused name is told to pick from: the names of the property's own lookup.
const std::string kTenderNames =
    " (names: ALL, CREDIT, DEBIT, CHECK, EBT_FOODSTAMP, EBT_CASHBENEFIT, GIFT, LOYALTY, CASH, EBT)";
// Names containing a blank appear in quotes, as they must be typed in a shell. The names stand in
// the order of their numbers, counted from 0: SALE is 2, VOID 4, "VOID SALE" 15 and REENTER 45.
// The report's PaymentType is refused with this same list.
const std::string kTransNames =
    " (names: UNKNOWN, AUTH, SALE, RETURN, VOID, POSTAUTH, FORCEAUTH, CAPTURE, REPEATSALE, "
    "CAPTUREALL, ADJUST, INQUIRY, ACTIVATE, DEACTIVATE, RELOAD, \"VOID SALE\", \"VOID RETURN\", "
    "\"VOID AUTH\", \"VOID POSTAUTH\", \"VOID FORCEAUTH\", \"VOID WITHDRAWAL\", REVERSAL, "
    "WITHDRAWAL, ISSUE, CASHOUT, REPLACE, MERGE, REPORTLOST, REDEEM, STATUS_CHECK, SETUP, INIT, "
    "VERIFY, REACTIVATE, \"FORCE ISSUE\", \"FORCE ADD\", UNLOAD, RENEW, TOKENIZE, "
    "GETCONVERTDETAIL, CONVERT, INCREMENTALAUTH, BALANCEWITHLOCK, REDEMPTIONWITHUNLOCK, REWARDS, "
    "REENTER)";

struct SetCase {
    const char* label;
    std::string name;
    std::string value;
    std::string error;     // "" when accepted
    // Checked for refused values too, where it shows that the property kept its initial value.
    std::string readBack;  // the property afterwards
};

// Sets one property by name in each row, then compares the returned error text and the value read
// back.
template <class Request>
void runSetTable(const std::vector<SetCase>& table) {
    for (const SetCase& row : table) {
        SCOPED_TRACE(row.label);
        // A new request for each row: a refused value must leave the initial one, such as -1 for
        // TenderType or 0 for Upload, and not that of an earlier row.
        Request request;
        EXPECT_EQ(setProperty(request, row.name, row.value), row.error);
        EXPECT_EQ(readBack(request, row.name), row.readBack);
    }
}

// Numbers are strict: 2147483647 fits an int32_t, one more is refused, and so are blanks, a lone
// sign and trailing letters. Texts are stored as given, blanks included. In the row that sets
// TransType to -1 the value equals the initial one, so only the empty error tells acceptance from
// refusal.
TEST(CliSetProperty, PaymentNumbersAndTexts) {
    runSetTable<PaymentRequest>({
        {"number", "TenderType", "1", "", "1"},
        {"negative number", "TransType", "-1", "", "-1"},
        {"plus sign", "TransType", "+2", "", "2"},
        {"largest int32", "TenderType", "2147483647", "", "2147483647"},
        {"overflow refused", "TenderType", "2147483648",
         "TenderType takes a number or a known name, not \"2147483648\"" + kTenderNames, "-1"},
        {"name of the lookup", "TenderType", "CREDIT", "", "1"},
        {"transaction type by name", "TransType", "SALE", "", "2"},
        {"unknown name refused", "TenderType", "credit",
         "TenderType takes a number or a known name, not \"credit\"" + kTenderNames, "-1"},
        {"trailing junk refused", "TransType", "2x",
         "TransType takes a number or a known name, not \"2x\"" + kTransNames, "-1"},
        {"blank refused", "TransType", " 2",
         "TransType takes a number or a known name, not \" 2\"" + kTransNames, "-1"},
        {"empty refused", "TransType", "",
         "TransType takes a number or a known name, not \"\"" + kTransNames, "-1"},
        {"sign alone refused", "TransType", "+",
         "TransType takes a number or a known name, not \"+\"" + kTransNames, "-1"},
        {"two signs refused", "TransType", "+-2",
         "TransType takes a number or a known name, not \"+-2\"" + kTransNames, "-1"},
        {"text as written", "Amount", " 1.00 ", "", " 1.00 "},
        {"empty text", "ClerkID", "", "", ""},
        {"last member", "OrigECRRefNum", "77", "", "77"},
        {"names are case-sensitive", "amount", "1", "no property \"amount\"", "<no such property>"},
        {"unknown name", "Foo", "1", "no property \"Foo\"", "<no such property>"},
    });
}

// Upload has no lookup, so its error asks for a whole number and lists no names. Trans has one and
// takes both AUTH, stored as 1, and plain numbers.
TEST(CliSetProperty, ManageOptionalTexts) {
    runSetTable<ManageRequest>({
        {"optional text gets a value", "DisplayMessage2", "Hello", "", "Hello"},
        {"optional text set to empty", "ItemData", "", "", ""},
        {"number", "Upload", "1", "", "1"},
        {"a number without names refuses a name", "Upload", "YES",
         "Upload takes a whole number, not \"YES\"", "0"},
        {"Trans by name", "Trans", "AUTH", "", "1"},
        {"Trans", "Trans", "2", "", "2"},
        {"plain text", "VarName", "sn", "", "sn"},
        {"last member", "ButtonColor4", "red", "", "red"},
    });
    // A request nobody has touched shows that an unset optional differs from the ItemData row
    // above, which was set to empty text and reads "".
    ManageRequest untouched;
    EXPECT_EQ(readBack(untouched, "TopDown"), "<none>");
}

TEST(CliSetProperty, BatchAndReport) {
    runSetTable<BatchRequest>({
        {"optional RecordNum", "RecordNum", "5", "", "5"},
        {"CardType", "CardType", "17", "", "17"},
        {"Timestamp", "Timestamp", "20250101120000", "", "20250101120000"},
    });
    // Properties are looked up per request class, so RecordNum can be an optional text in one and
    // a plain text in another. SALES is refused although SALE is a name: a near match does not
    // count.
    runSetTable<ReportRequest>({
        {"RecordNum is plain text here", "RecordNum", "5", "", "5"},
        {"SAFIndicator", "SAFIndicator", "1", "", "1"},
        {"PaymentType by name", "PaymentType", "VOID", "", "4"},
        {"unknown PaymentType name refused", "PaymentType", "SALES",
         "PaymentType takes a number or a known name, not \"SALES\"" + kTransNames, "-1"},
    });
}

struct BuildCase {
    const char* label;
    // Each assignment holds the option as typed, the property it sets and the value. The option
    // appears in error texts, so a message names what the user wrote.
    std::vector<Assignment> assignments;
    std::string error;
    // May be left empty when only the error matters. When filled in, it is checked after a failed
    // build as well.
    std::vector<std::pair<std::string, std::string>> expected;  // property, read back
};

// The command is passed beside the request type because the error for an unknown name points to
// that command's help; the caller has to keep the two in step.
template <class Request>
void runBuildTable(Command command, const std::vector<BuildCase>& table) {
    for (const BuildCase& row : table) {
        SCOPED_TRACE(row.label);
        // Built anew for each row, so a value found afterwards comes from this row's assignments
        // or is the initial one.
        Request request;
        EXPECT_EQ(buildRequest(command, row.assignments, request), row.error);
        for (const auto& [name, value] : row.expected) {
            EXPECT_EQ(readBack(request, name), value) << name;
        }
    }
}

// Unlike setProperty, which refuses " 2", the shortcut options trim blanks: " EBT " is found and
// gives 9. Assignments apply in order, so CREDIT first stores 1 and the --set after it leaves 2.
// An unknown name is answered with a pointer to the help instead of the full list.
TEST(CliBuildRequest, LooksNamesUpThroughTheRequestsParseFunctions) {
    runBuildTable<PaymentRequest>(
        Command::Payment,
        {
            {"credit sale",
             {{"--tender", "TenderType", "CREDIT"},
              {"--trans", "TransType", "SALE"},
              {"--amount", "Amount", "100"}},
             "",
             {{"TenderType", "1"}, {"TransType", "2"}, {"Amount", "100"}}},
            {"blanks around a name are trimmed",
             {{"--tender", "TenderType", " EBT "}, {"--trans", "TransType", "VOID SALE"}},
             "",
             {{"TenderType", "9"}, {"TransType", "15"}}},
            {"a later assignment wins",
             {{"--tender", "TenderType", "CREDIT"}, {"--set", "TenderType", "2"}},
             "",
             {{"TenderType", "2"}}},
            {"lookups are case-sensitive",
             {{"--tender", "TenderType", "credit"}},
             "--tender: unknown name \"credit\" (velquin-cli payment --help lists the names)",
             {{"TenderType", "-1"}}},
            {"empty name",
             {{"--trans", "TransType", ""}},
             "--trans: unknown name \"\" (velquin-cli payment --help lists the names)",
             {}},
            {"--set names its problem",
             {{"--set", "Amout", "1"}},
             "--set: no property \"Amout\"",
             {}},
            {"ExtData as written",
             {{"--ext", "ExtData", "<Account>4111</Account>"}},
             "",
             {{"ExtData", "<Account>4111</Account>"}}},
        });
    // EDCType has a lookup of its own: CASH is 7 here, though it is the name at position 8 of the
    // tender list, and EBT_FOODSTAMP, a valid tender, is refused. The option --paytype sets Trans
    // in this class but PaymentType in batch and report requests.
    runBuildTable<ManageRequest>(Command::Manage,
                                 {
                                     {"operation, tender, payment type",
                                      {{"--trans", "TransType", "REBOOT"},
                                       {"--edc", "EDCType", "CASH"},
                                       {"--paytype", "Trans", "SALE"}},
                                      "",
                                      {{"TransType", "13"}, {"EDCType", "7"}, {"Trans", "2"}}},
                                     {"short tender list",
                                      {{"--edc", "EDCType", "EBT_FOODSTAMP"}},
                                      "--edc: unknown name \"EBT_FOODSTAMP\" (velquin-cli "
                                      "manage --help lists the names)",
                                      {}},
                                 });
    // EBT is 4 as EDCType but 9 as the payment's TenderType, so a number must never be carried
    // from one lookup to the other.
    runBuildTable<BatchRequest>(
        Command::Batch,
        {
            {"every lookup",
             {{"--trans", "TransType", "SAFUPLOAD"},
              {"--edc", "EDCType", "EBT"},
              {"--card", "CardType", "OTHER"},
              {"--paytype", "PaymentType", "REENTER"}},
             "",
             {{"TransType", "5"}, {"EDCType", "4"}, {"CardType", "17"}, {"PaymentType", "45"}}},
        });
    // ALL gives 0, which shows that 0 is a regular result of the lookup and not the sign of an
    // unknown name.
    runBuildTable<ReportRequest>(
        Command::Report,
        {
            {"every lookup",
             {{"--trans", "TransType", "HOSTREPORT"},
              {"--edc", "EDCType", "ALL"},
              {"--card", "CardType", "VISA"},
              {"--paytype", "PaymentType", "VOID"}},
             "",
             {{"TransType", "4"}, {"EDCType", "0"}, {"CardType", "1"}, {"PaymentType", "4"}}},
        });
}

// The tests use relative file names, which need a working directory of their own.
class CliBuildFromFile : public test::InTempDir {};

TEST_F(CliBuildFromFile, ExtFileSetsExtDataToTheFilesContent) {
    // The line break in the middle shows that reading does not stop at the first line.
    const std::string fragment = "<Account>4111111111111111</Account>\n<CVV>123</CVV>";
    test::writeFile("ext.xml", fragment);
    // On some systems a folder can be opened like a file and fails only when it is read, so the
    // missing file does not cover this case.
    std::filesystem::create_directory("folder");
    // A file that cannot be read gives an error that names the option and the path, and leaves
    // ExtData empty.
    runBuildTable<PaymentRequest>(Command::Payment, {
                                                        {"whole content, line end kept",
                                                         {{"--ext-file", "ExtData", "ext.xml"}},
                                                         "",
                                                         {{"ExtData", fragment}}},
                                                        {"missing file",
                                                         {{"--ext-file", "ExtData", "none.xml"}},
                                                         "--ext-file: cannot read \"none.xml\"",
                                                         {{"ExtData", ""}}},
                                                        {"a folder is no file",
                                                         {{"--ext-file", "ExtData", "folder"}},
                                                         "--ext-file: cannot read \"folder\"",
                                                         {{"ExtData", ""}}},
                                                    });
    runBuildTable<ReportRequest>(Command::Report, {{"other families too",
                                                    {{"--ext-file", "ExtData", "ext.xml"}},
                                                    "",
                                                    {{"ExtData", fragment}}}});
}

}  // namespace
}  // namespace velquin::cli

namespace velquin::cli {
namespace {

// A separate fixture only gives these tests their own suite name in the output.
class ValueFiles : public test::InTempDir {};

// An endless source aborted the tool with std::bad_alloc: a value file is read up to a
// bound that no request frame reaches.
TEST_F(ValueFiles, AreReadWholeUpToTheBound) {
    test::writeFile("ext.txt", "TABLENUM=4");
    // 204800 bytes must still come back whole, so the bound may not be lowered below that. Its
    // exact value is not fixed here.
    test::writeFile("large.txt", std::string(200 * 1024, 'x'));
    EXPECT_EQ(readValueFile("ext.txt"), std::optional<std::string>("TABLENUM=4"));
    // With value_or a failed read shows up as size 0 in the comparison, instead of an access to an
    // empty optional.
    EXPECT_EQ(readValueFile("large.txt").value_or("").size(), 200u * 1024);
    EXPECT_EQ(readValueFile("missing.txt"), std::nullopt);
    EXPECT_EQ(readValueFile("."), std::nullopt);
    // This source never ends, so the call returns only because of the bound. Input beyond it
    // yields nothing rather than a shortened value, which could otherwise be sent as if it were
    // complete.
    EXPECT_EQ(readValueFile("/dev/zero"), std::nullopt);
}

}  // namespace
}  // namespace velquin::cli
