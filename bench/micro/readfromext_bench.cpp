// Reading one item from a caller's ExtData fragment.
#include <benchmark/benchmark.h>

#include <string>

#include "core/common.h"
#include "micro/Samples.h"

namespace velquin::bench {
namespace {

// The last item of the full credit sale fragment: the whole fragment is walked.
void BM_ReadFromExtLastItem(benchmark::State& state) {
    const std::string ext = fullExtData();
    for (auto _ : state) benchmark::DoNotOptimize(common::readFromExt(ext, "StationNo"));
    state.counters["ext_bytes"] = static_cast<double>(ext.size());
}
BENCHMARK(BM_ReadFromExtLastItem);

void BM_ReadFromExtGrowingFragment(benchmark::State& state) {
    const std::string ext = fullExtData(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(common::readFromExt(ext, "StationNo"));
    state.SetComplexityN(static_cast<int64_t>(ext.size()));
}
BENCHMARK(BM_ReadFromExtGrowingFragment)->RangeMultiplier(4)->Range(16, 16384)->Complexity();

}  // namespace
}  // namespace velquin::bench
