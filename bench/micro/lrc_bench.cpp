// The check byte of every frame sent and received.
#include <benchmark/benchmark.h>

#include "core/common.h"
#include "micro/Samples.h"

namespace velquin::bench {
namespace {

const std::string kKiB = printableBytes(1024);

// The text overload converts the UTF-8 text to Windows-1252 before folding it.
void BM_LrcText1KiB(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(common::lrc(std::string_view(kKiB)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_LrcText1KiB);

// The byte overload folds the bytes as they are.
void BM_LrcBytes1KiB(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(common::lrc(kKiB.data(), 1024));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_LrcBytes1KiB);

}  // namespace
}  // namespace velquin::bench
