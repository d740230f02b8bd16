// The micro benchmarks run in a temporary working directory with a shop's "LogSetting.ini",
// because the log writer and the settings engine work on files relative to it.
#include <benchmark/benchmark.h>

#include "support/WorkDir.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    velquin::bench::WorkDir dir;
    velquin::bench::writeDefaultLogSetting();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
