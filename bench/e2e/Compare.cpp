/*
 * Times sales through the library in turn with a reference: a bare client for the links, a second
 * object with an empty log folder for the folder check. Each function sets up its own terminal,
 * warms both sides up outside the figures, keeps one wall time per round and side, and summarizes
 * the lists at the end. Failed sales stay in the times and are counted apart.
 */
#include "e2e/Compare.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include "e2e/FloorClient.h"
#include "e2e/Sale.h"
#include "e2e/Wire.h"
#include "support/WorkDir.h"
#include "velquin/VelquinFacade.h"

namespace velquin::bench {
namespace {

CommSetting settingFor(const std::string& commType, uint16_t port, const std::string& caFile) {
    CommSetting s;
    s.setCommType(commType);
    s.setDestIP("127.0.0.1");
    s.setDestPort(std::to_string(port));
    s.setTimeOut("60000");
    if (!caFile.empty()) s.setCAFile(caFile);
    return s;
}

// The counter is tested before it grows, so only the first message is kept.
void note(Compared& c, const std::string& failure) {
    if (failure.empty()) return;
    if (c.failures++ == 0) c.firstFailure = failure;
}

}  // namespace

Compared compareOnLink(const FastTerminal::Options& options, const std::string& commType,
                       const std::string& caFile, int warmup, int count) {
    FastTerminal terminal(options);
    Velquin v;
    v.setCommSetting(settingFor(commType, terminal.port(), options.tls ? caFile : ""));
    v.setPaymentRequest(creditSale());
    Compared c;
    for (int i = 0; i < warmup; ++i) note(c, timedSale(v).failure);
    // Warm-up failures do not count. A message they left stays, but printing depends on the count,
    // and the next failure overwrites it.
    c.failures = 0;
    // Built after the warm-up sales, since it takes the last request the terminal received from
    // them.
    FloorClient floor(terminal, terminal.lastRequest());
    for (int i = 0; i < warmup; ++i) floor.exchange();
    c.replyBytes = terminal.lastReply().size();

    std::vector<double> sales, floors;
    double saleCpu = 0, floorCpu = 0;
    const long resumedBefore = terminal.resumedHandshakes();
    for (int i = 0; i < count; ++i) {
        TimedSale t = timedSale(v);
        sales.push_back(t.us);
        saleCpu += t.cpuUs;
        note(c, t.failure);

        // CPU time is read outside the two clock readings, so its cost stays out of the wall time.
        const double cpu = threadCpuNowUs();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = floor.exchange();
        const auto end = std::chrono::steady_clock::now();
        floorCpu += threadCpuNowUs() - cpu;
        floors.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (!ok) note(c, "floor exchange failed");
    }
    // Taken from the difference, so warm-up handshakes are left out: 190 resumed in 200 sales
    // gives 0.95.
    c.resumedShare = static_cast<double>(terminal.resumedHandshakes() - resumedBefore) / count;
    c.sale = summarize(std::move(sales));
    c.floor = summarize(std::move(floors));
    c.saleCpuUs = saleCpu / count;
    c.floorCpuUs = floorCpu / count;
    return c;
}

FolderCompared compareLogFolders(int files, int warmup, int count) {
    namespace fs = std::filesystem;
    fs::create_directory("logs-empty");
    fs::create_directory("logs-full");
    for (int i = 0; i < files; ++i) writeFile("logs-full/kept-" + std::to_string(i) + ".txt", "");

    FastTerminal terminal({});
    auto object = [&](const char* folder) {
        auto v = std::make_unique<Velquin>();
        v->setCommSetting(settingFor("TCP", terminal.port(), ""));
        v->setPaymentRequest(creditSale());
        LogManagement logs;
        logs.LogFilePath = folder;
        v->setLogManageMent(logs);
        return v;
    };
    std::unique_ptr<Velquin> empty = object("logs-empty"), full = object("logs-full");
    FolderCompared c;
    for (int i = 0; i < warmup; ++i) {
        timedSale(*empty);
        timedSale(*full);
    }
    std::vector<double> a, b;
    for (int i = 0; i < count; ++i) {
        TimedSale e = timedSale(*empty), f = timedSale(*full);
        a.push_back(e.us);
        b.push_back(f.us);
        // A round counts once even if both sales fail.
        if (!e.failure.empty() || !f.failure.empty()) ++c.failures;
    }
    c.empty = summarize(std::move(a));
    c.full = summarize(std::move(b));
    return c;
}

}  // namespace velquin::bench
