// Packing a credit sale: every group built, every ExtData item read.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "micro/Samples.h"
#include "payment/packPayment.h"

namespace velquin::bench {
namespace {

void packOnce(benchmark::State& state, const PaymentRequest& request) {
    std::vector<std::string> frames;
    for (auto _ : state) {
        frames.clear();
        if (packPayment::pack(&request, frames) != 0) {
            state.SkipWithError("pack failed");
            return;
        }
        benchmark::DoNotOptimize(frames.data());
    }
    state.counters["frame_bytes"] = static_cast<double>(frames.empty() ? 0 : frames[0].size());
    state.counters["ext_bytes"] = static_cast<double>(request.ExtData.size());
}

// The sale of the end-to-end run: Amount only, no ExtData.
void BM_PackCreditSaleAmountOnly(benchmark::State& state) {
    PaymentRequest request;
    request.TenderType = 1;
    request.TransType = 2;
    request.Amount = std::string("100");  // gcc 12 -O3 warns falsely (-Wrestrict) on a literal
    packOnce(state, request);
}
BENCHMARK(BM_PackCreditSaleAmountOnly);

void BM_PackCreditSaleFullExtData(benchmark::State& state) {
    packOnce(state, fullCreditSale());
}
BENCHMARK(BM_PackCreditSaleFullExtData);

// The same pack with elements of the caller's own in front of the items: the work should
// grow in proportion to the fragment (one parse, one pass per item), never with its square.
void BM_PackCreditSaleGrowingExtData(benchmark::State& state) {
    const PaymentRequest request = fullCreditSale(static_cast<std::size_t>(state.range(0)));
    packOnce(state, request);
    state.SetComplexityN(static_cast<int64_t>(request.ExtData.size()));
}
BENCHMARK(BM_PackCreditSaleGrowingExtData)->RangeMultiplier(4)->Range(16, 16384)->Complexity();

}  // namespace
}  // namespace velquin::bench
