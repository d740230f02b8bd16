// End-to-end latency of a credit sale through the public facade against the terminal
// simulator, link by link, beside the floor measured in the same run; then throughput of
// several Velquin objects at once. Prints every figure; runs in a temporary working directory.
//
//   velquin_e2e [--count N] [--warmup N] [--links tcp,tls,...] [--scaling-count N]
//               [--no-scaling]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Floor.h"
#include "e2e/Fronts.h"
#include "e2e/Sale.h"
#include "e2e/Scaling.h"
#include "e2e/Stats.h"
#include "support/TestCerts.h"
#include "support/WorkDir.h"

namespace velquin::bench {
namespace {

constexpr const char* kCaFile = "bench-ca.pem";

struct Options {
    int count = 200;
    int warmup = 20;
    int scalingCount = 300;
    bool scaling = true;
    std::string links;  // comma-separated names to run; "" for all
};

// One link of the run; a link whose simulator front or library side is still missing has
// no maker and is reported as such.
struct LinkEntry {
    std::string name;
    std::function<std::unique_ptr<Front>()> make;
};

TlsIdentity tlsIdentity() {
    const test::TestCerts& certs = test::testCerts();
    return {certs.forAddress.certPem, certs.forAddress.keyPem, certs.caPem};
}

std::vector<LinkEntry> linkTable() {
    return {
        {"tcp", makeTcpFront},
        {"tls", [] { return makeTlsFront(tlsIdentity(), kCaFile); }},
        {"http", makeHttpFront},
        {"https", [] { return makeHttpsFront(tlsIdentity(), kCaFile); }},
        {"serial", [] { return makeSerialFront(9600); }},
    };
}

bool wanted(const Options& o, const std::string& name) {
    if (o.links.empty()) return true;
    const std::string list = "," + o.links + ",";
    return list.find("," + name + ",") != std::string::npos;
}

// Lines of the log files in the working directory: the records written so far.
long logRecords() {
    long lines = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("POSLog", 0) != 0) continue;
        const std::string text = readFile(entry.path());
        lines += std::count(text.begin(), text.end(), '\n');
    }
    return lines;
}

// The first three fields of /proc/loadavg: figures taken on a busy machine say so.
std::string loadAverage() {
    std::string text = readFile("/proc/loadavg");
    std::size_t end = 0;
    for (int field = 0; field < 3 && end != std::string::npos; ++field)
        end = text.find(' ', end + (field ? 1 : 0));
    return text.substr(0, end);
}

void printHeader() {
    std::printf("%-7s %5s %5s %10s %10s %10s %10s %-13s %10s %9s %8s %9s\n", "link", "sales",
                "fail", "median_us", "p99_us", "floor_med", "floor_p99", "floor", "over_floor",
                "cpu_us", "records", "bytes");
}

void runLink(const LinkEntry& link, const Options& o) {
    if (!link.make) {
        std::printf("%-7s not built yet\n", link.name.c_str());
        return;
    }
    try {
        std::unique_ptr<Front> front = link.make();
        const long recordsBefore = logRecords();
        SaleRun run = runSales(front->setting(), o.warmup, o.count);
        const long records = logRecords() - recordsBefore;
        const Shape shape = front->lastShape();
        const Summary sale = summarize(run.latencyUs);
        const Summary floor = summarize(front->floorUs(shape, o.count));
        std::printf("%-7s %5zu %5d %10.0f %10.0f %10.0f %10.0f %-13s %10.0f %9.0f %8.1f %9zu\n",
                    link.name.c_str(), sale.count, run.failures, sale.median, sale.p99,
                    floor.median, floor.p99, front->floorName().c_str(), sale.median - floor.median,
                    run.threadCpuUs / o.count, static_cast<double>(records) / (o.warmup + o.count),
                    totalBytes(shape));
        if (std::string note = front->note(shape); !note.empty())
            std::printf("        %s\n", note.c_str());
        if (run.failures > 0) std::printf("        first failure: %s\n", run.firstFailure.c_str());
    } catch (const std::exception& e) {
        std::printf("%-7s failed to run: %s\n", link.name.c_str(), e.what());
    }
}

void runScalingTable(const Options& o, bool ownLogFiles) {
    const std::vector<int> objects = {1, 2, 4, 8};
    std::printf(
        "\n== scaling: Velquin objects on their own threads, each against its own "
        "simulator over TCP, %d sales each, %s (cores: %u, load average %s)\n",
        o.scalingCount, ownLogFiles ? "a log file per object" : "one shared log file",
        std::thread::hardware_concurrency(), loadAverage().c_str());
    std::printf("%-8s %12s %10s %10s %10s %6s\n", "objects", "sales_per_s", "speedup", "median_us",
                "p99_us", "fail");
    std::vector<ScalingPoint> points = runScaling(objects, o.warmup, o.scalingCount, ownLogFiles);
    const double single = points.empty() ? 0 : points.front().salesPerSecond;
    for (const ScalingPoint& p : points) {
        std::printf("%-8d %12.0f %10.2f %10.0f %10.0f %6d\n", p.objects, p.salesPerSecond,
                    single > 0 ? p.salesPerSecond / single : 0.0, p.latency.median, p.latency.p99,
                    p.failures);
    }
}

int intArg(const char* text, const char* name) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 1000000) {
        std::fprintf(stderr, "velquin_e2e: %s needs a number from 1 to 1000000\n", name);
        std::exit(2);
    }
    return static_cast<int>(value);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--count" && hasValue) {
            o.count = intArg(argv[++i], "--count");
        } else if (arg == "--warmup" && hasValue) {
            o.warmup = intArg(argv[++i], "--warmup");
        } else if (arg == "--scaling-count" && hasValue) {
            o.scalingCount = intArg(argv[++i], "--scaling-count");
        } else if (arg == "--links" && hasValue) {
            o.links = argv[++i];
        } else if (arg == "--no-scaling") {
            o.scaling = false;
        } else {
            std::fprintf(stderr,
                         "usage: velquin_e2e [--count N] [--warmup N] [--links tcp,tls,...] "
                         "[--scaling-count N] [--no-scaling]\n");
            std::exit(2);
        }
    }
    return o;
}

}  // namespace
}  // namespace velquin::bench

int main(int argc, char** argv) {
    using namespace velquin::bench;
    const Options o = parse(argc, argv);
    WorkDir dir;
    writeDefaultLogSetting();
    writeFile(kCaFile, velquin::test::testCerts().caPem);

    std::printf(
        "== end to end: credit sale (TenderType 1, TransType 2, Amount \"100\") through "
        "Velquin::ProcessTrans, %d timed after %d warm-up per link\n",
        o.count, o.warmup);
    std::printf(
        "   cpu_us: CPU of the calling thread per sale; records: log records per sale; "
        "bytes: both directions of one sale; load average %s\n",
        loadAverage().c_str());
    printHeader();
    for (const LinkEntry& link : linkTable())
        if (wanted(o, link.name)) runLink(link, o);
    std::printf("peak memory (ru_maxrss) after the links: %ld KiB\n", peakRssKiB());

    if (o.scaling) {
        runScalingTable(o, false);
        runScalingTable(o, true);
        std::printf("peak memory (ru_maxrss) after scaling: %ld KiB\n", peakRssKiB());
    }
    return 0;
}
