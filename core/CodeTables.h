#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The protocol's name and code tables as constant rows. A table that pairs names with codes
// is written once here; common's name arrays and the code maps are column views of it, so a
// name and its code can never drift apart.
namespace velquin::tables {

// A row of PayTransMap: payment transaction type -> two-character transaction code.
struct PAYTRANS {
    int32_t code;
    std::string_view text;
};

// A row of EDCMap, ManageMap, BatchMap, ReportMap: selector -> command code.
struct EDC {
    int32_t code;
    std::string_view text;
};

struct TenderRow {
    std::string_view name;     // slTrend
    std::string_view edcCode;  // slEDCzor2drovo, the tender code sent in payment bodies
    std::string_view command;  // EDCMap ("" = the tender has no command)
};

struct NamedCode {
    std::string_view name;
    std::string_view code;
};

// Tenders of a payment request; TenderType is the position.
inline constexpr std::array<TenderRow, 10> kTenders{{
    {"ALL", "00", ""},
    {"CREDIT", "01", "T00"},
    {"DEBIT", "02", "T02"},
    {"CHECK", "07", "T12"},
    {"EBT_FOODSTAMP", "03", "T04"},
    {"EBT_CASHBENEFIT", "03", "T04"},
    {"GIFT", "04", "T06"},
    {"LOYALTY", "05", "T08"},
    {"CASH", "06", "T10"},
    {"EBT", "03", "T04"},
}};

// Short tender list (EDCType of management, batch and report requests).
inline constexpr std::array<NamedCode, 8> kShortTenders{{
    {"ALL", "00"},
    {"CREDIT", "01"},
    {"DEBIT", "02"},
    {"CHECK", "07"},
    {"EBT", "03"},
    {"GIFT", "04"},
    {"LOYALTY", "05"},
    {"CASH", "06"},
}};

// Card brands; a CardType property is the position plus 1.
inline constexpr std::array<NamedCode, 17> kCardBrands{{
    {"VISA", "01"},
    {"MASTERCARD", "02"},
    {"AMEX", "03"},
    {"DISCOVER", "04"},
    {"DINERCLUB", "05"},
    {"ENROUTE", "06"},
    {"JCB", "07"},
    {"REVOLUTIONCARD", "08"},
    {"VISAFLEET", "09"},
    {"MASTERCARDFLEET", "10"},
    {"FLEETONE", "11"},
    {"FLEETWIDE", "12"},
    {"FUELMAN", "13"},
    {"GASCARD", "14"},
    {"VOYAGER", "15"},
    {"WRIGHTEXPRESS", "16"},
    {"OTHER", "99"},
}};

// Payment transaction types (position = TransType) with their PayTransMap code.
inline constexpr std::array<NamedCode, 46> kTransTypes{{
    {"UNKNOWN", "00"},
    {"AUTH", "03"},
    {"SALE", "01"},
    {"RETURN", "02"},
    {"VOID", "16"},
    {"POSTAUTH", "04"},
    {"FORCEAUTH", "05"},
    {"CAPTURE", ""},
    {"REPEATSALE", ""},
    {"CAPTUREALL", ""},
    {"ADJUST", "06"},
    {"INQUIRY", "23"},
    {"ACTIVATE", "08"},
    {"DEACTIVATE", "12"},
    {"RELOAD", "10"},
    {"VOID SALE", "17"},
    {"VOID RETURN", "18"},
    {"VOID AUTH", "19"},
    {"VOID POSTAUTH", "20"},
    {"VOID FORCEAUTH", "21"},
    {"VOID WITHDRAWAL", "22"},
    {"REVERSAL", "99"},
    {"WITHDRAWAL", "07"},
    {"ISSUE", "09"},
    {"CASHOUT", "11"},
    {"REPLACE", "13"},
    {"MERGE", "14"},
    {"REPORTLOST", "15"},
    {"REDEEM", "01"},
    {"STATUS_CHECK", ""},
    {"SETUP", ""},
    {"INIT", ""},
    {"VERIFY", "24"},
    {"REACTIVATE", "25"},
    {"FORCE ISSUE", "26"},
    {"FORCE ADD", "27"},
    {"UNLOAD", "28"},
    {"RENEW", "29"},
    {"TOKENIZE", "32"},
    {"GETCONVERTDETAIL", "30"},
    {"CONVERT", "31"},
    {"INCREMENTALAUTH", "33"},
    {"BALANCEWITHLOCK", "34"},
    {"REDEMPTIONWITHUNLOCK", "35"},
    {"REWARDS", "36"},
    {"REENTER", "37"},
}};

// Payment names of the report replies, by position.
inline constexpr std::array<std::string_view, 38> kPaymentNames{
    "UNKNOWN",
    "SALE",
    "RETURN",
    "AUTH",
    "POSTAUTH",
    "FORCEAUTH",
    "ADJUST",
    "WITHDRAWAL",
    "ACTIVATE",
    "ISSUE",
    "RELOAD",
    "CASHOUT",
    "DEACTIVATE",
    "REPLACE",
    "MERGE",
    "REPORTLOST",
    "VOID",
    "VOID SALE",
    "VOID RETURN",
    "VOID AUTH",
    "VOID POSTAUTH",
    "VOID FORCEAUTH",
    "VOID WITHDRAWAL",
    "INQUIRY",
    "VERIFY",
    "REACTIVATE",
    "FORCE ISSUE",
    "FORCE ADD",
    "UNLOAD",
    "RENEW",
    "TOKENIZE",
    "GETCONVERTDETAIL",
    "CONVERT",
    "INCREMENTALAUTH",
    "BALANCEWITHLOCK",
    "REDEMPTIONWITHUNLOCK",
    "REWARDS",
    "REENTER",
};

// Management operations; TransType = position + 1.
inline constexpr std::array<NamedCode, 32> kManageOps{{
    {"INIT", "A00"},
    {"GETVAR", "A02"},
    {"SETVAR", "A04"},
    {"SHOWDIALOG", "A06"},
    {"GETSIGNATURE", "A08"},
    {"SHOWMESSAGE", "A10"},
    {"CLEARMESSAGE", "A12"},
    {"RESET", "A16"},
    {"UPDATEIMAGE", "A18"},
    {"DOSIGNATURE", "A20"},
    {"DELETEIMAGE", "A22"},
    {"SHOWTHANKYOU", "A24"},
    {"REBOOT", "A26"},
    {"GETPINBLOCK", "A28"},
    {"INPUTACCOUNT", "A30"},
    {"RESETMSR", "A32"},
    {"INPUTTEXT", "A36"},
    {"CHECKFILE", "A38"},
    {"AUTHORIZECARD", "A40"},
    {"COMPLETEONLINEEMV", "A42"},
    {"REMOVECARD", "A44"},
    {"GETEMVTLVDATA", "A46"},
    {"SETEMVTLVDATA", "A48"},
    {"INPUTACCOUNTWITHEMV", "A50"},
    {"COMPLETECONTACTLESSEMV", "A52"},
    {"SETSAFPARAMETERS", "A54"},
    {"SHOWTEXTBOX", "A56"},
    {"REPRINT", "A58"},
    {"PRINTER", "A60"},
    {"SHOWITEM", "A62"},
    {"CARDINSERTDETECTION", "A64"},
    {"TOKENADMINISTRATIVE", "A66"},
}};

// Batch operations; TransType = position + 1.
inline constexpr std::array<NamedCode, 7> kBatchOps{{
    {"BATCHCLOSE", "B00"},
    {"FORCEBATCHCLOSE", "B02"},
    {"BATCHCLEAR", "B04"},
    {"PURGEBATCH", "B06"},
    {"SAFUPLOAD", "B08"},
    {"DELETESAFFILE", "B10"},
    {"DELETETRANSACTION", "B12"},
}};

// Reports; TransType = position + 1.
inline constexpr std::array<NamedCode, 6> kReports{{
    {"LOCALTOTALREPORT", "R00"},
    {"LOCALDETAILREPORT", "R02"},
    {"LOCALFAILEDREPORT", "R04"},
    {"HOSTREPORT", "R06"},
    {"HISTORYREPORT", "R08"},
    {"SAFSUMMARYREPORT", "R10"},
}};

// One field of every row, in row order.
template <class Row, size_t N>
constexpr std::array<std::string_view, N> column(const std::array<Row, N>& rows,
                                                 std::string_view Row::*field) {
    std::array<std::string_view, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = rows[i].*field;
    return out;
}

// Code-table rows keyed by position + base, carrying one field of every row.
template <class Out, class Row, size_t N>
constexpr std::array<Out, N> keyed(const std::array<Row, N>& rows, std::string_view Row::*field,
                                   int32_t base) {
    std::array<Out, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = Out{static_cast<int32_t>(i) + base, rows[i].*field};
    return out;
}

inline constexpr auto PayTransMap = keyed<PAYTRANS>(kTransTypes, &NamedCode::code, 0);
inline constexpr auto EDCMap = keyed<EDC>(kTenders, &TenderRow::command, 0);
inline constexpr auto ManageMap = keyed<EDC>(kManageOps, &NamedCode::code, 1);
inline constexpr auto BatchMap = keyed<EDC>(kBatchOps, &NamedCode::code, 1);
inline constexpr auto ReportMap = keyed<EDC>(kReports, &NamedCode::code, 1);

// Text of the first row whose code equals value; "" when none does.
template <class Row, size_t N>
constexpr std::string_view lookup(const std::array<Row, N>& map, int32_t value) {
    for (const Row& row : map) {
        if (row.code == value) return row.text;
    }
    return {};
}

static_assert(lookup(EDCMap, 1) == "T00" && lookup(ManageMap, 1) == "A00");
static_assert(lookup(PayTransMap, 2) == "01" && lookup(ReportMap, 6) == "R10");

}  // namespace velquin::tables
