// The settings-file engine: every read and write opens, parses and closes the file.
#include <benchmark/benchmark.h>

#include <string>

#include "config/NIniFile.h"
#include "support/WorkDir.h"

namespace velquin::bench {
namespace {

void writeCommSetting() {
    writeFile(COMMSETTING_FILE,
              "[COMMUNICATE]\r\nCommType=TCP\r\nIP=127.0.0.1\r\nPORT=10009\r\n"
              "SERIALPORT=COM1\r\nBAUDRATE=9600\r\nTIMEOUT=60000\r\nCAFILE=\r\n");
}

void BM_IniRead(benchmark::State& state) {
    writeCommSetting();
    NIniFile ini(COMMSETTING_FILE);
    ini.Section = COMMSETTING_SECTION;
    for (auto _ : state) benchmark::DoNotOptimize(ini.Read("TIMEOUT", ""));
}
BENCHMARK(BM_IniRead);

// A write rewrites the whole file through a temporary file and a rename.
void BM_IniWrite(benchmark::State& state) {
    writeCommSetting();
    NIniFile ini(COMMSETTING_FILE);
    ini.Section = COMMSETTING_SECTION;
    int32_t timeout = 60000;
    for (auto _ : state) ini.Write("TIMEOUT", timeout++);
}
BENCHMARK(BM_IniWrite);

}  // namespace
}  // namespace velquin::bench
