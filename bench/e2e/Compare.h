#pragma once

// Library against floor, interleaved: sale, floor exchange, sale, floor exchange, ... so
// that both see the same machine load. Each row has its own fast terminal.

#include <string>

#include "e2e/FastTerminal.h"
#include "e2e/Stats.h"

namespace velquin::bench {

struct Compared {
    Summary sale, floor;         // µs
    double saleCpuUs = 0;        // calling-thread CPU per sale
    double floorCpuUs = 0;       // the floor client's CPU per exchange
    double resumedShare = 0;     // TLS: share of the terminal's handshakes that resumed
    std::size_t replyBytes = 0;  // reply frame of one sale
    int failures = 0;
    std::string firstFailure;
};

// Sales of a Velquin object with link commType ("TCP", "SSL", "HTTP", "HTTPS") against a
// fast terminal with options, beside the floor client against the same terminal. caFile
// names the PEM file of options.identity's CA (TLS).
Compared compareOnLink(const FastTerminal::Options& options, const std::string& commType,
                       const std::string& caFile, int warmup, int count);

// TCP sales with the log folder empty and with `files` other files in it (the retention
// sweep reads the folder), interleaved between two objects.
struct FolderCompared {
    Summary empty, full;
    int failures = 0;
};
FolderCompared compareLogFolders(int files, int warmup, int count);

}  // namespace velquin::bench
