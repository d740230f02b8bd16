#include "e2e/Scaling.h"

#include <barrier>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "e2e/Fronts.h"
#include "e2e/Sale.h"
#include "velquin/VelquinFacade.h"

namespace velquin::bench {
namespace {

struct Lane {
    std::unique_ptr<Front> front;
    std::string logFileName;  // "" for the shared default file
    std::vector<double> latencyUs;
    int failures = 0;
};

void runLane(Lane& lane, int warmup, int count, std::barrier<>& start) {
    Velquin v;
    v.setCommSetting(lane.front->setting());
    v.setPaymentRequest(creditSale());
    if (!lane.logFileName.empty()) {
        LogManagement logs;
        logs.LogFileName = lane.logFileName;
        logs.LogFilePath = "";
        v.setLogManageMent(logs);
    }
    for (int i = 0; i < warmup; ++i) v.ProcessTrans();
    lane.latencyUs.reserve(static_cast<std::size_t>(count));
    start.arrive_and_wait();
    for (int i = 0; i < count; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        const ProcessTransResult& result = v.ProcessTrans();
        const auto end = std::chrono::steady_clock::now();
        lane.latencyUs.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        const PaymentResponse* response = v.getPaymentResponse();
        if (result.Code != ProcessTransResultCode::OK || !response ||
            response->ResultCode != "000000")
            ++lane.failures;
    }
}

ScalingPoint runPoint(int objects, int warmup, int count, bool ownLogFiles) {
    std::vector<Lane> lanes(static_cast<std::size_t>(objects));
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        lanes[i].front = makeTcpFront();
        if (ownLogFiles) lanes[i].logFileName = "Lane" + std::to_string(i) + ".txt";
    }

    std::barrier<> start(objects + 1);
    std::vector<std::thread> threads;
    for (Lane& lane : lanes)
        threads.emplace_back(
            [&lane, warmup, count, &start] { runLane(lane, warmup, count, start); });
    start.arrive_and_wait();
    const auto begin = std::chrono::steady_clock::now();
    for (std::thread& t : threads) t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    ScalingPoint point;
    point.objects = objects;
    std::vector<double> all;
    for (const Lane& lane : lanes) {
        all.insert(all.end(), lane.latencyUs.begin(), lane.latencyUs.end());
        point.failures += lane.failures;
    }
    point.salesPerSecond = static_cast<double>(all.size()) / seconds;
    point.latency = summarize(std::move(all));
    return point;
}

}  // namespace

std::vector<ScalingPoint> runScaling(const std::vector<int>& objects, int warmup,
                                     int salesPerObject, bool ownLogFiles) {
    std::vector<ScalingPoint> points;
    for (int n : objects) points.push_back(runPoint(n, warmup, salesPerObject, ownLogFiles));
    return points;
}

}  // namespace velquin::bench
