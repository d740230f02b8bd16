/*
 * Puts one set of terminals through two passes, first Velquin sales and then bare floor exchanges,
 * and turns both into rates per second. runLanes gives each pass its threads, a common start and
 * the elapsed time; runScalingPoint supplies the work. Each lane writes only to its own slot of
 * the result vectors, so they need no lock, and the totals are formed after the threads are
 * joined. The sale pass has to come first, as the floor clients are built from each terminal's
 * last request.
 */
#include "e2e/Scaling.h"

#include <algorithm>
#include <barrier>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/FastTerminal.h"
#include "e2e/FloorClient.h"
#include "e2e/Sale.h"
#include "velquin/VelquinFacade.h"

namespace velquin::bench {
namespace {

// Runs lane(i, ready) on `lanes` threads; each lane calls ready() when it is set up, which
// waits for all of them. The seconds from the first lane leaving ready() to the last lane
// ending, taken in the lanes: a main thread descheduled after the barrier would shorten it.
using Ready = std::function<void()>;
// lanes must be at least 1, and each lane has to call ready() exactly once: the barrier counts on
// all of them, so a lane that skips it leaves the others waiting.
double runLanes(int lanes, const std::function<void(int, const Ready&)>& lane) {
    using SteadyClock = std::chrono::steady_clock;
    std::barrier<> start(lanes);
    std::vector<SteadyClock::time_point> begins(static_cast<std::size_t>(lanes)),
        ends(static_cast<std::size_t>(lanes));
    std::vector<std::thread> threads;
    for (int i = 0; i < lanes; ++i) {
        threads.emplace_back([&, i] {
            lane(i, [&] {
                start.arrive_and_wait();
                begins[i] = SteadyClock::now();
            });
            ends[i] = SteadyClock::now();
        });
    }
    for (std::thread& t : threads) t.join();
    // Lanes that start at 0.0 and 0.1 s and end at 2.0 and 2.3 s give 2.3 s.
    const auto first = *std::min_element(begins.begin(), begins.end());
    const auto last = *std::max_element(ends.begin(), ends.end());
    return std::chrono::duration<double>(last - first).count();
}

}  // namespace

ScalingPoint runScalingPoint(int objects, bool ownLogFiles, int warmup, int count) {
    std::vector<std::unique_ptr<FastTerminal>> terminals;
    for (int i = 0; i < objects; ++i)
        terminals.push_back(std::make_unique<FastTerminal>(FastTerminal::Options{}));
    std::vector<std::vector<double>> latency(static_cast<std::size_t>(objects));
    std::vector<int> failures(static_cast<std::size_t>(objects), 0);
    std::vector<int> floorFailures(static_cast<std::size_t>(objects), 0);

    const double seconds = runLanes(objects, [&](int i, const Ready& ready) {
        Velquin v;
        CommSetting s;
        s.setCommType("TCP");
        s.setDestIP("127.0.0.1");
        s.setDestPort(std::to_string(terminals[i]->port()));
        s.setTimeOut("60000");
        v.setCommSetting(s);
        v.setPaymentRequest(creditSale());
        if (ownLogFiles) {
            LogManagement logs;
            logs.LogFileName = "Lane" + std::to_string(i) + ".txt";
            logs.LogFilePath = "";
            v.setLogManageMent(logs);
        }
        // Done before ready(), so warm-up sales fall outside the timed span; their results are
        // dropped.
        for (int k = 0; k < warmup; ++k) v.ProcessTrans();
        latency[i].reserve(static_cast<std::size_t>(count));
        ready();
        for (int k = 0; k < count; ++k) {
            TimedSale t = timedSale(v);
            latency[i].push_back(t.us);
            if (!t.failure.empty()) ++failures[i];
        }
    });
    const double floorSeconds = runLanes(objects, [&](int i, const Ready& ready) {
        FloorClient floor(*terminals[i], terminals[i]->lastRequest());
        for (int k = 0; k < warmup; ++k) floor.exchange();
        ready();
        for (int k = 0; k < count; ++k)
            if (!floor.exchange()) ++floorFailures[i];
    });

    ScalingPoint point;
    point.objects = objects;
    std::vector<double> all;
    for (int i = 0; i < objects; ++i) {
        all.insert(all.end(), latency[i].begin(), latency[i].end());
        point.failures += failures[i] + floorFailures[i];
    }
    // Failed sales count too: 4 objects with 500 sales each in 2 s give 2000 / 2 = 1000 per
    // second. This must precede the summary, which moves the samples away.
    point.salesPerSecond = static_cast<double>(all.size()) / seconds;
    // The cast comes first so that the product is formed in double and cannot overflow int.
    point.floorPerSecond = static_cast<double>(objects) * count / floorSeconds;
    point.latency = summarize(std::move(all));
    return point;
}

}  // namespace velquin::bench
