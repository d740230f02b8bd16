// The diagnostic log: one record appended (settings read, text built, file locked and
// written) and the card data masking of a logged account input reply.
#include <benchmark/benchmark.h>

#include <string>

#include "core/common.h"
#include "log/Log.h"
#include "log/LogMask.h"
#include "micro/Samples.h"

namespace velquin::bench {
namespace {

void BM_LogDebugRecord(benchmark::State& state) {
    Log log;
    log.setCurrentCom("TCP", "127.0.0.1:10009");
    for (auto _ : state)
        log.writeLog(LOG_DEBUG, "Velquin", 120, "Velquin::Velquin::ProcessTrans",
                     "ProcessTrans Start...");
}
BENCHMARK(BM_LogDebugRecord);

// A record of a sent frame as the links write it: bracket notation and masking included.
void BM_LogSentFrameRecord(benchmark::State& state) {
    Log log;
    log.setCurrentCom("TCP", "127.0.0.1:10009");
    const std::string frame =
        common::frame(std::string("T00") + common::FS + "1.40" + common::FS + "01" + common::FS +
                      "100" + common::FS + "4111111111111111" + common::US + "1230");
    for (auto _ : state)
        log.writeLog(LOG_DEBUG, "Velquin", 200, "Velquin::Velquin::SocketSend",
                     "Send Message =" + Log::bracketText(frame));
}
BENCHMARK(BM_LogSentFrameRecord);

void BM_MaskA31Frame(benchmark::State& state) {
    const std::string message = a31LoggedFrame();
    LogMasker masker;
    for (auto _ : state) benchmark::DoNotOptimize(masker.mask(message));
    state.counters["message_bytes"] = static_cast<double>(message.size());
}
BENCHMARK(BM_MaskA31Frame);

}  // namespace
}  // namespace velquin::bench
