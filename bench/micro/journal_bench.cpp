// The transaction journal's cost per payment: the "sent" record (open, lock, id, append,
// fsync) and the "end" record (open, lock, append, fsync), on the working directory's file
// system. Both fsyncs are the price of surviving power loss; the figure is the disk's.
#include <benchmark/benchmark.h>

#include <string>

#include "journal/Journal.h"

namespace velquin::bench {
namespace {

void BM_JournalPaymentRecords(benchmark::State& state) {
    const Journal journal("bench-journal.jsonl");
    std::string error;
    for (auto _ : state) {
        std::string id;
        {
            Journal::Session s;
            if (!journal.open(s, error)) state.SkipWithError(error.c_str());
            id = s.nextId();
            JournalRecord sent;
            sent.set("id", id);
            sent.set("event", "sent");
            sent.set("time", Journal::now());
            sent.set("link", "TCP");
            sent.set("address", "127.0.0.1:10009");
            sent.set("command", "T00");
            sent.set("amount", "1250");
            sent.set("ecrRefNum", "VQ" + id);
            s.append(sent, error);
        }
        Journal::Session s;
        if (!journal.open(s, error)) state.SkipWithError(error.c_str());
        JournalRecord end;
        end.set("id", id);
        end.set("event", "end");
        end.set("time", Journal::now());
        end.set("outcome", "Accepted");
        end.set("resultCode", "000000");
        s.append(end, error);
    }
}
BENCHMARK(BM_JournalPaymentRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velquin::bench
