/*
 * Adds up a local total report's figures per tender and cuts single totals out of the reply's
 * totals field. The reply walk takes each total's text from getItemValue, passes it to
 * TenderSums::add under its element name unless it is empty, and calls apply once at the end.
 * kTenders steers both add and apply: row t belongs to m_sums[t], so the table may not have more
 * rows than that array.
 */
#include "report/ReportTotals.h"

#include <span>
#include <string>

#include "core/Parse.h"
#include "core/ReplyEngine.h"
#include "report/unpackReport.h"

namespace velquin {
namespace {

using Property = std::optional<std::string> ReportResponse::*;

constexpr std::string_view kReturnOnly[] = {"Return"};
constexpr std::string_view kStoredValue[] = {"Return", "Reload", "Activate", "Issue"};

struct Tender {
    std::string_view marker;                   // first of these a name contains picks it
    std::span<const std::string_view> lowers;  // amounts that are subtracted
    std::string_view ignoredName;              // an amount left out, by exact name
    std::string_view ignoredPart;              // amounts left out, by a part of the name
    Property count;
    Property amount;
};

// In the order the names are tested.
constexpr Tender kTenders[] = {
    {"Credit", kReturnOnly, "CreditAuthAmount", "", &ReportResponse::CreditCount,
     &ReportResponse::CreditAmount},
    {"Debit", kReturnOnly, "", "", &ReportResponse::DebitCount, &ReportResponse::DebitAmount},
    {"EBT", kReturnOnly, "", "", &ReportResponse::EBTCount, &ReportResponse::EBTAmount},
    {"Gift", kStoredValue, "GiftAuthAmount", "", &ReportResponse::GiftCount,
     &ReportResponse::GiftAmount},
    {"Loyalty", kStoredValue, "", "Auth", &ReportResponse::LoyaltyCount,
     &ReportResponse::LoyaltyAmount},
    {"Cash", kReturnOnly, "", "", &ReportResponse::CashCount, &ReportResponse::CashAmount},
    {"Check", kReturnOnly, "", "", &ReportResponse::CHECKCount, &ReportResponse::CHECKAmount},
};

// An empty part matches nothing, although find would report it at position 0. This lets "" in
// kTenders mean that no amount is left out.
bool contains(std::string_view text, std::string_view part) {
    return !part.empty() && text.find(part) != std::string_view::npos;
}

}  // namespace

void TenderSums::add(std::string_view name, std::string_view total) {
    for (size_t t = 0; t < std::size(kTenders); ++t) {
        const Tender& tender = kTenders[t];
        // The first marker found decides, so a name holding two markers belongs to the earlier
        // row.
        if (!contains(name, tender.marker)) continue;
        Sum& sum = m_sums[t];
        sum.present = true;
        std::optional<int32_t> number = parseInt32(total);
        if (!number) return;
        // Counts are never lowered: "CreditReturnCount" with "4" adds 4, while
        // "CreditReturnAmount" with "250" takes 250 off the amount.
        if (contains(name, "Count")) {
            sum.count += *number;
        } else if (contains(name, "Amount")) {
            if (name == tender.ignoredName || contains(name, tender.ignoredPart)) return;
            bool lowers = false;
            for (std::string_view word : tender.lowers) lowers = lowers || contains(name, word);
            // Widened before the sign changes, because -2147483648 has no positive counterpart in
            // int32_t.
            sum.amount += lowers ? -int64_t{*number} : int64_t{*number};
        }
        return;
    }
}

void TenderSums::apply(ReportResponse& response) const {
    for (size_t t = 0; t < std::size(kTenders); ++t) {
        if (!m_sums[t].present) continue;
        response.*kTenders[t].count = std::to_string(m_sums[t].count);
        response.*kTenders[t].amount = std::to_string(m_sums[t].amount);
    }
}

std::string unpackReport::getItemValue(int32_t iEDC, int32_t type, int32_t serial,
                                       const std::string& value, const std::string& items,
                                       int32_t iCount) {
    if (type == 0) {
        if (serial < 0 || iCount < 0) return "";
        // Empty pieces keep their place, so positions stay fixed: in "10=500&&20=900", serial 2
        // and iCount 1 give "900".
        std::vector<std::string> groups = splitKeepEmpty(items, "&");
        if (static_cast<size_t>(serial) >= groups.size()) return "";
        std::vector<std::string> parts = splitKeepEmpty(groups[static_cast<size_t>(serial)], "=");
        return static_cast<size_t>(iCount) < parts.size() ? parts[static_cast<size_t>(iCount)] : "";
    }
    return type == iEDC ? value : "";
}

}  // namespace velquin
