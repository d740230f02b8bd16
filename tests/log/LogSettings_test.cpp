// The writer's reading of "LogSetting.ini": switch, level, days, file name and folder.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "log/Log.h"
#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

using test::InTempDir;
using test::readLines;
using test::todaysLogFile;
using test::writeFile;

void writeSettings(const std::string& entries) {
    writeFile("LogSetting.ini", "[LOGSETTING]\r\n" + entries);
}

class LogSettings : public InTempDir {};

TEST_F(LogSettings, SwitchAndLevelDecideWhatIsWritten) {
    struct Row {
        const char* label;
        const char* entries;  // nullptr: no settings file
        bool errorWritten;
        bool debugWritten;
    };
    const Row rows[] = {
        {"no settings file", nullptr, true, true},
        {"switch 1", "LOGSWITCH=1\r\n", true, true},
        {"switch 2", "LOGSWITCH=2\r\n", false, false},
        {"switch 0", "LOGSWITCH=0\r\n", false, false},
        {"switch not a number counts as on", "LOGSWITCH=off\r\n", true, true},
        {"switch empty counts as on", "LOGSWITCH=\r\n", true, true},
        {"level 0: errors only", "LOGLEVEL=0\r\n", true, false},
        {"level -1: nothing", "LOGLEVEL=-1\r\n", false, false},
        {"level 5: everything", "LOGLEVEL=5\r\n", true, true},
        {"level not a number counts as 1", "LOGLEVEL=x\r\n", true, true},
        {"level 0x is not a number", "LOGLEVEL=0x\r\n", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::filesystem::remove("LogSetting.ini");
        if (row.entries) writeSettings(row.entries);
        std::filesystem::remove(todaysLogFile());

        Log log;
        log.writeLog(LOG_ERROR, "Velquin", 1, "f", "an error");
        log.writeLog(LOG_DEBUG, "Velquin", 2, "f", "a debug record");
        auto lines = readLines(todaysLogFile());
        size_t expected = (row.errorWritten ? 1 : 0) + (row.debugWritten ? 1 : 0);
        ASSERT_EQ(lines.size(), expected);
        if (row.errorWritten) {
            EXPECT_NE(lines[0].find("ERROR:"), std::string::npos);
        }
        if (row.debugWritten) {
            EXPECT_NE(lines.back().find("DEBUG:"), std::string::npos);
        }
    }
}

// The settings are read for every record: a change between two records takes effect at
// once, also when the file keeps its size, and so does removing it.
// A writer serves one transaction and keeps the settings it was made with; the next
// writer (the next transaction) sees a changed, removed or new file.
TEST_F(LogSettings, AChangedFileTakesEffectByTheNextWriter) {
    writeSettings("LOGLEVEL=1\r\n");
    {
        Log log;
        log.writeLog(LOG_DEBUG, "t", 1, "f", "first");
        writeSettings("LOGLEVEL=0\r\n");  // same size, rewritten in place
        log.writeLog(LOG_DEBUG, "t", 2, "f", "second, the transaction's settings");
    }
    Log().writeLog(LOG_DEBUG, "t", 3, "f", "dropped, level 0");
    std::filesystem::remove("LogSetting.ini");
    Log().writeLog(LOG_DEBUG, "t", 4, "f", "fourth, no file");
    writeSettings("LOGSWITCH=0\r\n");
    Log().writeLog(LOG_ERROR, "t", 5, "f", "dropped, switched off");

    auto lines = readLines(todaysLogFile());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(": first"), std::string::npos);
    EXPECT_NE(lines[1].find(": second"), std::string::npos);
    EXPECT_NE(lines[2].find(": fourth"), std::string::npos);
}

// Each thread keeps what it read last: a change made on another thread is seen by the
// thread's next writer, and a thread that never looked sees the file as it is.
TEST_F(LogSettings, AChangeIsSeenByTheNextWriterOfEveryThread) {
    writeSettings("LOGLEVEL=1\r\n");
    auto levelOnAThread = [] {
        int32_t level = -2;
        std::thread([&] { level = Log().settings().level; }).join();
        return level;
    };
    int32_t before = -2, after = -2;
    std::mutex m;
    std::condition_variable cv;
    int step = 0;
    std::thread worker([&] {
        before = Log().settings().level;
        std::unique_lock<std::mutex> lock(m);
        step = 1;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return step == 2; });
        after = Log().settings().level;
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return step == 1; });
        writeSettings("LOGLEVEL=0\r\n");  // same size, rewritten in place
        EXPECT_EQ(levelOnAThread(), 0);
        step = 2;
        cv.notify_all();
    }
    worker.join();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(Log().settings().level, 0);
}

// The same through the public entry: a transaction that ends before any link (an unusable
// time-out) still writes its records, as the settings of its start say.
TEST_F(LogSettings, AChangedFileTakesEffectByTheNextTransaction) {
    Velquin pos;
    CommSetting link;
    link.setCommType("TCP");
    link.setDestIP("127.0.0.1");
    link.setDestPort("1");
    link.setTimeOut("0");
    pos.setCommSetting(link);
    BatchRequest close;
    close.TransType = 1;
    close.EDCType = 0;
    pos.setBatchRequest(close);
    auto transact = [&] {
        EXPECT_EQ(pos.ProcessTrans().Msg, "TIMEOUT SET ERROR");
        return readLines(todaysLogFile()).size();
    };

    const size_t all = transact();
    ASSERT_GT(all, 2u);
    writeSettings("LOGLEVEL=0\r\n");
    const size_t errorsOnly = transact() - all;
    EXPECT_GE(errorsOnly, 1u);
    EXPECT_LT(errorsOnly, all);
    writeSettings("LOGSWITCH=0\r\n");
    EXPECT_EQ(transact(), all + errorsOnly);
    std::filesystem::remove("LogSetting.ini");
    EXPECT_EQ(transact(), all + errorsOnly + all);
}

TEST_F(LogSettings, GettersFallBackOnUnusableValues) {
    std::filesystem::create_directory("logs");
    struct Row {
        const char* entries;  // nullptr: no settings file
        bool mode;
        int32_t level;
        int32_t days;
        const char* fileName;
        const char* filePath;
    };
    const Row rows[] = {
        {nullptr, true, 1, 30, "", ""},
        {"LOGSWITCH=0\r\nLOGLEVEL=0\r\nLOGDAYS=7\r\nLOGFILENAME=trace.log\r\nLOGFILEPATH=logs\r\n",
         false, 0, 7, "trace.log", "logs"},
        {"LOGDAYS=abc\r\nLOGLEVEL=\r\n", true, 1, 30, "", ""},
        {"LOGDAYS=-3\r\n", true, 1, -3, "", ""},
        {"LOGFILENAME=c:trace.log\r\n", true, 1, 30, "", ""},
        {"LOGFILENAME=a/b.log\r\n", true, 1, 30, "", ""},
        {"LOGFILENAME=a*.log\r\n", true, 1, 30, "", ""},
        {"LOGFILENAME=a|b\r\n", true, 1, 30, "", ""},
        {"LOGFILENAME=a\\b.log\r\n", true, 1, 30, "a\\b.log", ""},  // backslash is allowed
        {"LOGFILEPATH=no-such-folder\r\n", true, 1, 30, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entries ? row.entries : "no settings file");
        std::filesystem::remove("LogSetting.ini");
        if (row.entries) writeSettings(row.entries);
        EXPECT_EQ(Log::getLogMode(), row.mode);
        EXPECT_EQ(Log::getLogLevel(), row.level);
        EXPECT_EQ(Log::getLogDays(), row.days);
        EXPECT_EQ(Log::getLogFileName(), row.fileName);
        EXPECT_EQ(Log::getLogFilePath(), row.filePath);
    }
}

TEST_F(LogSettings, ConfiguredNameGivesDatedFileAndItsRetention) {
    writeSettings("LOGFILENAME=trace.log\r\n");
    Log log;
    log.setLogPath(Log::getLogFilePath(), Log::getLogFileName());
    EXPECT_EQ(log.logFile, todaysLogFile("trace", ".log").string());

    writeFile("trace20000101.log", "old\r\n");
    writeFile("POSLog20000101.txt", "old, other name\r\n");
    log.removeLogAsDays(30);
    EXPECT_FALSE(std::filesystem::exists("trace20000101.log"));
    EXPECT_TRUE(std::filesystem::exists("POSLog20000101.txt"));

    log.writeLog(LOG_DEBUG, "Velquin", 1, "f", "to trace");
    EXPECT_EQ(readLines(todaysLogFile("trace", ".log")).size(), 1u);
}

TEST_F(LogSettings, NameWithColonIsRejectedForTheDefault) {
    writeSettings("LOGFILENAME=c:trace.log\r\n");
    Log log;
    log.setLogPath(Log::getLogFilePath(), Log::getLogFileName());
    EXPECT_EQ(log.logFile, todaysLogFile().string());
}

}  // namespace
}  // namespace velquin
