#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "velquin/ReportResponse.h"

namespace velquin {

// The totals per tender of a local total report, summed from its totals per transaction
// type. Each total is added under its element name ("CreditSaleAmount"): the name picks the
// tender and says whether it is a count or an amount; returns, reloads, activations and
// issues lower a tender's amount, authorisations leave it alone. A tender that received
// any total is "present", even when none of its totals was a number.
class TenderSums {
  public:
    void add(std::string_view name, std::string_view total);
    // Sets CreditCount/CreditAmount ... CHECKCount/CHECKAmount of every present tender to
    // its sums in plain decimal; the other tenders' properties stay as they are.
    void apply(ReportResponse& response) const;

  private:
    struct Sum {
        int64_t count = 0;  // 64-bit: a few dozen 32-bit totals cannot overflow it
        int64_t amount = 0;
        bool present = false;
    };
    std::array<Sum, 7> m_sums{};
};

}  // namespace velquin
