#pragma once

// Which faults the emulated terminal injects for a request. Every decision is drawn from
// the seed and the request's number alone, so a run with the same seed and the same
// sequence of requests misbehaves the same way, whatever the threads' timing.

#include <cstddef>
#include <cstdint>

#include "sim/EmulatorOptions.h"

namespace velquin::sim {

struct Faults {
    bool nak = false;
    bool badLrc = false;
    bool dropEot = false;
    bool disconnect = false;
    bool loseReply = false;
};

class FaultPlan {
  public:
    FaultPlan(FaultRates rates, std::uint64_t seed) : m_rates(rates), m_seed(seed) {}

    // The faults for the request numbered `index` (Request::index). A rate of 0 never
    // fires, 1 always. Thread-safe (no state changes).
    Faults forRequest(std::size_t index) const;

  private:
    FaultRates m_rates;
    std::uint64_t m_seed;
};

}  // namespace velquin::sim
