// Turning reply bodies into response objects: payment, report and management families.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "manage/unpackManage.h"
#include "micro/Samples.h"
#include "payment/unpackPayment.h"
#include "report/unpackReport.h"

namespace velquin::bench {
namespace {

// The reply items are built once, before the loop, so the timed part is the unpacking and not the
// making of the sample.
void BM_UnpackFullT01(benchmark::State& state) {
    const std::vector<std::string> items = fullT01Reply();
    std::unique_ptr<PaymentResponse> response;
    for (auto _ : state) {
        // The return code is tested in each pass, so a reply the unpacker refuses ends the run
        // with an error instead of being timed as a quick success.
        if (unpackPayment().unpack(1, items, response, 1, "") != 0) {
            state.SkipWithError("unpack failed");
            return;
        }
        // Without this use of the pointer the compiler could drop work whose result is not read.
        benchmark::DoNotOptimize(response.get());
    }
    // Read from the last response after the loop; the early return above keeps a failed run from
    // reaching this dereference. An unset ExtData counts as 0 bytes.
    state.counters["extdata_bytes"] = static_cast<double>(response->ExtData.value_or("").size());
}
BENCHMARK(BM_UnpackFullT01);

void BM_UnpackAllTenderR01(benchmark::State& state) {
    const std::vector<std::string> items = allTenderR01Reply();
    std::unique_ptr<ReportResponse> response;
    for (auto _ : state) {
        if (unpackReport().unpack(1, items, response, -1) != 0) {
            state.SkipWithError("unpack failed");
            return;
        }
        benchmark::DoNotOptimize(response.get());
    }
    state.counters["total_bytes"] = static_cast<double>(response->TransTotal.value_or("").size());
}
BENCHMARK(BM_UnpackAllTenderR01);

void BM_UnpackA31(benchmark::State& state) {
    const std::vector<std::string> items = a31Reply();
    std::unique_ptr<ManageResponse> response;
    for (auto _ : state) {
        if (unpackManage().unpack(31, items, response, "") != 0) {
            state.SkipWithError("unpack failed");
            return;
        }
        benchmark::DoNotOptimize(response.get());
    }
}
BENCHMARK(BM_UnpackA31);

}  // namespace
}  // namespace velquin::bench
