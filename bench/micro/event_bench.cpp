// What reporting a transaction's steps costs: one event handed to a handler, and one event
// turned into the C API's JSON text.
#include <benchmark/benchmark.h>

#include "capi/EventJson.h"
#include "core/Events.h"
#include "log/Log.h"

namespace velquin::bench {
namespace {

void BM_EmitToHandler(benchmark::State& state) {
    Log log;
    EventSink sink;
    int64_t seen = 0;
    sink.setHandler([&seen](const Event& e) { seen += e.frame; });
    sink.start(log);
    for (auto _ : state) {
        Event sent{.kind = EventKind::RequestSent};
        sent.frame = 1;
        sent.frames = 1;
        sink.emit(std::move(sent));
    }
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_EmitToHandler);

void BM_EventJsonFinished(benchmark::State& state) {
    ProcessTransResult result;
    result.Code = ProcessTransResultCode::OK;
    result.Msg = "SUCC";
    result.Outcome = ProcessTransOutcome::Accepted;
    result.ECRRefNum = "A-1";
    Event finished{.kind = EventKind::Finished};
    finished.result = &result;
    for (auto _ : state) benchmark::DoNotOptimize(capi::eventJson(finished));
}
BENCHMARK(BM_EventJsonFinished);

}  // namespace
}  // namespace velquin::bench
