// End-to-end cost of a credit sale through the public facade, each link against the floor
// measured in the same run and interleaved with it (bench/e2e/Compare.h), the scaling rows
// (reply size, a full log folder, several objects at once), and the targets they are held
// to. Prints every figure; runs in a temporary working directory, on 127.0.0.1 only.
//
//   velquin_e2e [--count N] [--warmup N] [--only tcp,tls,...] [--scaling-count N]
//               [--no-scaling] [--log-off]
// --only names rows and sections to run: tcp, http, tls, https, serial, replies, folder,
// threads (--links is the same).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Compare.h"
#include "e2e/Sale.h"
#include "e2e/Scaling.h"
#include "e2e/SerialRow.h"
#include "e2e/Stats.h"
#include "support/TestCerts.h"
#include "support/WorkDir.h"

namespace velquin::bench {
namespace {

constexpr const char* kCaFile = "bench-ca.pem";

// count and warmup apply to the links, replies and folder sections; threads takes scalingCount for
// its sales but shares warmup.
struct Options {
    int count = 200;
    int warmup = 20;
    int scalingCount = 300;
    bool scaling = true;
    bool logOff = false;  // LOGSWITCH=0: what the sales cost without their log records
    std::string only;     // comma-separated rows and sections to run; "" for all
};

TlsIdentity tlsIdentity() {
    const test::TestCerts& certs = test::testCerts();
    return {certs.forAddress.certPem, certs.forAddress.keyPem, certs.caPem};
}

// Both sides get commas so that only whole names match: with --only https the list is ",https,",
// which does not contain ",tls,". Spaces are not trimmed, so "tcp, tls" selects tcp alone.
bool wanted(const Options& o, const std::string& name) {
    if (o.only.empty()) return true;
    const std::string list = "," + o.only + ",";
    return list.find("," + name + ",") != std::string::npos;
}

// Cuts the text before its third space, which keeps the three averages: "0.10 0.20 0.30 1/99 7"
// becomes "0.10 0.20 0.30". Each search after the first starts one past the space just found. Text
// with fewer than three spaces comes back whole.
std::string loadAverage() {
    std::string text = readFile("/proc/loadavg");
    std::size_t end = 0;
    for (int field = 0; field < 3 && end != std::string::npos; ++field)
        end = text.find(' ', end + (field ? 1 : 0));
    return text.substr(0, end);
}

// One checked target: what, the measured ratio (or µs), and the bound.
struct Target {
    std::string what;
    double value = 0;
    double bound = 0;
    bool atMost = true;  // value must be <= bound (else >=)
};
// Filled by the sections as they run and printed together at the end; a section that is skipped,
// or a link that throws, adds no entry.
std::vector<Target> g_targets;

void target(std::string what, double value, double bound, bool atMost = true) {
    g_targets.push_back({std::move(what), value, bound, atMost});
}

// A zero or negative divisor gives 0, so a division by zero cannot put inf or nan in a table.
double ratio(double a, double b) {
    return b > 0 ? a / b : 0;
}

struct LinkRow {
    std::string name;   // for --only
    std::string label;  // in the table
    std::string commType;
    FastTerminal::Options options;
};

// The order here is the order of the table. tls and https each name two rows, so --only tls runs
// both the variant without tickets and the one with them.
std::vector<LinkRow> linkRows() {
    using L = FastTerminal::Link;
    const TlsIdentity id = tlsIdentity();
    auto tls = [&](L link, bool tickets) {
        FastTerminal::Options o;
        o.link = link;
        o.tls = true;
        o.tickets = tickets;
        o.identity = id;
        return o;
    };
    FastTerminal::Options http;
    http.link = L::Http;
    return {
        {"tcp", "tcp", "TCP", {}},
        {"http", "http", "HTTP", http},
        {"tls", "tls, no tickets", "SSL", tls(L::Frames, false)},
        {"tls", "tls, tickets", "SSL", tls(L::Frames, true)},
        {"https", "https, no tickets", "HTTPS", tls(L::Http, false)},
        {"https", "https, tickets", "HTTPS", tls(L::Http, true)},
    };
}

// Widths must follow the row format in printCompared; there the resumed share is 6 wide plus its
// percent sign, which fills the 7 of the heading.
void printComparedHeader(const char* first) {
    std::printf("%-18s %9s %9s %9s %9s %6s %8s %9s %9s %7s %5s\n", first, "median", "p99",
                "floor_med", "floor_p99", "ratio", "cpu_us", "floor_cpu", "cpu_above", "resumed",
                "fail");
}

void printCompared(const std::string& label, const Compared& c) {
    std::printf("%-18s %9.0f %9.0f %9.0f %9.0f %6.2f %8.0f %9.0f %9.0f %6.0f%% %5d\n",
                label.c_str(), c.sale.median, c.sale.p99, c.floor.median, c.floor.p99,
                ratio(c.sale.median, c.floor.median), c.saleCpuUs, c.floorCpuUs,
                c.saleCpuUs - c.floorCpuUs, c.resumedShare * 100, c.failures);
    if (c.failures > 0) std::printf("    first failure: %s\n", c.firstFailure.c_str());
}

// A link that throws is reported in its own line and the next one still runs. The serial row
// stands outside that try, so an exception from it ends the whole run in main.
void runLinks(const Options& o) {
    std::printf(
        "\n== links: credit sale (TenderType 1, TransType 2, Amount \"100\"), %d sales after "
        "%d warm-up, each beside a floor exchange against the same terminal (us)\n",
        o.count, o.warmup);
    printComparedHeader("link");
    for (const LinkRow& row : linkRows()) {
        if (!wanted(o, row.name)) continue;
        try {
            Compared c = compareOnLink(row.options, row.commType, kCaFile, o.warmup, o.count);
            printCompared(row.label, c);
            const double r = ratio(c.sale.median, c.floor.median);
            if (row.commType == "TCP") {
                target("TCP sale / floor", r, 1.3);
                // A difference in microseconds, not a ratio, so the bound is an absolute 40 us of
                // extra CPU per sale.
                target("TCP library CPU above the floor's (us)", c.saleCpuUs - c.floorCpuUs, 40);
            } else if (row.commType == "HTTP") {
                target("HTTP sale / floor", r, 1.3);
            } else {
                // The floor makes a full handshake each time, so a sale that resumes its session
                // has to beat it: over a floor of 1000 us the bound is 700 us with tickets and
                // 1300 us without.
                target(row.label + " / full-handshake floor", r, row.options.tickets ? 0.7 : 1.3);
            }
        } catch (const std::exception& e) {
            std::printf("%-18s failed to run: %s\n", row.label.c_str(), e.what());
        }
    }
    if (wanted(o, "serial")) {
        // A tenth of the count but at least 5: the default 200 gives 20 sales, about 2.4 s, and a
        // count of 30 gives 5 rather than 3.
        const int count = std::max(5, o.count / 10);  // 0.12 s a sale
        SerialRow s = runSerialRow(9600, 2, count);
        std::printf(
            "%-18s %9.0f %9.0f %9.0f %9s %6.3f %8.0f   (floor: the terminal's bytes at 9600 "
            "baud; both directions %.0f, the simulator's paced writes alone %.0f; %d sales, "
            "%d failed)\n",
            "serial 9600", s.sale.median, s.sale.p99, s.wireUs, "-", ratio(s.sale.median, s.wireUs),
            s.cpuUs, s.bothWaysUs, s.pacedUs, count, s.failures);
        // Held against the line time of the terminal's bytes alone, not of both directions, with
        // 2% allowed on top.
        target("serial 9600 sale / wire time", ratio(s.sale.median, s.wireUs), 1.02);
    }
}

void runReplySizes(const Options& o) {
    std::printf("\n== reply size over TCP: the reply's host message padded (us)\n");
    printComparedHeader("reply bytes");
    for (std::size_t kb : {1, 10, 100}) {
        FastTerminal::Options options;
        options.replyBytes = kb * 1000;
        Compared c = compareOnLink(options, "TCP", "", o.warmup, o.count);
        // The label is the measured length of the reply frame, which need not equal the size asked
        // for.
        printCompared(std::to_string(c.replyBytes), c);
        if (kb == 100) target("100 KB reply / floor", ratio(c.sale.median, c.floor.median), 1.5);
    }
}

void runLogFolder(const Options& o) {
    // The row label and the target text below spell out 10 000, so a change here has to reach them
    // too.
    constexpr int kFiles = 10000;
    std::printf("\n== log folder over TCP: empty, and with %d other files kept in it (us)\n",
                kFiles);
    FolderCompared f = compareLogFolders(kFiles, o.warmup, o.count);
    std::printf("%-18s %9s %9s\n", "folder", "median", "p99");
    std::printf("%-18s %9.0f %9.0f\n", "empty", f.empty.median, f.empty.p99);
    std::printf("%-18s %9.0f %9.0f   ratio %.2f, %d failed\n", "10 000 files", f.full.median,
                f.full.p99, ratio(f.full.median, f.empty.median), f.failures);
    target("10 000 files in the log folder / empty folder", ratio(f.full.median, f.empty.median),
           1.1);
}

void runThroughput(const Options& o) {
    std::printf(
        "\n== throughput over TCP: objects on their own threads, each against its own fast "
        "terminal, %d sales each; the floor client on as many threads (cores: %u)\n",
        o.scalingCount, std::thread::hardware_concurrency());
    std::printf("%-8s %-10s %11s %11s %6s %9s %9s %5s\n", "objects", "log", "sales_per_s",
                "floor_per_s", "ratio", "median_us", "p99_us", "fail");
    for (bool own : {false, true}) {
        for (int n : {1, 4, 16}) {
            ScalingPoint p = runScalingPoint(n, own, o.warmup, o.scalingCount);
            const double r = ratio(p.salesPerSecond, p.floorPerSecond);
            std::printf("%-8d %-10s %11.0f %11.0f %6.2f %9.0f %9.0f %5d\n", n,
                        own ? "own files" : "shared", p.salesPerSecond, p.floorPerSecond, r,
                        p.latency.median, p.latency.p99, p.failures);
            // Throughput is better when higher, so the last argument turns the bound into a
            // minimum. With a floor of 10000 sales per second, 16 objects need 8000 with their own
            // log files and 5000 with a shared one.
            if (n == 16) {
                target(std::string("16 objects, ") +
                           (own ? "own log files" : "one shared log file") + ": throughput / floor",
                       r, own ? 0.8 : 0.5, false);
            }
        }
    }
}

// Only reports: a MISSED target leaves the exit code at 0.
void printTargets() {
    std::printf("\n== targets\n");
    for (const Target& t : g_targets) {
        const bool met = t.atMost ? t.value <= t.bound : t.value >= t.bound;
        std::printf("%-58s %8.2f  %s %.2f  %s\n", t.what.c_str(), t.value,
                    t.atMost ? "<=" : ">=", t.bound, met ? "met" : "MISSED");
    }
}

// Accepts a decimal number with nothing after it. The end pointer refuses "20x" and an empty text;
// the range refuses 0 and also overflowing values, which strtol clamps to the limits of long. The
// lower bound of 1 keeps the counts that later serve as divisors from being zero. Bad input exits
// with 2.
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
        // A value option that comes last has no value, so it fails its branch and falls through to
        // the usage text and exit code 2.
        const bool hasValue = i + 1 < argc;
        if (arg == "--count" && hasValue) {
            o.count = intArg(argv[++i], "--count");
        } else if (arg == "--warmup" && hasValue) {
            o.warmup = intArg(argv[++i], "--warmup");
        } else if (arg == "--scaling-count" && hasValue) {
            o.scalingCount = intArg(argv[++i], "--scaling-count");
        } else if ((arg == "--only" || arg == "--links") && hasValue) {
            o.only = argv[++i];
        } else if (arg == "--no-scaling") {
            o.scaling = false;
        } else if (arg == "--log-off") {
            o.logOff = true;
        } else {
            std::fprintf(stderr,
                         "usage: velquin_e2e [--count N] [--warmup N] [--only tcp,tls,...] "
                         "[--scaling-count N] [--no-scaling] [--log-off]\n");
            std::exit(2);
        }
    }
    return o;
}

}  // namespace
}  // namespace velquin::bench

int main(int argc, char** argv) {
    using namespace velquin::bench;
    // Parsed before WorkDir exists, because std::exit in parse would skip the destructor of a
    // local object.
    const Options o = parse(argc, argv);
    WorkDir dir;
    writeDefaultLogSetting();
    if (o.logOff) {
        writeFile("LogSetting.ini", "[LOGSETTING]\r\nLOGSWITCH=0\r\nLOGLEVEL=1\r\nLOGDAYS=30\r\n");
        std::printf("== logging switched off (LOGSWITCH=0)\n");
    }
    writeFile(kCaFile, velquin::test::testCerts().caPem);
    std::printf("== end to end (load average %s)\n", loadAverage().c_str());
    std::printf(
        "   median, p99: wall time of one sale; floor: the same bytes against the same "
        "terminal by a bare client (TLS: a full verified handshake each time); ratio: median "
        "over floor median; cpu_us: CPU of the calling thread per sale; cpu_above: over the "
        "floor client's; resumed: the library's handshakes that resumed a session\n");
    // An exception from the serial row or a scaling section ends up here and returns 1 before any
    // target is printed.
    try {
        runLinks(o);
        // --no-scaling wins over --only: given --only threads as well, neither a link row nor the
        // threads section runs.
        if (o.scaling) {
            if (wanted(o, "replies")) runReplySizes(o);
            if (wanted(o, "folder")) runLogFolder(o);
            if (wanted(o, "threads")) runThroughput(o);
        }
    } catch (const std::exception& e) {
        std::printf("failed to run: %s\n", e.what());
        return 1;
    }
    // ru_maxrss is a high-water mark for the process, so it covers all sections run so far.
    std::printf("\npeak memory (ru_maxrss): %ld KiB; load average now %s\n", peakRssKiB(),
                loadAverage().c_str());
    printTargets();
    return 0;
}
