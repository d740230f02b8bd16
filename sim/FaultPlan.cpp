#include "sim/FaultPlan.h"

namespace velquin::sim {
namespace {

// SplitMix64: a small generator whose output is the same on every platform, unlike the
// standard distributions.
std::uint64_t splitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Uniform in [0, 1) from the top 53 bits.
double unit(std::uint64_t& state) {
    return static_cast<double>(splitMix(state) >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace

Faults FaultPlan::forRequest(std::size_t index) const {
    std::uint64_t state = m_seed ^ (static_cast<std::uint64_t>(index) * 0xD1B54A32D192ED03ull);
    // Always the same draws in this order, so one rate does not shift the others'
    // decisions; a new fault draws after the older ones.
    Faults faults;
    faults.nak = unit(state) < m_rates.nak;
    faults.badLrc = unit(state) < m_rates.badLrc;
    faults.dropEot = unit(state) < m_rates.dropEot;
    faults.disconnect = unit(state) < m_rates.disconnect;
    faults.loseReply = unit(state) < m_rates.loseReply;
    return faults;
}

}  // namespace velquin::sim
