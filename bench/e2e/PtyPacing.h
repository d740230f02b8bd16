#pragma once

// How long the simulator's paced pseudo-terminal takes to hand over a terminal's writes,
// measured with nothing else on the line: the part of a serial sale's time that is the
// simulated line's own, to set beside the theoretical wire time.

#include <cstddef>
#include <vector>

namespace velquin::bench {

// Times `rounds` runs of the writes (byte counts, in order) through a paced pseudo-terminal
// at `baud` with a reader draining the other side; µs from the first write to the last
// byte read. Throws std::runtime_error or std::system_error when the line cannot be made.
std::vector<double> ptyPacedUs(const std::vector<std::size_t>& writes, unsigned baud, int rounds);

}  // namespace velquin::bench
