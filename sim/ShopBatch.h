#pragma once

// The emulated terminal's open batch: the approved payments since the last batch close,
// one record each. Batch close (B01) reports their counts and net amounts per tender; the
// local total report (R01) their totals per transaction type. A void marks its record, a tip
// adjust changes its amount. Not thread-safe: the Shop guards it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    std::uint64_t postAuthCount = 0;
    std::uint64_t postAuthAmount = 0;

    std::uint64_t count() const { return saleCount + returnCount + postAuthCount; }
    // Money taken less money returned; negative when more was returned than taken.
    std::int64_t net() const {
        return static_cast<std::int64_t>(saleAmount + postAuthAmount) -
               static_cast<std::int64_t>(returnAmount);
    }
};

// Transaction type codes of payment requests that the batch knows.
inline constexpr std::string_view kSaleType = "01";
inline constexpr std::string_view kReturnType = "02";
inline constexpr std::string_view kAuthType = "03";
inline constexpr std::string_view kPostAuthType = "04";
inline constexpr std::string_view kAdjustType = "06";

// One approved payment of the open batch. Authorisations are kept for the post-auth that
// completes them but count in no total; a voided record counts in none either.
struct ShopRecord {
    std::uint64_t refNum = 0;  // the terminal's reference number, what OrigRefNum names
    Tender tender = Tender::Credit;
    std::string type;          // the request's transaction type code ("01" sale, ...)
    std::uint64_t amount = 0;  // approved amount, tip included
    std::uint64_t tip = 0;     // the tip within amount (set by a tip adjust)
    std::string ecrRefNum;     // the register's reference number
    std::string timestamp;     // yyyyMMddHHmmss
    bool voided = false;
    bool completed = false;  // an authorisation a post-auth has completed
};

class ShopBatch {
  public:
    void add(ShopRecord record) { m_records.push_back(std::move(record)); }
    // The record of the open batch with `refNum`, or nullptr.
    ShopRecord* find(std::uint64_t refNum);
    const std::vector<ShopRecord>& records() const { return m_records; }
    void clear() { m_records.clear(); }

    // Sales, returns and post-auths of `tender` that are not voided.
    TenderTotals totals(Tender tender) const;

    // Batch close fields: the seven tenders' counts, and their net amounts, joined by "=":
    // "2=0=0=0=0=1=0" and "1500=0=0=0=0=-200=0".
    std::string countsField() const;
    std::string amountsField() const;

    // The local total report's totals of one tender: its per-type count and amount pairs
    // joined by "=" in the report's item order (sales in the first pair, returns and
    // post-auths in the tender's pairs for them, every other pair 0=0). A tender without a
    // return pair (checks) counts returns in the batch close only; one without a post-auth
    // pair counts post-auths as sales.
    std::string reportTotals(Tender tender) const;
    // Of all tenders: the seven groups above joined by "&" (the report for tender "00").
    std::string reportTotalsAll() const;

  private:
    std::vector<ShopRecord> m_records;
};

}  // namespace velquin::sim
