/*
 * Builds the credit sale the benchmarks send, runs it through ProcessTrans and takes two figures:
 * wall time from steady_clock and the calling thread's CPU time. timedSale measures one sale on an
 * object the caller has configured, while runSales sets up its own object and collects a series.
 * Both judge the outcome through failureOf after the wall clock has stopped.
 */
#include "e2e/Sale.h"

#include <sys/resource.h>

#include <chrono>

#include "e2e/Wire.h"
#include "velquin/VelquinFacade.h"

namespace velquin::bench {
namespace {

// Empty when the sale was approved end to end, else what went wrong.
std::string failureOf(const Velquin& v, const ProcessTransResult& result) {
    if (result.Code != ProcessTransResultCode::OK) return "ProcessTrans: " + result.Msg;
    const PaymentResponse* response = v.getPaymentResponse();
    if (response == nullptr) return "no payment response";
    // An absent ResultCode also differs from "000000", so it ends here and is reported as
    // "(none)".
    if (response->ResultCode != "000000")
        return "ResultCode " + response->ResultCode.value_or("(none)");
    return "";
}

}  // namespace

PaymentRequest creditSale() {
    PaymentRequest r;
    r.TenderType = 1;
    r.TransType = 2;
    // From std::string: gcc 12 at -O3 warns falsely (-Wrestrict) on a literal here.
    r.Amount = std::string("100");
    return r;
}

double threadCpuUs() {
    return threadCpuNowUs();
}

TimedSale timedSale(Velquin& v) {
    TimedSale t;
    const double cpu = threadCpuNowUs();
    const auto start = std::chrono::steady_clock::now();
    const ProcessTransResult& result = v.ProcessTrans();
    const auto end = std::chrono::steady_clock::now();
    t.cpuUs = threadCpuNowUs() - cpu;
    t.us = std::chrono::duration<double, std::micro>(end - start).count();
    t.failure = failureOf(v, result);
    return t;
}

long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

SaleRun runSales(const CommSetting& setting, int warmup, int count) {
    Velquin v;
    v.setCommSetting(setting);
    v.setPaymentRequest(creditSale());
    SaleRun run;
    for (int i = 0; i < warmup; ++i) v.ProcessTrans();

    // count must not be negative, since the cast would make it a huge size. Reserving keeps
    // reallocation out of the CPU figure.
    run.latencyUs.reserve(static_cast<std::size_t>(count));
    const double cpuStart = threadCpuUs();
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const ProcessTransResult& result = v.ProcessTrans();
        const auto end = std::chrono::steady_clock::now();
        run.latencyUs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        std::string failure = failureOf(v, result);
        if (!failure.empty()) {
            // Only the first message is kept; later failures just raise the counter.
            if (run.failures++ == 0) run.firstFailure = failure;
        }
    }
    // Spans the whole loop, so the clock reads and failureOf count here though not in latencyUs.
    run.threadCpuUs = threadCpuUs() - cpuStart;
    return run;
}

}  // namespace velquin::bench
