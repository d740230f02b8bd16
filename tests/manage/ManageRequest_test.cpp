/*
 * Checks the starting values, copying and name lookups of the request class, and the starting
 * values of the response class. Tables of member pointers let one loop visit the listed members
 * and name the one that fails. Size checks tie the tables to the classes, so a new member needs a
 * new row and a changed count. The lookup tests first compare chosen names with fixed numbers,
 * then run through the common tables and compare each name with its position.
 */
#include "velquin/ManageRequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/common.h"
#include "velquin/ManageResponse.h"

namespace velquin {
namespace {

using RequestText = std::string ManageRequest::*;
using RequestOptional = std::optional<std::string> ManageRequest::*;
using ResponseText = std::optional<std::string> ManageResponse::*;

// The pointer is not bound to an object, so the same rows can fill one request and then check its
// copy. The name only labels a failure.
struct TextMember {
    const char* name;
    RequestText member;
};

struct OptionalMember {
    const char* name;
    RequestOptional member;
};

// One macro serves both request tables, because the pointer takes its type from the member's
// declaration. A plain text placed in the optional table, or the reverse, does not compile.
#define TEXT(m) \
    { #m, &ManageRequest::m }

// Every text of a request that starts as the empty text.
const std::vector<TextMember> kEmptyTexts = {
    TEXT(ExtData),
    TEXT(VarName),
    TEXT(VarName1),
    TEXT(VarName2),
    TEXT(VarName3),
    TEXT(VarName4),
    TEXT(VarValue),
    TEXT(VarValue1),
    TEXT(VarValue2),
    TEXT(VarValue3),
    TEXT(VarValue4),
    TEXT(Title),
    TEXT(Timeout),
    TEXT(Button1),
    TEXT(Button2),
    TEXT(Button3),
    TEXT(Button4),
    TEXT(ButtonColor1),
    TEXT(ButtonColor2),
    TEXT(ButtonColor3),
    TEXT(ButtonKey1),
    TEXT(ButtonKey2),
    TEXT(ButtonKey3),
    TEXT(EnableHardKey),
    TEXT(HardKeyList),
    TEXT(Text),
    TEXT(DisplayMessage),
    TEXT(ImageName),
    TEXT(ThankYouTitle),
    TEXT(ThankYouMessage1),
    TEXT(ThankYouMessage2),
    TEXT(ThankYouTimeout),
    TEXT(ImagePath),
    TEXT(FileName),
    TEXT(HRefNum),
    TEXT(SigSavePath),
    TEXT(AccountNumber),
    TEXT(EncryptionType),
    TEXT(PinMinLength),
    TEXT(PinMaxLength),
    TEXT(NullPin),
    TEXT(PinAlgorithm),
    TEXT(KeySlot),
    TEXT(MagneticSwipeEntryFlag),
    TEXT(ManualEntryFlag),
    TEXT(ContactlessEntryFlag),
    TEXT(ScannerEntryFlag),
    TEXT(ExpiryDatePrompt),
    TEXT(EncryptionFlag),
    TEXT(MINAccountLength),
    TEXT(MAXAccountLength),
    TEXT(ContactEMVEntryFlag),
    TEXT(InputType),
    TEXT(MINLength),
    TEXT(MAXLength),
    TEXT(DefaultValue),
    TEXT(Amount),
    TEXT(TipAmt),
    TEXT(CashBackAmt),
    TEXT(SurchargeAmt),
    TEXT(TaxAmt),
    TEXT(CurrencyCode),
    TEXT(CountryCode),
    TEXT(MerchantDecision),
    TEXT(OnlineAuthorizationResult),
    TEXT(ResponseCode),
    TEXT(AuthorizationCode),
    TEXT(IssuerAuthenticationData),
    TEXT(IssuerScript1),
    TEXT(IssuerScript2),
    TEXT(Message1),
    TEXT(Message2),
    TEXT(TLVType),
    TEXT(TagList),
    TEXT(EMVData),
    TEXT(SAFMode),
    TEXT(StartDateTime),
    TEXT(EndDateTime),
    TEXT(DurationInDays),
    TEXT(MaxNumber),
    TEXT(TotalCeilingAmount),
    TEXT(CeilingAmountPerCardType),
    TEXT(HALOPerCardType),
    TEXT(SAFUploadMode),
    TEXT(AutoUploadIntervalTime),
    TEXT(DeleteSAFConfirmation),
    TEXT(LastReceipt),
    TEXT(RefNum),
    TEXT(ECRRefNum),
    TEXT(PrintCopy),
    TEXT(PrintData),
    TEXT(TokenCommand),
    TEXT(Token),
    TEXT(X),
    TEXT(Y),
    TEXT(W),
    TEXT(H),
    TEXT(ButtonColor4),
};

// The six texts that start without a value.
const std::vector<OptionalMember> kUnsetTexts = {
    TEXT(DisplayMessage2), TEXT(ImageDescription), TEXT(TopDown),
    TEXT(TaxLine),         TEXT(TotalLine),        TEXT(ItemData),
};

#undef TEXT

// The four selectors plus the texts listed above are the whole request: a property added
// without a row here fails this check.
static_assert(sizeof(ManageRequest) == 4 * sizeof(int32_t) + 98 * sizeof(std::string) +
                                           6 * sizeof(std::optional<std::string>),
              "ManageRequest has a property the default tables do not list");

TEST(ManageRequestDefaults, SelectorsAndTextsStartAsDocumented) {
    const ManageRequest request;
    // The value -1 is also what the lookups give for an unknown name. A tender starting at 0 would
    // read as ALL, while 0 for Trans is the position of UNKNOWN.
    EXPECT_EQ(request.TransType, -1);
    EXPECT_EQ(request.EDCType, -1);
    EXPECT_EQ(request.Trans, 0);
    EXPECT_EQ(request.Upload, 0);
    // The class size is checked at compile time, but the length of this vector only at run time;
    // the number 98 must be the same in both places.
    ASSERT_EQ(kEmptyTexts.size(), 98u);
    for (const auto& row : kEmptyTexts) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(request.*row.member, "");
    }
    for (const auto& row : kUnsetTexts) {
        SCOPED_TRACE(row.name);
        // The parentheses are needed: without them has_value() would bind to row.member, the
        // pointer, before .* is applied.
        EXPECT_FALSE((request.*row.member).has_value());
    }
}

TEST(ManageRequestDefaults, CopiesCarryEveryValue) {
    ManageRequest request;
    // Each member receives its own name as its value, so a copy that swapped two members would
    // show up; one shared value would hide that.
    for (const auto& row : kEmptyTexts) request.*row.member = row.name;
    for (const auto& row : kUnsetTexts) request.*row.member = row.name;
    request.TransType = 5;
    const ManageRequest copy = request;
    EXPECT_EQ(copy.TransType, 5);
    for (const auto& row : kEmptyTexts) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(copy.*row.member, row.name);
    }
    for (const auto& row : kUnsetTexts) {
        SCOPED_TRACE(row.name);
        // Comparing whole optionals makes a copy without a value a plain mismatch, with no need to
        // read its content first.
        EXPECT_EQ(copy.*row.member, std::optional<std::string>(row.name));
    }
}

struct ResponseMember {
    const char* name;
    ResponseText member;
};

TEST(ManageResponseDefaults, EveryPropertyStartsWithoutValue) {
#define PROP(m) \
    { #m, &ManageResponse::m }
    const std::vector<ResponseMember> properties = {
        PROP(ResultCode),
        PROP(ResultTxt),
        PROP(SN),
        PROP(VarValue),
        PROP(VarValue1),
        PROP(VarValue2),
        PROP(VarValue3),
        PROP(VarValue4),
        PROP(ButtonNum),
        PROP(SigFileName),
        PROP(PinBlock),
        PROP(KSN),
        PROP(EntryMode),
        PROP(Track1Data),
        PROP(Track2Data),
        PROP(Track3Data),
        PROP(PAN),
        PROP(QRCode),
        PROP(ExpiryDate),
        PROP(Text),
        PROP(EMVData),
        PROP(ExtData),
        PROP(AuthorizationResult),
        PROP(SignatureFlag),
        PROP(TagList),
        PROP(ModelName),
        PROP(OSVersion),
        PROP(MacAddress),
        PROP(LinesPerScreen),
        PROP(CharsPerLine),
        PROP(Status),
    };
#undef PROP
    // Holds only while the class consists of 31 optional texts and nothing that adds to its size.
    // A further property stops the build here; once the number is raised, the next check needs its
    // own count and the list changed as well.
    static_assert(sizeof(ManageResponse) == 31 * sizeof(std::optional<std::string>));
    ASSERT_EQ(properties.size(), 31u);
    const ManageResponse response;
    for (const auto& row : properties) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE((response.*row.member).has_value());
    }
}

// The lookups can be called without an object, so plain function pointers hold them and one table
// covers all three.
struct LookupCase {
    const char* label;
    int32_t (*lookup)(const std::string&);
    std::string name;
    int32_t expected;
};

TEST(ManageRequestLookups, GivePositionsOfTrimmedExactNames) {
    // Only the outer blanks and tabs are trimmed: "  REBOOT " gives 13, and " VOID SALE " keeps
    // the blank between its words and gives 15. Case must match, so reboot gives -1. As tenders
    // and transaction types count from 0, a caller has to test for -1 there, not for 0.
    const std::vector<LookupCase> cases = {
        // Operations count from 1.
        {"first operation", ManageRequest::ParseTransType, "INIT", 1},
        {"blanks around", ManageRequest::ParseTransType, "  REBOOT ", 13},
        {"tab trimmed", ManageRequest::ParseTransType, "\tGETSIGNATURE", 5},
        {"lower case", ManageRequest::ParseTransType, "reboot", -1},
        {"last operation", ManageRequest::ParseTransType, "TOKENADMINISTRATIVE", 32},
        {"command code is not a name", ManageRequest::ParseTransType, "A26", -1},
        {"inner blank", ManageRequest::ParseTransType, "SHOW DIALOG", -1},
        {"empty", ManageRequest::ParseTransType, "", -1},
        {"blanks only", ManageRequest::ParseTransType, "   ", -1},
        // Tenders count from 0.
        {"ALL", ManageRequest::ParseEDCType, "ALL", 0},
        {"CHECK", ManageRequest::ParseEDCType, "CHECK", 3},
        {"CASH", ManageRequest::ParseEDCType, "CASH", 7},
        {"payment-only tender", ManageRequest::ParseEDCType, "EBT_FOODSTAMP", -1},
        {"mixed case tender", ManageRequest::ParseEDCType, "Cash", -1},
        // Transaction types count from 0.
        {"UNKNOWN", ManageRequest::ParseTrans, "UNKNOWN", 0},
        {"SALE", ManageRequest::ParseTrans, "SALE", 2},
        {"inner blank kept", ManageRequest::ParseTrans, " VOID SALE ", 15},
        {"last type", ManageRequest::ParseTrans, "REENTER", 45},
        {"operation name is no type", ManageRequest::ParseTrans, "GETVAR", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.lookup(c.name), c.expected);
    }
}

TEST(ManageRequestLookups, EveryTableNameRoundTrips) {
    // Index 0 must give 1 here, while the two loops below expect the index itself. A name listed
    // twice in a table would fail at one of its places, since a lookup gives one number per name.
    for (size_t i = 0; i < common::slManageTrans.size(); ++i) {
        const std::string name(common::slManageTrans[i]);
        SCOPED_TRACE(name);
        EXPECT_EQ(ManageRequest::ParseTransType(name), static_cast<int32_t>(i + 1));
    }
    for (size_t i = 0; i < common::slTrend_x.size(); ++i) {
        const std::string name(common::slTrend_x[i]);
        SCOPED_TRACE(name);
        EXPECT_EQ(ManageRequest::ParseEDCType(name), static_cast<int32_t>(i));
    }
    for (size_t i = 0; i < common::slTrans.size(); ++i) {
        const std::string name(common::slTrans[i]);
        SCOPED_TRACE(name);
        EXPECT_EQ(ManageRequest::ParseTrans(name), static_cast<int32_t>(i));
    }
}

}  // namespace
}  // namespace velquin
