#include "sim/ShopBatch.h"

#include <vector>

#include "sim/Protocol.h"

namespace velquin::sim {
namespace {

struct TenderInfo {
    std::string_view command;  // payment request
    std::string_view code;     // tender code of management, batch and report requests
    std::string_view name;
    std::size_t reportPairs;  // count/amount pairs of the tender in the local total report
    int returnPair;           // which of them holds returns; -1: none
    int postAuthPair;         // which of them holds post-auths; -1: none (they count as sales)
};

// Report pairs per tender, in item order: credit sale, forced, return, auth, post-auth,
// void; debit sale, return; EBT sale, return, withdrawal, void; gift sale, auth,
// post-auth, activate, issue, reload, return, forced, cash-out, deactivate, adjust;
// loyalty redeem, issue, reload, return, forced, activate, deactivate, void; cash sale,
// return, void; check sale, adjust, void.
constexpr TenderInfo kTenders[kTenderCount] = {
    {"T00", "01", "credit", 6, 2, 4},   {"T02", "02", "debit", 2, 1, -1},
    {"T04", "03", "EBT", 4, 1, -1},     {"T06", "04", "gift", 11, 6, 2},
    {"T08", "05", "loyalty", 8, 3, -1}, {"T10", "06", "cash", 3, 1, -1},
    {"T12", "07", "check", 3, -1, -1},
};

const TenderInfo& info(Tender tender) {
    return kTenders[static_cast<std::size_t>(tender)];
}

}  // namespace

std::optional<Tender> tenderOfCommand(std::string_view command) {
    for (std::size_t i = 0; i < kTenderCount; ++i) {
        if (kTenders[i].command == command) return static_cast<Tender>(i);
    }
    return std::nullopt;
}

std::optional<Tender> tenderOfCode(std::string_view code) {
    for (std::size_t i = 0; i < kTenderCount; ++i) {
        if (kTenders[i].code == code) return static_cast<Tender>(i);
    }
    return std::nullopt;
}

std::string_view tenderCode(Tender tender) {
    return info(tender).code;
}

std::string_view tenderName(Tender tender) {
    return info(tender).name;
}

ShopRecord* ShopBatch::find(std::uint64_t refNum) {
    for (ShopRecord& record : m_records) {
        if (record.refNum == refNum) return &record;
    }
    return nullptr;
}

TenderTotals ShopBatch::totals(Tender tender) const {
    TenderTotals t;
    for (const ShopRecord& record : m_records) {
        if (record.tender != tender || record.voided) continue;
        if (record.type == kSaleType) {
            ++t.saleCount;
            t.saleAmount += record.amount;
        } else if (record.type == kReturnType) {
            ++t.returnCount;
            t.returnAmount += record.amount;
        } else if (record.type == kPostAuthType) {
            ++t.postAuthCount;
            t.postAuthAmount += record.amount;
        }
    }
    return t;
}

std::string ShopBatch::countsField() const {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < kTenderCount; ++i) {
        parts.push_back(std::to_string(totals(static_cast<Tender>(i)).count()));
    }
    return join(parts, '=');
}

std::string ShopBatch::amountsField() const {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < kTenderCount; ++i) {
        parts.push_back(std::to_string(totals(static_cast<Tender>(i)).net()));
    }
    return join(parts, '=');
}

std::string ShopBatch::reportTotals(Tender tender) const {
    const TenderInfo& tenderInfo = info(tender);
    TenderTotals t = totals(tender);
    if (tenderInfo.postAuthPair < 0) {
        t.saleCount += t.postAuthCount;
        t.saleAmount += t.postAuthAmount;
    }
    std::vector<std::string> parts;
    for (std::size_t pair = 0; pair < tenderInfo.reportPairs; ++pair) {
        std::uint64_t count = 0, amount = 0;
        if (pair == 0) {
            count = t.saleCount;
            amount = t.saleAmount;
        } else if (static_cast<int>(pair) == tenderInfo.returnPair) {
            count = t.returnCount;
            amount = t.returnAmount;
        } else if (static_cast<int>(pair) == tenderInfo.postAuthPair) {
            count = t.postAuthCount;
            amount = t.postAuthAmount;
        }
        parts.push_back(std::to_string(count));
        parts.push_back(std::to_string(amount));
    }
    return join(parts, '=');
}

std::string ShopBatch::reportTotalsAll() const {
    std::vector<std::string> groups;
    for (std::size_t i = 0; i < kTenderCount; ++i) {
        groups.push_back(reportTotals(static_cast<Tender>(i)));
    }
    return join(groups, '&');
}

}  // namespace velquin::sim
