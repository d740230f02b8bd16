#pragma once

// Throughput of several Velquin objects at once: each on its own thread against its own
// simulated terminal over loopback TCP, all starting together.

#include <vector>

#include "e2e/Stats.h"

namespace velquin::bench {

struct ScalingPoint {
    int objects = 0;
    double salesPerSecond = 0;  // all objects together, over the wall time of the run
    Summary latency;            // every sale of every object
    int failures = 0;
};

// One point per entry of `objects`; each object runs `warmup` untimed sales, then waits for
// the others, then runs `salesPerObject` timed ones. All objects log to the one daily file of
// the working directory, or with `ownLogFiles` each to a file of its own.
std::vector<ScalingPoint> runScaling(const std::vector<int>& objects, int warmup,
                                     int salesPerObject, bool ownLogFiles);

}  // namespace velquin::bench
