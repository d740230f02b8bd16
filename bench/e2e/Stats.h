#pragma once

#include <cstddef>
#include <vector>

namespace velquin::bench {

// Order statistics of a run of samples (microseconds).
struct Summary {
    std::size_t count = 0;
    double median = 0;
    double p99 = 0;  // nearest rank: the smallest sample not below 99 % of the samples
    double min = 0;
    double max = 0;
};

// Summary of samples; all zero for an empty run.
Summary summarize(std::vector<double> samples);

}  // namespace velquin::bench
