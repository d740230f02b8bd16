#pragma once

// The serial row: sales over a pseudo-terminal that the simulator paces to the line speed,
// against the time the terminal's bytes take on a real line.

#include "e2e/Stats.h"

namespace velquin::bench {

struct SerialRow {
    Summary sale;           // library sales, µs
    double cpuUs = 0;       // library CPU per sale
    double wireUs = 0;      // the terminal's bytes of one sale at the line speed
    double bothWaysUs = 0;  // both directions, as a real line would take
    double pacedUs = 0;     // the simulator's paced writes alone (median of 5)
    int failures = 0;
};

SerialRow runSerialRow(unsigned baud, int warmup, int count);

}  // namespace velquin::bench
