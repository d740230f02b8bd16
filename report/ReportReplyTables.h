/*
 * Describes the report replies as data that is read in two stages. The reply's command number
 * picks a row of zor_report, which sends each field to a slot; report_zor_drovo then says which
 * slot and part each response item is taken from, and its kind selects the conversion. The item
 * number links this to the outside: it indexes slItemNames here and the property array in
 * ReportItems.cpp, so enum, names and rows have to change together. Static assertions stop the
 * build when the counts or the mapping rows no longer fit.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/ReplyEngine.h"

// The constant tables of the report reply unpacking: where each reply field goes, which
// slot and part fills which response item, and the element names of the items. The
// machinery that walks them is core/ReplyEngine.h; the conversions are in unpackReport.cpp.
namespace velquin::reporttables {

// Reply slots. Every field of a reply lands in one of them; slot 0 collects the fields
// beyond a reply's layout and feeds nothing.
namespace slot {
// The values follow from the order, and zor_report holds them as bare numbers, so a slot inserted
// in the middle would silently redirect the fields of every layout. In the R01 row, for instance,
// the 17 in the seventh column means ADDITIONAL.
enum Slot : int32_t {
    // Its value 0 is also the filler of zor_report, so a seventh field of an R11 reply would land
    // here beside the command. A mapping row must therefore not read this slot.
    COMMAND,
    VERSION,
    RESPONSE_CODE,
    RESPONSE_MSG,
    // The column differs by reply: the tender code is the fifth field of R01, the eighth of R03
    // and the sixth of R05.
    EDC_TYPE,      // tender code
    // Part numbers start again at 0 for each tender, so part 0 is CreditSaleCount, DebitSaleCount
    // or CashSaleCount depending on the tender. Counts stand at even parts, each followed by its
    // amount at the next odd part.
    TOTAL_DATA,    // totals per transaction type, "=" between values, "&" between
                   // the tenders of a report for all tenders
    TOTAL_RECORD,  // number of records
    // Placed by the R03 layout alone, as are the original transaction type, the cashier, the
    // commercial group and the check group.
    RECORD_NUMBER,
    // Parts 0 to 5 are host response, message, authorization code, host code, trace number and
    // batch number. The mapping rows list them in another order, so the part number counts and not
    // the position of the row.
    HOSTS,                  // host group
    TRANSACTION_TYPE,       // transaction type code
    ORIG_TRANSACTION_TYPE,  // original transaction type code
    // Part 0 is the approved amount, 1 to 5 are amount due, tip, cash back, merchant fee and tax,
    // and 6 and 7 are the two balances. Only parts 0, 6 and 7 go to items that have a response
    // property.
    AMOUNTS,                // amount group
    // Part 6 holds a card code that is converted to a name; the other parts from 0 to 10 are taken
    // as text, with part 0 replaced from the check group when it is too short.
    ACCOUNTS,               // account group
    // Part 2 is a timestamp. The R03 and R05 layouts have this group and no TIMESTAMP slot, so
    // their Timestamp item can come only from here.
    TRACES,                 // trace group
    CASHIER,                // clerk id, shift id
    COMMERCIAL,             // commercial group
    // Part 2 has no row of its own. It is the second source of BogusAccountNum, which is why the
    // check rows go from part 1 to part 3.
    CHECK,                  // check group
    // No mapping row reads this slot, because its items bring their own keys. Report replies have
    // one more renamed key of their own in kRenamedKeys.
    ADDITIONAL,             // KEY=value items
    LINE_NUMBER,            // number of lines (not used)
    LINE_MSG,               // lines of text
    REPORT,                 // report type
    // Filled by the R07 and R09 layouts, which have no trace group. It is the eighth field of the
    // first and the seventh of the second.
    TIMESTAMP,
    // The parts are credit, debit, EBT, gift, loyalty, cash and check, in this order. With
    // "12=3=0" the CreditCount is 12, the DebitCount 3 and the EBTCount 0.
    TOTAL_COUNT,       // counts per tender, "=" between
    // Uses the same part numbers as TOTAL_COUNT, so a tender added to one list needs the same
    // position in the other.
    TOTAL_AMOUNT,      // amounts per tender, "=" between
    BATCH,             // batch number
    // Parts 0 to 15 are the card brands from Visa to WrightExpress, in the order of the brand
    // items. SAF_TOTAL_AMOUNT numbers them alike, so part 2 is the AMEX count here and the AMEX
    // amount there.
    SAF_TOTAL_COUNT,   // counts per card brand, "=" between
    SAF_TOTAL_AMOUNT,  // amounts per card brand, "=" between
    // Has to stay last: it is the upper bound, 27, that soundRows tests the slots of the mapping
    // rows against.
    SLOT_COUNT
};
}  // namespace slot

// The slots that carry lists of numbers are split at "="; all others at US.
inline constexpr slot::Slot kEqualsSlots[] = {slot::TOTAL_DATA, slot::TOTAL_COUNT,
                                              slot::TOTAL_AMOUNT, slot::SAF_TOTAL_COUNT,
                                              slot::SAF_TOTAL_AMOUNT};

// A reply has at most as many fields as a placement row has columns.
inline constexpr size_t kMaxFields = 17;

// zor_report: the slot of each reply field, by reply command number (R01 = 1 ... R11 = 11).
// The request numbers have rows too; they fill nothing.
inline constexpr int32_t zor_report[12][kMaxFields] = {
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},         // R00
    {0, 1, 2, 3, 4, 5, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},         // R01 local total
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},         // R02
    {0, 1, 2, 3, 6, 7, 8, 4, 9, 10, 11, 12, 13, 14, 15, 16, 17},  // R03 local detail
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},         // R04
    {0, 1, 2, 3, 8, 4, 9, 11, 12, 13, 0, 0, 0, 0, 0, 0, 0},       // R05 local failed
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},         // R06
    {0, 1, 2, 3, 18, 19, 20, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0},      // R07 host
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},         // R08
    {0, 1, 2, 3, 22, 23, 21, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0},      // R09 history
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},         // R10
    {0, 1, 2, 3, 25, 26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},        // R11 SAF summary
};

// Items of a report response (REPORTZORDROVO), numbered as the mapping rows refer to them.
// The odd spellings are the element names callers read from TransTotal and ExtData.
enum REPORTZORDROVO : int32_t {
    // Numbering starts at 0 and rises by one per line. A new item among the first 146 needs its
    // name at the same place in slItemNames, or every later item would be written under its
    // neighbour's name.
    ResultCode,
    ResultTxt,
    EDCType,
    // Within each tender the items follow the parts of TOTAL_DATA without a gap. Credit runs from
    // item 3 at part 0 to item 14 at part 11, so the part is the item number minus the tender's
    // first item.
    CreditSaleCount,
    CreditSaleAmount,
    CreditForcedCount,
    CreditForcedAmount,
    CreditReturnCount,
    CreditReturnAmount,
    CreditAuthCount,
    CreditAuthAmount,
    CreditPostAuthCount,
    CreditPostAuthAmount,
    CreditVoidCount,
    CreditVoidAmount,
    // Debit begins again at part 0. Its rows are told apart from the credit rows by the second
    // pair, group 1 and tender number 2 instead of 0 and 1.
    DebitSaleCount,
    DebitSaleAmount,
    DebitReturnCount,
    DebitReturnAmount,
    // From here group and tender number drift apart: EBT is group 2 but tender number 4, because
    // number 3 belongs to check.
    EBTSaleCount,
    EBTSaleAmount,
    EBTReturnCount,
    EBTReturnAmount,
    EBTWithdrawalCount,
    EBTWithdrawalAmount,
    EBTVoidCount,
    EBTVoidAmount,
    // Gift has the longest list, 22 values at parts 0 to 21, in group 3 with tender number 5.
    GiftSaleCount,
    GiftSaleAmount,
    GiftAuthCount,
    GiftAuthAmount,
    GiftPostAuthCount,
    GiftPostAuthAmount,
    GiftActivateCount,
    GiftActivateAmount,
    GiftIssueCount,
    GiftIssueAmount,
    GiftReloadCount,
    GiftReloadAmount,
    GiftReturnCount,
    GiftReturnAmount,
    GiftForcedCount,
    GiftForcedAmount,
    GiftCashoutCount,
    GiftCashoutAmount,
    GiftDeactivateCount,
    GiftDeactivateAmount,
    GiftAdjustCount,
    GiftAdjustAmount,
    // Loyalty takes parts 0 to 15 of group 4, tender number 6. Its first pair is redeem where the
    // other tenders begin with sale.
    LoyaltyRedeemCount,
    LoyaltyRedeemAmount,
    LoyaltyIssueCount,
    LoyaltyIssueAmount,
    LoyaltyReloadCount,
    LoyaltyReloadAmount,
    LoyaltyReturnCount,
    LoyaltyReturnAmount,
    LoyaltyForcedCount,
    LoyaltyForcedAmount,
    LoyaltyActivateCount,
    LoyaltyActivateAmount,
    LoyaltyDectivateCount,
    LoyaltyDeactivateAmount,
    LoyaltyVoidCount,
    LoyaltyVoidAmount,
    // Cash takes parts 0 to 5 of group 5, tender number 7.
    CashSaleCount,
    CashSaleAmount,
    CashReturnCount,
    CashReturnAmount,
    CashVoidCount,
    CashVoidAmount,
    // Check comes last as a group, 6, although its tender number is 3. Deriving one number from
    // the other would pick the wrong tender here.
    CheckSaleCount,
    CheckSaleAmount,
    CheckAdjustCount,
    CheckAdjustAmount,
    CheckVoidCount,
    CheckVoidAmount,
    // Items 77 to 112, from here to CHECKAmount, each have a response property, unlike the totals
    // per transaction type before them.
    TotalRecord,
    RecordNumber,
    PaymentType,
    OrigPaymentType,
    HostTraceNum,
    // No mapping row fills this item. The property of the same name gets its value through
    // SbatchNum, which is mapped to the same member.
    BatchNum,
    AuthCode,
    HostCode,
    HostResponse,
    Message,
    ApprovedAmount,
    RemainingBalance,
    ExtraBalance,
    BogusAccountNum,
    CardType,
    CvResponse,
    RefNum,
    ECRRefNum,
    Timestamp,
    ClerkID,
    ShiftID,
    ReportType,
    // These 14 items are one count and one amount per tender, read from TOTAL_COUNT and
    // TOTAL_AMOUNT. They are not the same as CreditSaleCount and its like, which split a tender by
    // transaction type.
    CreditCount,
    CreditAmount,
    DebitCount,
    DebitAmount,
    EBTCount,
    EBTAmount,
    GiftCount,
    GiftAmount,
    LoyaltyCount,
    LoyaltyAmount,
    CashCount,
    CashAmount,
    // Differs from the CheckSale items in more than case: CHECKCount is the total of the whole
    // tender, and callers see it as a property of exactly this spelling.
    CHECKCount,
    CHECKAmount,
    // Items 113 to 145, from here to Line, have no response property, so setResponseValue ignores
    // them and their element name is what identifies them. Those with a mapping row carry 1 in its
    // fifth column, as the KIND_TOTAL rows do.
    PLEntryMode,
    PLNameOnCard,
    PLCardPresent,
    // Taken from part 9 of the check group, not from the account group that supplies the three
    // items before it.
    PLZip,
    PLPONumber,
    PLCustCode,
    AmountDue,
    TipAmount,
    CashBackAmout,
    MerchantFee,
    TaxAmount,
    ExpDate,
    EBTFoodStampVoucher,
    VoucherNum,
    NewAccountNo,
    CVVMessage,
    CheckSaleType,
    CheckRoutingNum,
    CheckNum,
    CheckType,
    CheckIDType,
    CheckIDValue,
    Birth,
    PhoneNum,
    TaxExempt,
    TaxExemptID,
    MerchantTaxID,
    DestinationZipCode,
    ProductDescription,
    // TableNum, GuestNum and TicketNum have element names but no mapping row, so walking
    // report_zor_drovo does not fill them.
    TableNum,
    GuestNum,
    TicketNum,
    // Item 145 is the last one with an entry in slItemNames. An item placed after it has no
    // element name unless that array grows too.
    Line,
    // Prefers part 5 of the host group and otherwise takes the BATCH slot. R03 and R05 supply the
    // first, R09 the second, and no layout supplies both.
    SbatchNum,
    // The brand items put the amount before the count, while their mapping rows put the count
    // first. For the brand at part k the amount is item 147 + 2k and the count 148 + 2k, so
    // WrightExpress at part 15 has items 177 and 178.
    VisaAmount,
    VisaCount,
    MasterCardAmount,
    MasterCardCount,
    AMEXAmount,
    AMEXCount,
    DinersAmount,
    DinersCount,
    DiscoverAmount,
    DiscoverCount,
    JCBAmount,
    JCBCount,
    enRouteAmount,
    enRouteCount,
    ExtendedAmount,
    ExtendedCount,
    VisaFleetAmount,
    VisaFleetCount,
    MasterCardFleetAmount,
    MasterCardFleetCount,
    FleetOneAmount,
    FleetOneCount,
    FleetwideAmount,
    FleetwideCount,
    FuelmanAmount,
    FuelmanCount,
    GascardAmount,
    GascardCount,
    VoyagerAmount,
    VoyagerCount,
    WrightExpressAmount,
    WrightExpressCount,
    // Gives the size of the property array in ReportItems.cpp and the upper bound that
    // setResponseValue tests, so it has to remain the last entry.
    ITEM_COUNT
};
// Fails the build when an item is added or removed, as a reminder that slItemNames, the property
// list and the mapping rows depend on these numbers. It can't notice two items that trade places.
static_assert(ITEM_COUNT == 179);

// How a mapping row converts its value.
enum Kind : int32_t {
    // The numbers are fixed by hand and leave out 4 and 5; a mapping row with either of those
    // would be refused by soundRows.
    KIND_PLAIN = 0,
    // Used by BogusAccountNum: an account value "12" gives way to part 2 of the check group, while
    // "1234" is long enough to be kept.
    KIND_FALLBACK = 1,         // the second source when the value is shorter than 4 characters
    KIND_CARD_CODE = 2,        // card code -> card name
    KIND_AS_IS = 3,            // unchanged, like KIND_PLAIN
    // Carried by the Line row and also by the 32 card brand rows, so a change to this kind reaches
    // the brand totals as well.
    KIND_LINES = 6,            // every US-separated part also becomes a "Line" element of ExtData
    // The second pair of such a row is a group and a tender number, not a source to read from:
    // {CreditSaleCount, slot::TOTAL_DATA, 0, KIND_TOTAL, 1, 1, 0, 1} means group 0 and tender 1.
    KIND_TOTAL = 7,            // a total of a local total report (TransTotal and the tender sums)
    // The reverse of KIND_FALLBACK: here the second source wins whenever it has text, and the
    // first one serves only when the second is empty. Timestamp and SbatchNum use it.
    KIND_PREFERRED = 8,        // the second source when it is not empty
    KIND_TENDER_CODE = 9,      // tender code -> tender name
    KIND_TRANS_TYPE_CODE = 10  // transaction type code -> transaction type name
};

// report_zor_drovo: which slot and part fills which item, walked in this order. In KIND_TOTAL rows
// the second slot is the tender's group within a report for all tenders and the second part
// the tender's number; in KIND_FALLBACK and KIND_PREFERRED rows they name the second source.
inline constexpr MappingRow report_zor_drovo[] = {
    {ResultCode, slot::RESPONSE_CODE, -1, KIND_PLAIN, 0, 1},
    {ResultTxt, slot::RESPONSE_MSG, -1, KIND_PLAIN, 0, 1},
    {EDCType, slot::EDC_TYPE, -1, KIND_TENDER_CODE, 0, 1},
    {CreditSaleCount, slot::TOTAL_DATA, 0, KIND_TOTAL, 1, 1, 0, 1},
    {CreditSaleAmount, slot::TOTAL_DATA, 1, KIND_TOTAL, 1, 1, 0, 1},
    {CreditForcedCount, slot::TOTAL_DATA, 2, KIND_TOTAL, 1, 1, 0, 1},
    {CreditForcedAmount, slot::TOTAL_DATA, 3, KIND_TOTAL, 1, 1, 0, 1},
    {CreditReturnCount, slot::TOTAL_DATA, 4, KIND_TOTAL, 1, 1, 0, 1},
    {CreditReturnAmount, slot::TOTAL_DATA, 5, KIND_TOTAL, 1, 1, 0, 1},
    {CreditAuthCount, slot::TOTAL_DATA, 6, KIND_TOTAL, 1, 1, 0, 1},
    {CreditAuthAmount, slot::TOTAL_DATA, 7, KIND_TOTAL, 1, 1, 0, 1},
    {CreditPostAuthCount, slot::TOTAL_DATA, 8, KIND_TOTAL, 1, 1, 0, 1},
    {CreditPostAuthAmount, slot::TOTAL_DATA, 9, KIND_TOTAL, 1, 1, 0, 1},
    {CreditVoidCount, slot::TOTAL_DATA, 10, KIND_TOTAL, 1, 1, 0, 1},
    {CreditVoidAmount, slot::TOTAL_DATA, 11, KIND_TOTAL, 1, 1, 0, 1},
    {DebitSaleCount, slot::TOTAL_DATA, 0, KIND_TOTAL, 1, 1, 1, 2},
    {DebitSaleAmount, slot::TOTAL_DATA, 1, KIND_TOTAL, 1, 1, 1, 2},
    {DebitReturnCount, slot::TOTAL_DATA, 2, KIND_TOTAL, 1, 1, 1, 2},
    {DebitReturnAmount, slot::TOTAL_DATA, 3, KIND_TOTAL, 1, 1, 1, 2},
    {EBTSaleCount, slot::TOTAL_DATA, 0, KIND_TOTAL, 1, 1, 2, 4},
    {EBTSaleAmount, slot::TOTAL_DATA, 1, KIND_TOTAL, 1, 1, 2, 4},
    {EBTReturnCount, slot::TOTAL_DATA, 2, KIND_TOTAL, 1, 1, 2, 4},
    {EBTReturnAmount, slot::TOTAL_DATA, 3, KIND_TOTAL, 1, 1, 2, 4},
    {EBTWithdrawalCount, slot::TOTAL_DATA, 4, KIND_TOTAL, 1, 1, 2, 4},
    {EBTWithdrawalAmount, slot::TOTAL_DATA, 5, KIND_TOTAL, 1, 1, 2, 4},
    {EBTVoidCount, slot::TOTAL_DATA, 6, KIND_TOTAL, 1, 1, 2, 4},
    {EBTVoidAmount, slot::TOTAL_DATA, 7, KIND_TOTAL, 1, 1, 2, 4},
    {GiftSaleCount, slot::TOTAL_DATA, 0, KIND_TOTAL, 1, 1, 3, 5},
    {GiftSaleAmount, slot::TOTAL_DATA, 1, KIND_TOTAL, 1, 1, 3, 5},
    {GiftAuthCount, slot::TOTAL_DATA, 2, KIND_TOTAL, 1, 1, 3, 5},
    {GiftAuthAmount, slot::TOTAL_DATA, 3, KIND_TOTAL, 1, 1, 3, 5},
    {GiftPostAuthCount, slot::TOTAL_DATA, 4, KIND_TOTAL, 1, 1, 3, 5},
    {GiftPostAuthAmount, slot::TOTAL_DATA, 5, KIND_TOTAL, 1, 1, 3, 5},
    {GiftActivateCount, slot::TOTAL_DATA, 6, KIND_TOTAL, 1, 1, 3, 5},
    {GiftActivateAmount, slot::TOTAL_DATA, 7, KIND_TOTAL, 1, 1, 3, 5},
    {GiftIssueCount, slot::TOTAL_DATA, 8, KIND_TOTAL, 1, 1, 3, 5},
    {GiftIssueAmount, slot::TOTAL_DATA, 9, KIND_TOTAL, 1, 1, 3, 5},
    {GiftReloadCount, slot::TOTAL_DATA, 10, KIND_TOTAL, 1, 1, 3, 5},
    {GiftReloadAmount, slot::TOTAL_DATA, 11, KIND_TOTAL, 1, 1, 3, 5},
    {GiftReturnCount, slot::TOTAL_DATA, 12, KIND_TOTAL, 1, 1, 3, 5},
    {GiftReturnAmount, slot::TOTAL_DATA, 13, KIND_TOTAL, 1, 1, 3, 5},
    {GiftForcedCount, slot::TOTAL_DATA, 14, KIND_TOTAL, 1, 1, 3, 5},
    {GiftForcedAmount, slot::TOTAL_DATA, 15, KIND_TOTAL, 1, 1, 3, 5},
    {GiftCashoutCount, slot::TOTAL_DATA, 16, KIND_TOTAL, 1, 1, 3, 5},
    {GiftCashoutAmount, slot::TOTAL_DATA, 17, KIND_TOTAL, 1, 1, 3, 5},
    {GiftDeactivateCount, slot::TOTAL_DATA, 18, KIND_TOTAL, 1, 1, 3, 5},
    {GiftDeactivateAmount, slot::TOTAL_DATA, 19, KIND_TOTAL, 1, 1, 3, 5},
    {GiftAdjustCount, slot::TOTAL_DATA, 20, KIND_TOTAL, 1, 1, 3, 5},
    {GiftAdjustAmount, slot::TOTAL_DATA, 21, KIND_TOTAL, 1, 1, 3, 5},
    {LoyaltyRedeemCount, slot::TOTAL_DATA, 0, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyRedeemAmount, slot::TOTAL_DATA, 1, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyIssueCount, slot::TOTAL_DATA, 2, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyIssueAmount, slot::TOTAL_DATA, 3, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyReloadCount, slot::TOTAL_DATA, 4, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyReloadAmount, slot::TOTAL_DATA, 5, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyReturnCount, slot::TOTAL_DATA, 6, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyReturnAmount, slot::TOTAL_DATA, 7, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyForcedCount, slot::TOTAL_DATA, 8, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyForcedAmount, slot::TOTAL_DATA, 9, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyActivateCount, slot::TOTAL_DATA, 10, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyActivateAmount, slot::TOTAL_DATA, 11, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyDectivateCount, slot::TOTAL_DATA, 12, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyDeactivateAmount, slot::TOTAL_DATA, 13, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyVoidCount, slot::TOTAL_DATA, 14, KIND_TOTAL, 1, 1, 4, 6},
    {LoyaltyVoidAmount, slot::TOTAL_DATA, 15, KIND_TOTAL, 1, 1, 4, 6},
    {CashSaleCount, slot::TOTAL_DATA, 0, KIND_TOTAL, 1, 1, 5, 7},
    {CashSaleAmount, slot::TOTAL_DATA, 1, KIND_TOTAL, 1, 1, 5, 7},
    {CashReturnCount, slot::TOTAL_DATA, 2, KIND_TOTAL, 1, 1, 5, 7},
    {CashReturnAmount, slot::TOTAL_DATA, 3, KIND_TOTAL, 1, 1, 5, 7},
    {CashVoidCount, slot::TOTAL_DATA, 4, KIND_TOTAL, 1, 1, 5, 7},
    {CashVoidAmount, slot::TOTAL_DATA, 5, KIND_TOTAL, 1, 1, 5, 7},
    {CheckSaleCount, slot::TOTAL_DATA, 0, KIND_TOTAL, 1, 1, 6, 3},
    {CheckSaleAmount, slot::TOTAL_DATA, 1, KIND_TOTAL, 1, 1, 6, 3},
    {CheckAdjustCount, slot::TOTAL_DATA, 2, KIND_TOTAL, 1, 1, 6, 3},
    {CheckAdjustAmount, slot::TOTAL_DATA, 3, KIND_TOTAL, 1, 1, 6, 3},
    {CheckVoidCount, slot::TOTAL_DATA, 4, KIND_TOTAL, 1, 1, 6, 3},
    {CheckVoidAmount, slot::TOTAL_DATA, 5, KIND_TOTAL, 1, 1, 6, 3},
    {TotalRecord, slot::TOTAL_RECORD, -1, KIND_PLAIN, 0, 1},
    {RecordNumber, slot::RECORD_NUMBER, -1, KIND_PLAIN, 0, 1},
    {PaymentType, slot::TRANSACTION_TYPE, -1, KIND_TRANS_TYPE_CODE, 0, 1},
    {OrigPaymentType, slot::ORIG_TRANSACTION_TYPE, -1, KIND_TRANS_TYPE_CODE, 0, 1},
    {HostTraceNum, slot::HOSTS, 4, KIND_PLAIN, 0, 1},
    {AuthCode, slot::HOSTS, 2, KIND_PLAIN, 0, 1},
    {HostCode, slot::HOSTS, 3, KIND_PLAIN, 0, 1},
    {HostResponse, slot::HOSTS, 0, KIND_PLAIN, 0, 1},
    {Message, slot::HOSTS, 1, KIND_PLAIN, 0, 1},
    {ApprovedAmount, slot::AMOUNTS, 0, KIND_PLAIN, 0, 1},
    {RemainingBalance, slot::AMOUNTS, 6, KIND_AS_IS, 0, 1},
    {ExtraBalance, slot::AMOUNTS, 7, KIND_AS_IS, 0, 1},
    {BogusAccountNum, slot::ACCOUNTS, 0, KIND_FALLBACK, 0, 1, slot::CHECK, 2},
    {CardType, slot::ACCOUNTS, 6, KIND_CARD_CODE, 0, 1},
    {CvResponse, slot::ACCOUNTS, 8, KIND_PLAIN, 0, 1},
    {RefNum, slot::TRACES, 0, KIND_PLAIN, 0, 1},
    {ECRRefNum, slot::TRACES, 1, KIND_PLAIN, 0, 1},
    {Timestamp, slot::TIMESTAMP, -1, KIND_PREFERRED, 0, 1, slot::TRACES, 2},
    {ClerkID, slot::CASHIER, 0, KIND_PLAIN, 0, 1},
    {ShiftID, slot::CASHIER, 1, KIND_PLAIN, 0, 1},
    {ReportType, slot::REPORT, -1, KIND_PLAIN, 0, 1},
    {CreditCount, slot::TOTAL_COUNT, 0, KIND_PLAIN, 0, 1},
    {CreditAmount, slot::TOTAL_AMOUNT, 0, KIND_PLAIN, 0, 1},
    {DebitCount, slot::TOTAL_COUNT, 1, KIND_PLAIN, 0, 1},
    {DebitAmount, slot::TOTAL_AMOUNT, 1, KIND_PLAIN, 0, 1},
    {EBTCount, slot::TOTAL_COUNT, 2, KIND_PLAIN, 0, 1},
    {EBTAmount, slot::TOTAL_AMOUNT, 2, KIND_PLAIN, 0, 1},
    {GiftCount, slot::TOTAL_COUNT, 3, KIND_PLAIN, 0, 1},
    {GiftAmount, slot::TOTAL_AMOUNT, 3, KIND_PLAIN, 0, 1},
    {LoyaltyCount, slot::TOTAL_COUNT, 4, KIND_PLAIN, 0, 1},
    {LoyaltyAmount, slot::TOTAL_AMOUNT, 4, KIND_PLAIN, 0, 1},
    {CashCount, slot::TOTAL_COUNT, 5, KIND_PLAIN, 0, 1},
    {CashAmount, slot::TOTAL_AMOUNT, 5, KIND_PLAIN, 0, 1},
    {CHECKCount, slot::TOTAL_COUNT, 6, KIND_PLAIN, 0, 1},
    {CHECKAmount, slot::TOTAL_AMOUNT, 6, KIND_PLAIN, 0, 1},
    {PLEntryMode, slot::ACCOUNTS, 1, KIND_PLAIN, 1, 1},
    {PLNameOnCard, slot::ACCOUNTS, 7, KIND_PLAIN, 1, 1},
    {PLCardPresent, slot::ACCOUNTS, 10, KIND_PLAIN, 1, 1},
    {PLZip, slot::CHECK, 9, KIND_PLAIN, 1, 1},
    {PLPONumber, slot::COMMERCIAL, 0, KIND_PLAIN, 1, 1},
    {PLCustCode, slot::COMMERCIAL, 1, KIND_PLAIN, 1, 1},
    {AmountDue, slot::AMOUNTS, 1, KIND_PLAIN, 1, 1},
    {TipAmount, slot::AMOUNTS, 2, KIND_PLAIN, 1, 1},
    {CashBackAmout, slot::AMOUNTS, 3, KIND_PLAIN, 1, 1},
    {MerchantFee, slot::AMOUNTS, 4, KIND_PLAIN, 1, 1},
    {TaxAmount, slot::AMOUNTS, 5, KIND_PLAIN, 1, 1},
    {ExpDate, slot::ACCOUNTS, 2, KIND_PLAIN, 1, 1},
    {EBTFoodStampVoucher, slot::ACCOUNTS, 3, KIND_PLAIN, 1, 1},
    {VoucherNum, slot::ACCOUNTS, 4, KIND_PLAIN, 1, 1},
    {NewAccountNo, slot::ACCOUNTS, 5, KIND_PLAIN, 1, 1},
    {CVVMessage, slot::ACCOUNTS, 9, KIND_PLAIN, 1, 1},
    {CheckSaleType, slot::CHECK, 0, KIND_PLAIN, 1, 1},
    {CheckRoutingNum, slot::CHECK, 1, KIND_PLAIN, 1, 1},
    {CheckNum, slot::CHECK, 3, KIND_PLAIN, 1, 1},
    {CheckType, slot::CHECK, 4, KIND_PLAIN, 1, 1},
    {CheckIDType, slot::CHECK, 5, KIND_PLAIN, 1, 1},
    {CheckIDValue, slot::CHECK, 6, KIND_PLAIN, 1, 1},
    {Birth, slot::CHECK, 7, KIND_PLAIN, 1, 1},
    {PhoneNum, slot::CHECK, 8, KIND_PLAIN, 1, 1},
    {TaxExempt, slot::COMMERCIAL, 2, KIND_PLAIN, 1, 1},
    {TaxExemptID, slot::COMMERCIAL, 3, KIND_PLAIN, 1, 1},
    {MerchantTaxID, slot::COMMERCIAL, 4, KIND_PLAIN, 1, 1},
    {DestinationZipCode, slot::COMMERCIAL, 5, KIND_PLAIN, 1, 1},
    {ProductDescription, slot::COMMERCIAL, 6, KIND_PLAIN, 1, 1},
    {Line, slot::LINE_MSG, -1, KIND_LINES, 1, 1},
    {SbatchNum, slot::BATCH, -1, KIND_PREFERRED, 0, 1, slot::HOSTS, 5},
    {VisaCount, slot::SAF_TOTAL_COUNT, 0, KIND_LINES, 0, 1},
    {VisaAmount, slot::SAF_TOTAL_AMOUNT, 0, KIND_LINES, 0, 1},
    {MasterCardCount, slot::SAF_TOTAL_COUNT, 1, KIND_LINES, 0, 1},
    {MasterCardAmount, slot::SAF_TOTAL_AMOUNT, 1, KIND_LINES, 0, 1},
    {AMEXCount, slot::SAF_TOTAL_COUNT, 2, KIND_LINES, 0, 1},
    {AMEXAmount, slot::SAF_TOTAL_AMOUNT, 2, KIND_LINES, 0, 1},
    {DinersCount, slot::SAF_TOTAL_COUNT, 3, KIND_LINES, 0, 1},
    {DinersAmount, slot::SAF_TOTAL_AMOUNT, 3, KIND_LINES, 0, 1},
    {DiscoverCount, slot::SAF_TOTAL_COUNT, 4, KIND_LINES, 0, 1},
    {DiscoverAmount, slot::SAF_TOTAL_AMOUNT, 4, KIND_LINES, 0, 1},
    {JCBCount, slot::SAF_TOTAL_COUNT, 5, KIND_LINES, 0, 1},
    {JCBAmount, slot::SAF_TOTAL_AMOUNT, 5, KIND_LINES, 0, 1},
    {enRouteCount, slot::SAF_TOTAL_COUNT, 6, KIND_LINES, 0, 1},
    {enRouteAmount, slot::SAF_TOTAL_AMOUNT, 6, KIND_LINES, 0, 1},
    {ExtendedCount, slot::SAF_TOTAL_COUNT, 7, KIND_LINES, 0, 1},
    {ExtendedAmount, slot::SAF_TOTAL_AMOUNT, 7, KIND_LINES, 0, 1},
    {VisaFleetCount, slot::SAF_TOTAL_COUNT, 8, KIND_LINES, 0, 1},
    {VisaFleetAmount, slot::SAF_TOTAL_AMOUNT, 8, KIND_LINES, 0, 1},
    {MasterCardFleetCount, slot::SAF_TOTAL_COUNT, 9, KIND_LINES, 0, 1},
    {MasterCardFleetAmount, slot::SAF_TOTAL_AMOUNT, 9, KIND_LINES, 0, 1},
    {FleetOneCount, slot::SAF_TOTAL_COUNT, 10, KIND_LINES, 0, 1},
    {FleetOneAmount, slot::SAF_TOTAL_AMOUNT, 10, KIND_LINES, 0, 1},
    {FleetwideCount, slot::SAF_TOTAL_COUNT, 11, KIND_LINES, 0, 1},
    {FleetwideAmount, slot::SAF_TOTAL_AMOUNT, 11, KIND_LINES, 0, 1},
    {FuelmanCount, slot::SAF_TOTAL_COUNT, 12, KIND_LINES, 0, 1},
    {FuelmanAmount, slot::SAF_TOTAL_AMOUNT, 12, KIND_LINES, 0, 1},
    {GascardCount, slot::SAF_TOTAL_COUNT, 13, KIND_LINES, 0, 1},
    {GascardAmount, slot::SAF_TOTAL_AMOUNT, 13, KIND_LINES, 0, 1},
    {VoyagerCount, slot::SAF_TOTAL_COUNT, 14, KIND_LINES, 0, 1},
    {VoyagerAmount, slot::SAF_TOTAL_AMOUNT, 14, KIND_LINES, 0, 1},
    {WrightExpressCount, slot::SAF_TOTAL_COUNT, 15, KIND_LINES, 0, 1},
    {WrightExpressAmount, slot::SAF_TOTAL_AMOUNT, 15, KIND_LINES, 0, 1},
};
// The 179 items less the four without a row: BatchNum, TableNum, GuestNum and TicketNum. A row
// lost or doubled in an edit changes the count and stops the build.
static_assert(std::size(report_zor_drovo) == 175);

// The table needs no failure path that it could take: every kind is known, every slot is
// a slot, every second source exists.
constexpr bool soundRows() {
    // Runs in the compiler, through the static_assert below, so checking all the rows costs
    // nothing when a reply is unpacked.
    for (const MappingRow& row : report_zor_drovo) {
        // SLOT_COUNT itself is refused, as it is a count and not a slot; 26, SAF_TOTAL_AMOUNT, is
        // the highest number that passes.
        if (row.slot < 0 || row.slot >= slot::SLOT_COUNT) return false;
        switch (row.kind) {
            // These kinds pass without a look at the second pair. Most leave it out, and in
            // KIND_TOTAL rows it holds tender numbers that would make no sense as a slot.
            case KIND_PLAIN:
            case KIND_AS_IS:
            case KIND_CARD_CODE:
            case KIND_LINES:
            case KIND_TOTAL:
            case KIND_TENDER_CODE:
            case KIND_TRANS_TYPE_CODE:
                break;
            case KIND_FALLBACK:
            case KIND_PREFERRED:
                // A second source must name a part of its slot, so -1 is not accepted here
                // although it is common as the first part. The three rows concerned use CHECK part
                // 2, TRACES part 2 and HOSTS part 5.
                if (row.slot2 < 0 || row.slot2 >= slot::SLOT_COUNT || row.part2 < 0) return false;
                break;
            // A new kind lands here until it is added to one of the cases above, which forces a
            // decision on whether it needs a second source.
            default:
                return false;
        }
    }
    return true;
}
// Turns a false result into a build error. Item numbers and first parts are not among the things
// tested, so an edit to those has to be compared with the enum and the slot's part order by hand.
static_assert(soundRows());

// slItemNames: the element name of each item that can become an element (items 0 to 145):
// the item's own name, except that EBTFoodStampVoucher is written as "EBTType".
inline constexpr std::array<std::string_view, 146> slItemNames = {
    "ResultCode",
    "ResultTxt",
    "EDCType",
    "CreditSaleCount",
    "CreditSaleAmount",
    "CreditForcedCount",
    "CreditForcedAmount",
    "CreditReturnCount",
    "CreditReturnAmount",
    "CreditAuthCount",
    "CreditAuthAmount",
    "CreditPostAuthCount",
    "CreditPostAuthAmount",
    "CreditVoidCount",
    "CreditVoidAmount",
    "DebitSaleCount",
    "DebitSaleAmount",
    "DebitReturnCount",
    "DebitReturnAmount",
    "EBTSaleCount",
    "EBTSaleAmount",
    "EBTReturnCount",
    "EBTReturnAmount",
    "EBTWithdrawalCount",
    "EBTWithdrawalAmount",
    "EBTVoidCount",
    "EBTVoidAmount",
    "GiftSaleCount",
    "GiftSaleAmount",
    "GiftAuthCount",
    "GiftAuthAmount",
    "GiftPostAuthCount",
    "GiftPostAuthAmount",
    "GiftActivateCount",
    "GiftActivateAmount",
    "GiftIssueCount",
    "GiftIssueAmount",
    "GiftReloadCount",
    "GiftReloadAmount",
    "GiftReturnCount",
    "GiftReturnAmount",
    "GiftForcedCount",
    "GiftForcedAmount",
    "GiftCashoutCount",
    "GiftCashoutAmount",
    "GiftDeactivateCount",
    "GiftDeactivateAmount",
    "GiftAdjustCount",
    "GiftAdjustAmount",
    "LoyaltyRedeemCount",
    "LoyaltyRedeemAmount",
    "LoyaltyIssueCount",
    "LoyaltyIssueAmount",
    "LoyaltyReloadCount",
    "LoyaltyReloadAmount",
    "LoyaltyReturnCount",
    "LoyaltyReturnAmount",
    "LoyaltyForcedCount",
    "LoyaltyForcedAmount",
    "LoyaltyActivateCount",
    "LoyaltyActivateAmount",
    "LoyaltyDectivateCount",
    "LoyaltyDeactivateAmount",
    "LoyaltyVoidCount",
    "LoyaltyVoidAmount",
    "CashSaleCount",
    "CashSaleAmount",
    "CashReturnCount",
    "CashReturnAmount",
    "CashVoidCount",
    "CashVoidAmount",
    "CheckSaleCount",
    "CheckSaleAmount",
    "CheckAdjustCount",
    "CheckAdjustAmount",
    "CheckVoidCount",
    "CheckVoidAmount",
    "TotalRecord",
    "RecordNumber",
    "PaymentType",
    "OrigPaymentType",
    "HostTraceNum",
    "BatchNum",
    "AuthCode",
    "HostCode",
    "HostResponse",
    "Message",
    "ApprovedAmount",
    "RemainingBalance",
    "ExtraBalance",
    "BogusAccountNum",
    "CardType",
    "CvResponse",
    "RefNum",
    "ECRRefNum",
    "Timestamp",
    "ClerkID",
    "ShiftID",
    "ReportType",
    "CreditCount",
    "CreditAmount",
    "DebitCount",
    "DebitAmount",
    "EBTCount",
    "EBTAmount",
    "GiftCount",
    "GiftAmount",
    "LoyaltyCount",
    "LoyaltyAmount",
    "CashCount",
    "CashAmount",
    "CHECKCount",
    "CHECKAmount",
    "PLEntryMode",
    "PLNameOnCard",
    "PLCardPresent",
    "PLZip",
    "PLPONumber",
    "PLCustCode",
    "AmountDue",
    "TipAmount",
    "CashBackAmout",
    "MerchantFee",
    "TaxAmount",
    "ExpDate",
    "EBTType",
    "VoucherNum",
    "NewAccountNo",
    "CVVMessage",
    "CheckSaleType",
    "CheckRoutingNum",
    "CheckNum",
    "CheckType",
    "CheckIDType",
    "CheckIDValue",
    "Birth",
    "PhoneNum",
    "TaxExempt",
    "TaxExemptID",
    "MerchantTaxID",
    "DestinationZipCode",
    "ProductDescription",
    "TableNum",
    "GuestNum",
    "TicketNum",
    "Line",
};

// Keys of the additional items that report replies alone rename (besides
// kCommonRenamedKeys).
inline constexpr RenamedKey kRenamedKeys[] = {
    {"HOSTECHODATA", "HostEchoData"},
};

}  // namespace velquin::reporttables
