#pragma once

// Throughput of several Velquin objects at once, each on its own thread against its own
// fast terminal over loopback TCP, all starting together; beside the floor client on as
// many threads against the same terminals.

#include "e2e/Stats.h"

namespace velquin::bench {

struct ScalingPoint {
    int objects = 0;
    double salesPerSecond = 0;  // all objects together, over the wall time of the run
    double floorPerSecond = 0;  // the floor clients, the same way
    Summary latency;            // every sale of every object
    int failures = 0;
};

// Each object runs `warmup` untimed sales, waits for the others, then runs `count` timed
// ones. All objects log to the one daily file of the working directory, or with
// `ownLogFiles` each to a file of its own.
ScalingPoint runScalingPoint(int objects, bool ownLogFiles, int warmup, int count);

}  // namespace velquin::bench
