#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "log/Log.h"
#include "log/LogFile.h"
#include "platform/Process.h"
#include "support/TempDir.h"
#include "support/TestSystem.h"

namespace velquin {
namespace {

using test::InTempDir;
using test::readFile;
using test::readLines;
using test::todaysLogFile;

const char* const kTime = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3})";

class LogRecord : public InTempDir {};

TEST_F(LogRecord, LayoutOfDebugAndErrorRecords) {
    Log log;
    EXPECT_EQ(log.logFile, todaysLogFile().string());
    log.writeLog(LOG_DEBUG, "Velquin", 123, "Velquin::Velquin::ProcessTrans",
                 "ProcessTrans Start...");
    log.setClientID("POS-7");
    log.setCurrentCom("UART", "COM1");
    log.writeLog(LOG_ERROR, "packBatch", 45, "Velquin::packBatch::packItems", "no command");

    const std::string tid = std::to_string(platform::threadId());
    // Two blanks before "{" in a debug record, one in an error record.
    const std::regex debug(std::string(R"(\{\}\[)") + kTime +
                           R"(\]DEBUG:\[Velquin-123 \] Velquin::Velquin::ProcessTrans \[ )" + tid +
                           R"( \]  \{\} : ProcessTrans Start\.\.\.)");
    const std::regex error(std::string(R"(\{POS-7\}\[)") + kTime +
                           R"(\]ERROR:\[packBatch-45 \] Velquin::packBatch::packItems \[ )" + tid +
                           R"( \] \{COM1\} : no command)");
    auto lines = readLines(todaysLogFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], debug)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], error)) << lines[1];

    // Every record ends with CR LF, and the file has nothing else (no byte-order mark).
    std::string bytes = readFile(todaysLogFile());
    EXPECT_EQ(bytes.substr(0, 1), "{");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(bytes.size(), lines[0].size() + lines[1].size() + 4);
}

TEST_F(LogRecord, EachThreadShowsItsOwnId) {
    Log log;
    log.writeLog(LOG_DEBUG, "Velquin", 1, "f", "main");
    int64_t other = 0;
    std::thread worker([&] {
        other = platform::threadId();
        log.writeLog(LOG_DEBUG, "Velquin", 2, "f", "worker");
    });
    worker.join();
    auto lines = readLines(todaysLogFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" [ " + std::to_string(platform::threadId()) + " ]  {} : main"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(" [ " + std::to_string(other) + " ]  {} : worker"), std::string::npos)
        << lines[1];
    EXPECT_NE(other, platform::threadId());
}

TEST_F(LogRecord, TextsFromOutsideCannotBreakTheLine) {
    Log log;
    log.setClientID(std::string("id\r\n"));
    log.setCurrentCom("TCP", "host\n");
    log.writeLog(LOG_ERROR, "Velquin", 1, "f", "result text\r\nsecond line\x7f");
    auto lines = readLines(todaysLogFile());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 13), "{id[0d][0a]}[");
    EXPECT_NE(lines[0].find("{host[0a]} : result text[0d][0a]second line\x7f"), std::string::npos)
        << lines[0];
}

TEST_F(LogRecord, LoggedFramesAreMasked) {
    Log log;
    std::string frame = Log::bracketText(
        "\x02T00\x1c"
        "1.40\x1c"
        "01\x1c"
        "100\x1c"
        "4111111111111111\x1f"
        "1225\x1f"
        "123\x1c\x03");
    log.writeLog(LOG_DEBUG, "Velquin", 1, "Velquin::Velquin::ConvertMessage",
                 "Send Message =" + frame);
    log.writeLog(LOG_DEBUG, "Velquin", 2, "f", "Frame " + frame);
    auto lines = readLines(todaysLogFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[1c]************1111[1f]****[1f]***[1c]"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("[1c]4111111111111111[1f]1225[1f]123[1c]"), std::string::npos)
        << lines[1];
}

TEST_F(LogRecord, LinkTypeIsPerThread) {
    Log log;
    log.setCurrentCom("TCP", "127.0.0.1");
    std::string seenByOther = "unset";
    std::thread other([&] {
        seenByOther = Log::getCurrentCom();
        Log mine;
        mine.setCurrentCom("UART", "COM2");
    });
    other.join();
    EXPECT_EQ(seenByOther, "");
    EXPECT_EQ(Log::getCurrentCom(), "TCP");  // the other thread's value did not leak here
    log.setCurrentCom("", "");
    EXPECT_EQ(Log::getCurrentCom(), "");
}

TEST_F(LogRecord, FileOverThirtyMiBIsKeptAndTheDayGoesOnInItsNextPart) {
    struct Row {
        std::uintmax_t size;
        bool nextPart;
    };
    const Row rows[] = {{LOG_FILE_LIMIT + 1, true}, {LOG_FILE_LIMIT, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "size " << row.size);
        Log log;
        const std::string part1 = logFilePart(log.logFile, 1);
        {
            // A sparse file: the length is all that counts.
            test::writeFile(log.logFile, "");
            std::filesystem::resize_file(log.logFile, row.size);
        }
        log.writeLog(LOG_DEBUG, "Velquin", 1, "f", "after the guard");
        const std::uintmax_t size = std::filesystem::file_size(log.logFile);
        if (row.nextPart) {
            log.writeLog(LOG_DEBUG, "Velquin", 2, "f", "and one more");
            EXPECT_EQ(size, row.size);  // the full part keeps every earlier record
            auto lines = readLines(part1);
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_NE(lines[0].find("} : after the guard"), std::string::npos);
            EXPECT_NE(lines[1].find("} : and one more"), std::string::npos);
        } else {
            EXPECT_GT(size, row.size);
            EXPECT_LT(size, row.size + 400);
            EXPECT_FALSE(std::filesystem::exists(part1));
        }
        std::filesystem::remove(log.logFile);
        std::filesystem::remove(part1);
    }
}

// A day's log is bounded: once its last part is full one record says so, in a part of its
// own, and the rest of the day's records are dropped; the oldest records stay. Lowered
// bounds stand for the default 10 parts of 30 MiB.
TEST_F(LogRecord, TheDayStopsAtItsBoundWithOneRecordThatSaysSo) {
    namespace fs = std::filesystem;
    const LogDayBounds bounds{300, 3};
    auto record = [](int i) { return "record " + std::to_string(i) + std::string(100, '.'); };
    std::string name;
    {
        Log log;
        log.setDayBounds(bounds);
        name = log.logFile;
        for (int i = 0; i < 40; ++i) log.writeLog(LOG_DEBUG, "Velquin", 1, "f", record(i));
    }
    {
        Log next;  // the next transaction finds the day closed and adds nothing
        next.setDayBounds(bounds);
        next.writeLog(LOG_DEBUG, "Velquin", 2, "f", "later transaction");
        next.writeLog(LOG_ERROR, "Velquin", 3, "f", "later error");
    }
    std::vector<std::string> kept;
    for (int part = 0; part < bounds.parts; ++part) {
        SCOPED_TRACE(part);
        const std::string file = logFilePart(name, part);
        // Each part passes its bound by the one record that found it not yet full.
        EXPECT_GT(fs::file_size(file), 300u);
        EXPECT_LT(fs::file_size(file), 300u + 250);
        for (const std::string& line : readLines(file)) kept.push_back(line);
    }
    ASSERT_FALSE(kept.empty());
    for (size_t i = 0; i < kept.size(); ++i)  // the first records of the day, in order
        EXPECT_NE(kept[i].find("} : " + record(static_cast<int>(i))), std::string::npos);
    const auto closing = readLines(logFilePart(name, bounds.parts));
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_NE(closing[0].find("ERROR:[Velquin-"), std::string::npos) << closing[0];
    EXPECT_NE(closing[0].find("} : This day's log is full (3 parts of 300 bytes): the records "
                              "of the rest of the day are not written"),
              std::string::npos)
        << closing[0];
    EXPECT_FALSE(fs::exists(logFilePart(name, bounds.parts + 1)));
}

// Writers on several threads that find the day full at once still leave one closing record.
TEST_F(LogRecord, WritersMeetingTheBoundTogetherLeaveOneClosingRecord) {
    const LogDayBounds bounds{2000, 2};
    std::vector<std::thread> writers;
    std::string name = Log().logFile;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            Log log;
            log.setDayBounds(bounds);
            for (int i = 0; i < 100; ++i)
                log.writeLog(LOG_DEBUG, "Velquin", t, "f", "writer " + std::to_string(i));
        });
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(readLines(logFilePart(name, bounds.parts)).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(logFilePart(name, bounds.parts + 1)));
}

// The next transaction writes on the file the last one kept open only while the name still
// leads to that very file: a file renamed, removed or grown full in between, or a link
// planted at its name, is never written through.
TEST_F(LogRecord, AKeptFileIsWrittenOnlyWhileItsNameLeadsToIt) {
    namespace fs = std::filesystem;
    enum class Goes { ToTheName, ToPartOne, Nowhere };
    struct Row {
        const char* label;
        std::function<void(const std::string& name)> between;
        Goes next;              // where the next writer's record goes
        bool symbolic = false;  // Windows lets no ordinary user make symbolic links
        bool notUnderWine = false;
    };
    const Row rows[] = {
        {"nothing", [](const std::string&) {}, Goes::ToTheName},
        {"renamed away", [](const std::string& name) { fs::rename(name, "moved.txt"); },
         Goes::ToTheName},
        // Wine keeps a removed file's name leading to it, openable and with no pending delete
        // to be seen, until its last handle closes (Windows refuses to open it, or since
        // Windows 10 1809 frees the name at once): the next record goes into the doomed file.
        {"removed", [](const std::string& name) { fs::remove(name); }, Goes::ToTheName, false,
         true},
        {"grown over 30 MiB",
         [](const std::string& name) { fs::resize_file(name, LOG_FILE_LIMIT + 1); },
         Goes::ToPartOne},
        {"replaced by a symbolic link",
         [](const std::string& name) {
             fs::rename(name, "moved.txt");
             fs::create_symlink("moved.txt", name);
         },
         Goes::Nowhere, true},
        {"given a second hard link",
         [](const std::string& name) { fs::create_hard_link(name, "moved.txt"); }, Goes::Nowhere},
    };
    auto count = [](const fs::path& file, const char* text) {
        int n = 0;
        for (const std::string& line : readLines(file)) n += line.find(text) != std::string::npos;
        return n;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        if ((row.symbolic && !test::hasPosix()) || (row.notUnderWine && test::underWine())) {
            continue;
        }
        Log first;
        first.writeLog(LOG_DEBUG, "Velquin", 1, "f", "first transaction");
        const std::string name = first.logFile;
        const std::string part1 = logFilePart(name, 1);
        KeptLogFile kept = first.releaseFile();
        ASSERT_GE(kept.fd, 0);
        row.between(name);
        {
            Log next;
            next.reuseFile(std::move(kept));
            next.writeLog(LOG_DEBUG, "Velquin", 2, "f", "next transaction");
        }
        // Never through the file that left the name; at the name only to a file of its own.
        EXPECT_EQ(count("moved.txt", "next transaction"), 0);
        EXPECT_EQ(count(fs::is_symlink(name) ? fs::path() : fs::path(name), "next transaction"),
                  row.next == Goes::ToTheName ? 1 : 0);
        EXPECT_EQ(count(part1, "next transaction"), row.next == Goes::ToPartOne ? 1 : 0);
        for (const fs::path& file : {fs::path("moved.txt"), fs::path(name), fs::path(part1)})
            fs::remove(file);
    }
}

TEST_F(LogRecord, ARunOfTheSameRecordIsWrittenTenTimesThenCounted) {
    {
        Log log;
        for (int i = 0; i < 25; ++i)
            log.writeLog(LOG_DEBUG, "Velquin", 7, "f", "Receive Message =[15]");
        log.writeLog(LOG_DEBUG, "Velquin", 8, "f", "something else");
        for (int i = 0; i < 12; ++i) log.writeLog(LOG_DEBUG, "Velquin", 8, "f", "again");
    }  // the writer's end writes the count of its last run
    auto lines = readLines(todaysLogFile());
    ASSERT_EQ(lines.size(), 10u + 1 + 1 + 10 + 1);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NE(lines[i].find("} : Receive Message =[15]"), std::string::npos);
    EXPECT_NE(lines[10].find("[Velquin-7 ] f ["), std::string::npos) << lines[10];
    EXPECT_NE(lines[10].find("} : The previous record came 15 more times"), std::string::npos);
    EXPECT_NE(lines[11].find("} : something else"), std::string::npos);
    EXPECT_NE(lines[22].find("} : The previous record came 2 more times"), std::string::npos);
}

// A transaction may add about 1 MiB to the log, whatever its terminal sends: the records
// beyond are counted in one record at its end, and the records before it stay.
TEST_F(LogRecord, ATransactionAddsAtMostItsBudgetToTheLog) {
    {
        Log before;
        before.writeLog(LOG_DEBUG, "Velquin", 1, "f", "an earlier transaction");
    }
    Log log;
    Log::beginTransaction();
    const std::string chunk(1000, 'x');
    for (int i = 0; i < 3000; ++i) {
        log.writeLog(LOG_DEBUG, "Velquin", 2, "f", chunk + std::to_string(i));
        Log().writeLog(LOG_ERROR, "unpackPayment", 3, "g", "bad key " + std::to_string(i));
    }
    log.endTransaction();
    log.writeLog(LOG_DEBUG, "Velquin", 4, "f", "after the transaction");

    const auto size = std::filesystem::file_size(todaysLogFile());
    EXPECT_LE(size, static_cast<uintmax_t>(Log::kTransactionLogBudget + 2000));
    auto lines = readLines(todaysLogFile());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines.front().find("} : an earlier transaction"), std::string::npos);
    EXPECT_NE(lines.back().find("} : after the transaction"), std::string::npos);
    const std::string& summary = lines[lines.size() - 2];
    EXPECT_NE(summary.find("ERROR:"), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        summary, std::regex(R"(: \d+ records \(\d+ bytes\) of this transaction were not written)")))
        << summary;
    size_t notices = 0;
    for (const std::string& l : lines)
        notices += l.find("log budget of this transaction") != std::string::npos;
    EXPECT_EQ(notices, 1u);
}

TEST_F(LogRecord, UnopenableFileGivesUpWithoutThrowing) {
    Log log;
    log.logFile = "missing-folder/POSLog.txt";
    EXPECT_NO_THROW(log.writeLog(LOG_ERROR, "Velquin", 1, "f", "lost"));
    EXPECT_FALSE(std::filesystem::exists("missing-folder"));

    log.logFile = ".";  // a directory
    EXPECT_NO_THROW(log.writeLog(LOG_ERROR, "Velquin", 1, "f", "lost"));
}

TEST_F(LogRecord, TwoProcessesNeverInterleave) {
    VELQUIN_SKIP_WITHOUT_POSIX("a copy of this process (fork)");
    constexpr int kRecords = 300;
    auto writeAll = [](const char* who) {
        Log log;
        for (int i = 0; i < kRecords; ++i) {
            log.writeLog(LOG_DEBUG, "Velquin", i, "Velquin::test::writer",
                         std::string(who) + " " + std::to_string(i) + " " + std::string(200, 'x'));
        }
    };
    test::ChildProcess child([&] {
        writeAll("child");
        return 0;
    });
    ASSERT_TRUE(child.made());
    child.start();  // together with the parent
    writeAll("parent");
    ASSERT_EQ(child.wait(std::chrono::seconds(60)), 0);

    const std::regex record(std::string(R"(\{\}\[)") + kTime +
                            R"(\]DEBUG:\[Velquin-(\d+) \] Velquin::test::writer \[ \d+ \]  \{\} : )"
                            R"((child|parent) (\d+) x{200})");
    std::set<std::string> seen;
    auto lines = readLines(todaysLogFile());
    EXPECT_EQ(lines.size(), 2u * kRecords);
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, record)) << line;
        EXPECT_EQ(m[1], m[3]) << line;
        EXPECT_TRUE(seen.insert(m[2].str() + m[3].str()).second) << "twice: " << line;
    }
    EXPECT_EQ(seen.size(), 2u * kRecords);
    // Every line ends with CR LF.
    std::string bytes = readFile(todaysLogFile());
    size_t crlf = 0;
    for (size_t pos = bytes.find("\r\n"); pos != std::string::npos;
         pos = bytes.find("\r\n", pos + 2)) {
        ++crlf;
    }
    EXPECT_EQ(crlf, 2u * kRecords);
}

}  // namespace
}  // namespace velquin
