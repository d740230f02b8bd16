#pragma once

// Credit sales through the public facade, timed one by one.

#include <string>
#include <vector>

#include "velquin/CommSetting.h"
#include "velquin/PaymentRequest.h"

namespace velquin {
class Velquin;
}

namespace velquin::bench {

// TenderType 1 (CREDIT), TransType 2 (SALE), Amount "100": the sale of every run.
PaymentRequest creditSale();

struct SaleRun {
    std::vector<double> latencyUs;  // wall time of each ProcessTrans, approved or not
    int failures = 0;               // results other than OK with ResultCode "000000"
    std::string firstFailure;       // what the first failure said
    double threadCpuUs = 0;         // CPU time of the calling thread over the timed sales
};

// One sale on v, timed: wall and calling-thread CPU in µs, and what went wrong ("" when it
// was approved end to end).
struct TimedSale {
    double us = 0;
    double cpuUs = 0;
    std::string failure;
};
TimedSale timedSale(Velquin& v);

// Runs `warmup` untimed sales, then `count` timed ones, on one new Velquin object configured
// with `setting`, on the calling thread.
SaleRun runSales(const CommSetting& setting, int warmup, int count);

// CPU time (user + system) the calling thread has used so far, in µs.
double threadCpuUs();

// Peak resident memory of the process so far (ru_maxrss), in KiB.
long peakRssKiB();

}  // namespace velquin::bench
