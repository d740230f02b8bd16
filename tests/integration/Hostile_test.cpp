// A hostile terminal on every link: garbage, frames without end or past every size bound,
// bytes that trickle, NAKs and status reports without end, malformed replies of every
// family, signatures built to escape their folder or to exhaust memory, extra items whose
// keys are no XML names, and connections closed at every stage. Whatever the terminal
// does, each transaction must end with a clear result within its deadline, leave nothing
// outside the signature folders, keep its memory and its texts bounded and its log
// readable record by record.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <pugixml.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "log/Log.h"
#include "sim/Protocol.h"
#include "sim/Script.h"
#include "support/LinkFixtures.h"
#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sim::Step;
using test::Family;
using test::LinkFront;
using test::LinkKind;

// Protocol windows (9 s ACK wait, 3 s serial answers, 1 s after a reply) pass this many
// times faster; the simulator keeps real time.
constexpr double kSpeedUp = 10;
// The time-out of the cases that end at the deadline, in protocol milliseconds.
constexpr const char* kShort = "2000";
// Real time a transaction may take beyond its time-out; only reached when one hangs.
constexpr auto kHangSlack = std::chrono::seconds(5);
// Memory the whole table may add to the process's peak, far above what it needs. The
// address sanitizer keeps freed memory in quarantine for a while, so its builds get a bound
// that only a runaway allocation passes.
#if defined(__SANITIZE_ADDRESS__)
#define VELQUIN_TEST_QUARANTINE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELQUIN_TEST_QUARANTINE 1
#endif
#endif
#ifdef VELQUIN_TEST_QUARANTINE
constexpr long kMaxGrowthKiB = 1024 * 1024;
#else
constexpr long kMaxGrowthKiB = 256 * 1024;
#endif
// Most log bytes one transaction may write, whatever the terminal sends: its budget and
// the few records that count what went beyond it.
constexpr uintmax_t kMaxLogBytes = (1u << 20) + (16u << 10);
// Longest text a response may hold: a reply is at most one frame of 1 MiB.
constexpr size_t kMaxText = 2u << 20;

const std::string FS(1, sim::kFs);
const std::string kAckByte(1, sim::kAck);
const std::string kControlBytes = {sim::kEot, sim::kAck, sim::kNak};
const std::string US(1, sim::kUs);

std::string fields(const std::vector<std::string>& parts) {
    return sim::join(parts, sim::kFs);
}

std::string items(const std::vector<std::string>& parts) {
    return sim::join(parts, sim::kUs);
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Seeded, so every run sends the same bytes; none of the bytes in `without`.
std::string randomBytes(size_t count, uint32_t seed, std::string_view without = {}) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out;
    out.reserve(count);
    while (out.size() < count) {
        char c = static_cast<char>(byte(gen));
        if (without.find(c) == std::string_view::npos) out += c;
    }
    return out;
}

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

std::string http200(const std::string& body, bool withLength = true) {
    return sim::httpResponse(200, "OK", body, withLength);
}

// Writes `chunk` up to `times` times, pausing `gap` between writes, until the connection
// ends or the row is over (`done`): a terminal that never stops.
Step endless(std::string chunk, size_t times, sim::Duration gap, const std::atomic<bool>* done) {
    return Step::custom("endless", [=](const sim::Request&, sim::Session& s) {
        for (size_t i = 0; i < times && !done->load(); ++i) {
            if (!s.write(chunk)) return false;
            if (gap.count() > 0 && !s.pause(gap)) return false;
        }
        return true;
    });
}

// What the terminal does; nullopt when the case means nothing on that link.
using ScriptFor = std::function<std::optional<sim::Script>(const LinkFront&)>;

// A script for the byte links (TCP, serial, TLS) and one for the HTTP links.
ScriptFor both(sim::Script bytes, sim::Script http) {
    return [=](const LinkFront& f) -> std::optional<sim::Script> {
        return test::isHttp(f.kind()) ? http : bytes;
    };
}
ScriptFor bytesOnly(sim::Script bytes) {
    return [=](const LinkFront& f) -> std::optional<sim::Script> {
        if (test::isHttp(f.kind())) return std::nullopt;
        return bytes;
    };
}
ScriptFor httpOnly(sim::Script http) {
    return [=](const LinkFront& f) -> std::optional<sim::Script> {
        if (!test::isHttp(f.kind())) return std::nullopt;
        return http;
    };
}
// The well-behaved exchange around a reply body of the case's own.
ScriptFor replying(std::string body) {
    return [=](const LinkFront& f) -> std::optional<sim::Script> {
        return f.exchange(sim::fixedBody(body));
    };
}

enum class Want {
    Failure,  // ERROR or TimeOut
    Ok,       // OK and a response
    Clear,    // either, as long as code, text and response agree
};

struct Case {
    const char* label;
    ScriptFor script;
    Family family = Family::Batch;
    const char* timeout = "20000";
    Want want = Want::Clear;
    const char* msg = nullptr;                        // the exact result text, when it is fixed
    std::function<void(Velquin&)> check = nullptr;    // more checks of the outcome
    std::function<void(Velquin&)> request = nullptr;  // instead of the family's plain one
    // A reply longer than a serial packet may be (5120 bytes), which that link refuses.
    bool pastSerialPacket = false;
};

// The files a transaction may leave: today's log files beside it and whatever lies in the
// signature folders. Everything else below `root` is listed.
std::vector<std::string> strayFiles(const fs::path& root, const fs::path& work) {
    std::vector<std::string> stray;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path p = it->path();
        if (it->is_directory(ec)) continue;
        const fs::path rel = p.lexically_relative(work);
        const std::string text = rel.generic_string();
        const bool log =
            rel.parent_path().empty() && text.rfind("POSLog", 0) == 0 && rel.extension() == ".txt";
        const bool signature = text.rfind("img/receipt/", 0) == 0 || text.rfind("sigs/", 0) == 0;
        if (!log && !signature) stray.push_back(p.lexically_relative(root).generic_string());
    }
    return stray;
}

class HostileTerminal : public test::InTempDir {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(kSpeedUp); }

    // The library works two folders down, so a name that climbs out of the signature
    // folder still lands inside the temporary tree, where the check finds it.
    void SetUp() override {
        InTempDir::SetUp();
        m_work = dir() / "up1" / "up2" / "work";
        fs::create_directories(m_work);
        fs::create_directory(m_work / "sigs");
        fs::current_path(m_work);
    }

    // Runs every case over every link and checks what holds whatever the terminal did.
    void runTable(const std::vector<Case>& table) {
        const long peakBefore = peakKiB();
        for (LinkKind kind : test::allLinks()) {
            for (const Case& row : table) runRow(kind, row);
        }
        EXPECT_LT(peakKiB() - peakBefore, kMaxGrowthKiB) << "peak memory grew by KiB";
    }

    void runRow(LinkKind kind, const Case& row) {
        SCOPED_TRACE(std::string(test::linkName(kind)) + ": " + row.label);
        m_rowDone = false;
        auto front = std::make_unique<LinkFront>(kind);
        std::optional<sim::Script> script = row.script(*front);
        if (!script) return;  // the case means nothing on this link
        front->terminal().addScript(*script);
        fs::remove(test::todaysLogFile());
        const std::string earlier = "a record of an earlier transaction";
        Log().writeLog(LOG_DEBUG, "Velquin", 1, "Velquin::Velquin::ProcessTrans", earlier);
        const uintmax_t earlierBytes = fs::file_size(test::todaysLogFile());

        Velquin pos;
        pos.setCommSetting(front->setting(row.timeout));
        if (row.request) {
            row.request(pos);
        } else {
            test::setRequest(pos, row.family);
        }
        const auto start = std::chrono::steady_clock::now();
        const ProcessTransResult result = pos.ProcessTrans();
        const auto took = std::chrono::steady_clock::now() - start;
        m_rowDone = true;
        front.reset();

        const auto deadline =
            std::chrono::milliseconds(static_cast<int64_t>(std::stoll(row.timeout) / kSpeedUp));
        EXPECT_LT(took, deadline + kHangSlack) << "the transaction did not end in time";
        std::optional<test::ResponseTexts> response = test::responseOf(pos, row.family);
        const bool ok = result.Code == ProcessTransResultCode::OK;
        // A failed unpack may leave a response behind (the batch family does), a success never
        // comes without one.
        if (ok) {
            EXPECT_TRUE(response.has_value()) << "\"" << result.Msg << "\"";
        }
        EXPECT_FALSE(result.Msg.empty());
        for (char c : result.Msg) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "result text";
        }
        const bool refused = row.pastSerialPacket && kind == LinkKind::Serial;
        if (row.want == Want::Failure || refused) {
            EXPECT_FALSE(ok) << "\"" << result.Msg << "\"";
        } else if (row.want == Want::Ok) {
            EXPECT_TRUE(ok) << test::codeName(result.Code) << " \"" << result.Msg << "\"";
        }
        if (row.msg != nullptr) {
            EXPECT_EQ(result.Msg, row.msg);
        }
        if (response) {
            EXPECT_LE(response->resultTxt.size(), kMaxText);
            EXPECT_LE(response->extData.size(), kMaxText);
        }
        if (row.check && !refused) row.check(pos);

        checkLog();
        // The transaction added at most its budget to the log, and the records before it
        // are still there.
        uintmax_t logBytes = 0;
        for (const fs::path& f : test::logFilesBelow(dir())) logBytes += fs::file_size(f);
        EXPECT_LT(logBytes - earlierBytes, kMaxLogBytes);
        const std::string log = test::readFile(test::todaysLogFile());
        EXPECT_NE(log.substr(0, log.find("\r\n")).find(earlier), std::string::npos)
            << "the earlier record is gone";
        EXPECT_NE(test::readFile(test::todaysLogFile()).find("ProcessTrans Start..."),
                  std::string::npos);
        EXPECT_EQ(strayFiles(dir(), m_work), std::vector<std::string>{});
    }

    // Every record of every log file is whole and well formed.
    void checkLog() {
        for (const fs::path& file : test::logFilesBelow(dir())) {
            std::optional<std::vector<std::string>> records = test::recordsOf(file);
            ASSERT_TRUE(records.has_value()) << file << " holds a broken line";
            size_t bad = 0;
            for (const std::string& r : *records) {
                if (!test::isWellFormedRecord(r) && bad++ < 3) {
                    ADD_FAILURE() << "malformed record: " << r.substr(0, 300);
                }
            }
        }
    }

    fs::path m_work;
    // Set once a row's transaction has ended: the endless steps of the row stop then.
    std::atomic<bool> m_rowDone{false};
};

TEST_F(HostileTerminal, GarbageFloodsAndBoundsEndWithAClearResult) {
    const std::atomic<bool>* stop = &m_rowDone;
    const std::string status = sim::replyFrame(sim::statusBody("7"));
    const std::string hugeBody =
        fields({"B01", "1.40", "000000", "OK", std::string(3u << 20, 'x')});
    const std::string openFrame = std::string(1, sim::kStx) + "0" + FS + "B01" + FS;
    const std::string reply = sim::replyFrame(fields({"B01", "1.40", "000000", "OK"}));

    std::vector<size_t> everyByte;
    for (size_t i = 1; i < reply.size(); ++i) everyByte.push_back(i);
    std::vector<size_t> everyFourBytes;
    for (size_t i = 4; i < http200(reply).size(); i += 4) everyFourBytes.push_back(i);

    const std::vector<Case> table = {
        {"random bytes after the ACK",
         both({Step::ack(), Step::bytes(randomBytes(64 << 10, 1))},
              {sim::httpRaw(randomBytes(64 << 10, 1))}),
         Family::Batch, kShort, Want::Failure},
        {"random bytes without a control byte after the ACK",
         both({Step::ack(), Step::bytes(randomBytes(256 << 10, 3, kControlBytes))},
              {sim::httpRaw(randomBytes(256 << 10, 3, kControlBytes))}),
         Family::Batch, kShort, Want::Failure},
        {"random bytes instead of the ACK",
         both({Step::bytes(randomBytes(256 << 10, 2, kAckByte))},
              {sim::httpRaw(http200(randomBytes(4096, 2)))}),
         Family::Batch, kShort, Want::Failure},
        {"junk in small pieces instead of the ACK",
         bytesOnly({endless(std::string(1024, 'j'), 9000, 1ms, stop)}), Family::Batch, "20000",
         Want::Failure},
        {"a frame that never ends",
         both({Step::ack(), Step::bytes(openFrame),
               endless(std::string(4096, 'a'), 1024, 0ms, stop)},
              {sim::httpRaw("HTTP/1.1 200 OK\r\n\r\n" + openFrame),
               endless(std::string(4096, 'a'), 1024, 0ms, stop)}),
         Family::Batch, kShort, Want::Failure},
        {"a reply far over every size bound",
         both({Step::ack(), Step::replyUntilAck(sim::fixedBody(hugeBody))},
              {sim::httpReply(hugeBody)}),
         Family::Batch, kShort, Want::Failure},
        {"a length far over the bound",
         httpOnly({sim::httpRaw("HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n" + reply)}),
         Family::Batch, kShort, Want::Failure},
        {"headers that never end",
         httpOnly({endless("X-Padding: " + std::string(4000, 'p') + "\r\n", 1024, 0ms, stop)}),
         Family::Batch, kShort, Want::Failure},
        {"the reply trickles in byte by byte",
         both({Step::ack(),
               Step::reply(sim::fixedBody(fields({"B01", "1.40", "000000", "OK"})),
                           sim::splitAt(everyByte, 15ms)),
               Step::waitAck(), Step::eot()},
              {sim::httpRaw(http200(reply), sim::splitAt(everyFourBytes, 15ms))}),
         Family::Batch, "20000", Want::Clear},
        {"junk trickles in until the deadline",
         both({Step::ack(), endless("x", 400, 10ms, stop)}, {endless("x", 400, 10ms, stop)}),
         Family::Batch, kShort, Want::Failure},
        {"NAKs without end",
         both({endless(std::string(1, sim::kNak), 2000, 2ms, stop)},
              {endless(std::string(1, sim::kNak), 2000, 2ms, stop)}),
         Family::Batch, kShort, Want::Failure},
        {"a flood of status reports and nothing else",
         both({Step::ack(), Step::bytes(repeated(status, 2000))},
              {sim::httpRaw(repeated(http200(status), 2000))}),
         Family::Batch, kShort, Want::Failure},
        {"status reports without end",
         both({Step::ack(), endless(status, 20000, 1ms, stop)},
              {endless(http200(status), 20000, 1ms, stop)}),
         Family::Batch, kShort, Want::Failure},
        // The TLS link gives up after six receive cycles, and every report is one.
        {"a flood of status reports, then the reply",
         both({Step::ack(), Step::bytes(repeated(status, 500)), Step::reply(sim::accepted()),
               Step::waitAck(), Step::eot()},
              {sim::httpRaw(repeated(http200(status), 500)), sim::httpReply(sim::accepted())}),
         Family::Batch, "20000", Want::Clear, nullptr,
         [](Velquin& pos) { EXPECT_EQ(pos.GetReportedStatus(), 7); }},
        {"four status reports, then the reply",
         both({Step::ack(), Step::bytes(repeated(status, 4)), Step::reply(sim::accepted()),
               Step::waitAck(), Step::eot()},
              {sim::httpRaw(repeated(http200(status), 4)), sim::httpReply(sim::accepted())}),
         Family::Batch, "20000", Want::Ok, nullptr,
         [](Velquin& pos) { EXPECT_EQ(pos.GetReportedStatus(), 7); }},
    };
    runTable(table);
}

TEST_F(HostileTerminal, AConnectionClosedAtEveryStageEndsTheTransaction) {
    const std::string body = fields({"B01", "1.40", "000000", "OK"});
    const std::string response = http200(sim::replyFrame(body));
    const size_t headerEnd = response.find("\r\n\r\n") + 4;
    auto partial = [](size_t n) {
        return sim::Script{Step::ack(), Step::partialReply(sim::accepted(), n), Step::close()};
    };
    auto partialHttp = [&](size_t n) {
        return sim::Script{sim::httpRaw(response.substr(0, n)), Step::close()};
    };
    const std::vector<Case> table = {
        {"closed at once", both({Step::close()}, {Step::close()}), Family::Batch, kShort,
         Want::Failure},
        {"closed after the ACK", bytesOnly({Step::ack(), Step::close()}), Family::Batch, kShort,
         Want::Failure},
        {"closed after the STX", both(partial(1), partialHttp(5)), Family::Batch, kShort,
         Want::Failure},
        {"closed inside the head", both(partial(3), partialHttp(headerEnd - 2)), Family::Batch,
         kShort, Want::Failure},
        {"closed inside the body", both(partial(12), partialHttp(headerEnd + 6)), Family::Batch,
         kShort, Want::Failure},
        {"closed before the check byte",
         both(partial(body.size() + 4), partialHttp(response.size() - 1)), Family::Batch, kShort,
         Want::Failure},
        {"closed before the library acknowledged",
         bytesOnly({Step::ack(), Step::reply(sim::accepted()), Step::close()}), Family::Batch,
         kShort, Want::Clear},
        // A serial line that hangs up after the reply is a read error there.
        {"closed after the acknowledged reply",
         both({Step::ack(), Step::reply(sim::accepted()), Step::waitAck(), Step::close()},
              {sim::httpReply(sim::accepted()), Step::close()}),
         Family::Batch, kShort, Want::Clear},
        {"closed after a status report",
         both({Step::ack(), Step::status(3), Step::close()}, {sim::httpStatus(3), Step::close()}),
         Family::Batch, kShort, Want::Failure},
    };
    runTable(table);
}

TEST_F(HostileTerminal, MalformedRepliesOfEveryFamilyAreRefusedOrReadSafely) {
    std::vector<std::string> tooMany = {"B01", "1.40", "000000", "OK"};
    for (int i = 0; i < 40; ++i) tooMany.push_back("f" + std::to_string(i));
    auto withCommand = [](std::vector<std::string> parts, const char* command) {
        parts[0] = command;
        return parts;
    };
    const std::string account = items({"1111", "0", "1230", "", "", "", "ZZ"});
    const std::vector<Case> table = {
        {"payment: a card code that is no card code",
         replying(fields({"T01", "1.40", "000000", "OK", items({"000000", "APPROVED"}), "01", "100",
                          account, "1"})),
         Family::Payment, "20000", Want::Failure, "UNPACK ERROR"},
        {"payment: amounts that are no numbers",
         replying(fields(
             {"T01", "1.40", "000000", "OK", "", "01", items({"1e9x", "", "", "-"}), "", "1"})),
         Family::Payment, "20000", Want::Ok},
        {"payment: more fields than any payment reply has",
         replying(fields(withCommand(tooMany, "T01"))), Family::Payment, "20000", Want::Failure,
         "UNPACK ERROR"},
        {"manage: more fields than any management reply has",
         replying(fields(withCommand(tooMany, "A03"))), Family::Manage, "20000", Want::Failure,
         "UNPACK ERROR"},
        {"batch: more fields than any batch reply has", replying(fields(tooMany)), Family::Batch,
         "20000", Want::Failure, "UNPACK ERROR"},
        {"batch: counts that are no numbers",
         replying(
             fields({"B01", "1.40", "000000", "OK", "x=y=z", "-=--=", "99999999999999999999"})),
         Family::Batch, "20000", Want::Clear},
        {"report: more fields than any report reply has",
         replying(fields(withCommand(tooMany, "R01"))), Family::Report, "20000", Want::Failure,
         "UNPACK ERROR"},
        {"report: totals that are no numbers",
         replying(fields({"R01", "1.40", "000000", "OK", "01",
                          "x=1e99=-=99999999999999999999=a=b=c=d=e=f=g=h=i"})),
         Family::Report, "20000", Want::Clear},
        {"a reply without a command code", replying(fields({"1x", "1.40", "000000", "OK"})),
         Family::Batch, "20000", Want::Failure, "UNPACK ERROR"},
        {"a reply of one character", replying("X"), Family::Batch, "20000", Want::Failure},
        {"an empty reply", replying(""), Family::Batch, "20000", Want::Failure, "RECV DATA ERROR"},
    };
    runTable(table);
}

// A credit sale reply whose trace group names the signature (RefNum, Timestamp) and whose
// additional group carries it.
std::string signedSale(const std::string& refNum, const std::string& timestamp,
                       const std::string& signature) {
    return fields({"T01", "1.40", "000000", "OK", items({"000000", "APPROVED", "123456"}), "01",
                   "100", "", items({refNum, "", timestamp}), "", "", "", "SIGNDATA=" + signature});
}

// The stored signature: a file below `folder` whose name stayed one harmless component.
void expectStoredIn(Velquin& pos, const std::string& folder, const std::string& signature) {
    const PaymentResponse* r = pos.getPaymentResponse();
    ASSERT_NE(r, nullptr);
    const std::string name = r->SigFileName.value_or("");
    const fs::path file = folder == "img/receipt" ? fs::path(name) : fs::path(folder) / name;
    EXPECT_EQ(file.parent_path(), fs::path(folder)) << name;
    EXPECT_NE(file.filename().string().front(), '.') << name;
    EXPECT_LE(file.filename().string().size(), 120u) << name;
    EXPECT_EQ(test::readFile(file), signature) << name;
}

// The picture beside a stored payment signature, when one was drawn.
bool hasPicture(Velquin& pos) {
    const PaymentResponse* r = pos.getPaymentResponse();
    return r != nullptr && fs::exists(r->SigFileName.value_or("") + ".PNG");
}

TEST_F(HostileTerminal, SignaturesStayInTheirFolderAndWithinBounds) {
    const std::string corners = "0,0^2147483647,2147483647^-2147483648,-2147483648^0,65535^";
    // Within the conversion's limit of 10 000 pixels a side, but 400 MB of pixels: no picture
    // is drawn for it unasked.
    const std::string wide = "0,0^9979,9979^0,65535^";
    std::string manyPoints;
    for (int i = 0; manyPoints.size() < (600u << 10); ++i)
        manyPoints += std::to_string(i % 300) + "," + std::to_string(i % 200) + "^";
    auto saleWithFolder = [](const std::string& folder) {
        return [folder](Velquin& pos) {
            PaymentRequest sale = test::creditSale();
            sale.SigSavePath = folder;
            pos.setPaymentRequest(sale);
        };
    };
    const std::vector<Case> table = {
        {"coordinates at the ends of 32 bits",
         replying(signedSale("12", "20261222101010", corners)), Family::Payment, "20000", Want::Ok,
         nullptr,
         [=](Velquin& pos) {
             expectStoredIn(pos, "img/receipt", corners);
             EXPECT_FALSE(hasPicture(pos));
         }},
        {"points far apart", replying(signedSale("12", "20261222101011", wide)), Family::Payment,
         "20000", Want::Ok, nullptr,
         [=](Velquin& pos) {
             expectStoredIn(pos, "img/receipt", wide);
             EXPECT_FALSE(hasPicture(pos));
         }},
        {"a hundred thousand points", replying(signedSale("12", "20261222101012", manyPoints)),
         Family::Payment, "20000", Want::Ok, nullptr,
         [=](Velquin& pos) {
             expectStoredIn(pos, "img/receipt", manyPoints);
             EXPECT_TRUE(hasPicture(pos));
         },
         nullptr, true},
        {"a time stamp that climbs out of the folder",
         replying(signedSale("../../x", "../../etc", "1,1^2,2^")), Family::Payment, "20000",
         Want::Ok, nullptr,
         [](Velquin& pos) {
             expectStoredIn(pos, "img/receipt", "1,1^2,2^");
             EXPECT_TRUE(hasPicture(pos));
         }},
        {"a time stamp that is an absolute path", replying(signedSale("1", "/etc/passwd", "1,1^")),
         Family::Payment, "20000", Want::Ok, nullptr,
         [](Velquin& pos) { expectStoredIn(pos, "sigs", "1,1^"); }, saleWithFolder("sigs")},
        {"a name of a hundred kilobytes",
         replying(signedSale("1", std::string(100000, 'N'), "1,1^")), Family::Payment, "20000",
         Want::Ok, nullptr, [](Velquin& pos) { expectStoredIn(pos, "img/receipt", "1,1^"); },
         nullptr, true},
        {"a management signature at the ends of 32 bits",
         replying(fields({"A09", "1.40", "000000", "OK", "100", "100", corners})), Family::Manage,
         "20000", Want::Ok, nullptr,
         [=](Velquin& pos) {
             const ManageResponse* r = pos.getManageResponse();
             ASSERT_NE(r, nullptr);
             const fs::path file = r->SigFileName.value_or("");
             EXPECT_EQ(file.parent_path(), fs::path("img/receipt"));
             EXPECT_EQ(test::readFile(file), corners);
         },
         [](Velquin& pos) {
             ManageRequest request;
             request.TransType = 5;  // GETSIGNATURE
             request.EDCType = 0;
             pos.setManageRequest(request);
         }},
    };
    runTable(table);
}

// Whether every element of an ExtData fragment parses as XML.
bool parsesAsXml(const std::string& fragment) {
    pugi::xml_document doc;
    return doc.load_string(("<ExtData>" + fragment + "</ExtData>").c_str()).status ==
           pugi::status_ok;
}

TEST_F(HostileTerminal, ExtraItemKeysThatAreNoXmlNamesStayOutOfExtData) {
    const std::string badKeys =
        items({"1ABC=one", "a b=two", "<x>=three", "x\"y=four", "=five", "a&b=six", "TABLE=5"});
    const std::vector<Case> table = {
        {"payment reply",
         replying(fields(
             {"T01", "1.40", "000000", "OK", "", "01", "100", "", "1", "", "", "", badKeys})),
         Family::Payment, "20000", Want::Ok, nullptr,
         [](Velquin& pos) {
             const std::string ext = pos.getPaymentResponse()->ExtData.value_or("");
             EXPECT_TRUE(parsesAsXml(ext)) << ext;
             EXPECT_NE(ext.find("<TableNum>5</TableNum>"), std::string::npos) << ext;
             EXPECT_EQ(ext.find("three"), std::string::npos) << ext;
         }},
        {"management reply",
         replying(fields({"A03", "1.40", "000000", "OK", "v", "", "", "", "", badKeys})),
         Family::Manage, "20000", Want::Ok, nullptr,
         [](Velquin& pos) {
             const std::string ext = pos.getManageResponse()->ExtData.value_or("");
             EXPECT_TRUE(parsesAsXml(ext)) << ext;
             EXPECT_NE(ext.find("<TableNum>5</TableNum>"), std::string::npos) << ext;
             EXPECT_EQ(ext.find("three"), std::string::npos) << ext;
         }},
    };
    runTable(table);
}

// Texts from the terminal reach records (the result text of a declined reply in the summary
// record, stray bytes before a frame in a frame record) but can never end one and start
// another: with a forged record inside them the log has as many records as with a plain
// text, each of them well formed.
TEST_F(HostileTerminal, TextsFromTheTerminalCannotForgeLogRecords) {
    const std::string forged =
        "\r\n{}[2026-01-01 00:00:00:000]ERROR:[Velquin-1 ] Velquin::Velquin::ProcessTrans [ 1 ] "
        "{} : forged\r\n\n\r";
    struct Variant {
        const char* label;
        std::string resultText;
        std::string stray;  // bytes before the reply frame
    } variants[] = {
        {"plain texts", "DECLINED", "stray bytes"},
        {"texts holding a forged record", "DECLINED" + forged, "stray" + forged},
    };
    for (LinkKind kind : test::allLinks()) {
        std::vector<size_t> counts;
        for (const Variant& v : variants) {
            SCOPED_TRACE(std::string(test::linkName(kind)) + ": " + v.label);
            LinkFront front(kind);
            const std::string body = fields({"B01", "1.40", "100021", v.resultText});
            if (test::isHttp(kind)) {
                front.terminal().addScript({sim::httpReply(body)});
            } else {
                front.terminal().addScript({Step::ack(),
                                            Step::bytes(v.stray + sim::replyFrame(body)),
                                            Step::waitAck(), Step::eot()});
            }
            fs::remove(test::todaysLogFile());
            Velquin pos;
            pos.setCommSetting(front.setting());
            pos.setBatchRequest(test::batchClose());
            const ProcessTransResult& result = pos.ProcessTrans();
            ASSERT_EQ(result.Code, ProcessTransResultCode::OK) << result.Msg;
            ASSERT_NE(pos.getBatchResponse(), nullptr);
            EXPECT_EQ(pos.getBatchResponse()->ResultTxt.value_or(""), v.resultText);

            std::optional<std::vector<std::string>> records =
                test::recordsOf(test::todaysLogFile());
            ASSERT_TRUE(records.has_value()) << "a record was split";
            for (const std::string& r : *records) EXPECT_TRUE(test::isWellFormedRecord(r)) << r;
            size_t summaries = 0;
            for (const std::string& r : *records)
                summaries += r.find("Fail!,ResultTxt =DECLINED") != std::string::npos;
            EXPECT_EQ(summaries, 1u);
            counts.push_back(records->size());
        }
        EXPECT_EQ(counts[0], counts[1]) << test::linkName(kind);
    }
}

}  // namespace
}  // namespace velquin
