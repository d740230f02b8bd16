#pragma once

// The emulated terminal's open batch: per tender, the approved sales and returns since the
// last batch close. Batch close (B01) reports its counts and net amounts; the local total
// report (R01) reports its totals per transaction type. Not thread-safe: the Shop guards it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velquin::sim {

// In the order of the batch close's count and amount fields.
enum class Tender { Credit, Debit, Ebt, Gift, Loyalty, Cash, Check };
inline constexpr std::size_t kTenderCount = 7;

// The tender of a payment request command ("T00" credit ... "T12" check).
std::optional<Tender> tenderOfCommand(std::string_view command);
// The tender of a two-digit tender code ("01" credit, "02" debit, "03" EBT, "04" gift,
// "05" loyalty, "06" cash, "07" check); nullopt for "00" (all) and anything else.
std::optional<Tender> tenderOfCode(std::string_view code);
std::string_view tenderCode(Tender tender);
std::string_view tenderName(Tender tender);  // "credit", ... for notes

struct TenderTotals {
    std::uint64_t saleCount = 0;
    std::uint64_t saleAmount = 0;
    std::uint64_t returnCount = 0;
    std::uint64_t returnAmount = 0;

    std::uint64_t count() const { return saleCount + returnCount; }
    // Sales less returns; negative when more was returned than sold.
    std::int64_t net() const {
        return static_cast<std::int64_t>(saleAmount) - static_cast<std::int64_t>(returnAmount);
    }
};

class ShopBatch {
  public:
    void addSale(Tender tender, std::uint64_t amount);
    void addReturn(Tender tender, std::uint64_t amount);
    void clear() { m_totals = {}; }

    const TenderTotals& totals(Tender tender) const;

    // Batch close fields: the seven tenders' counts, and their net amounts, joined by "=":
    // "2=0=0=0=0=1=0" and "1500=0=0=0=0=-200=0".
    std::string countsField() const;
    std::string amountsField() const;

    // The local total report's totals of one tender: its per-type count and amount pairs
    // joined by "=" in the report's item order (sales in the first pair, returns in the
    // tender's return pair, every other pair 0=0). Checks have no return pair, so check
    // returns count in the batch close only.
    std::string reportTotals(Tender tender) const;
    // Of all tenders: the seven groups above joined by "&" (the report for tender "00").
    std::string reportTotalsAll() const;

  private:
    std::array<TenderTotals, kTenderCount> m_totals{};
};

}  // namespace velquin::sim
