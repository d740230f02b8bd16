#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "log/Log.h"
#include "log/LogFile.h"
#include "platform/Time.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

using test::InTempDir;
using test::writeFile;
namespace fs = std::filesystem;

std::chrono::year_month_day localToday() {
    const std::tm local = platform::localTime(std::time(nullptr));
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

// "POSLog" + the date daysAgo days before today + ".txt".
std::string dated(int daysAgo, const std::string& base = "POSLog",
                  const std::string& ext = ".txt") {
    std::chrono::year_month_day d{std::chrono::sys_days{localToday()} - std::chrono::days{daysAgo}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return base + buf + ext;
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Names the sweep must never touch, whatever the days.
const std::set<std::string> kNeverRemoved = {
    "POSLogabcdefgh.txt",  // not a date
    "POSLog20230230.txt",  // February 30 is no date
    "POSLog20231301.txt",  // month 13
    "POSLog00000101.txt",  // year 0
    "POSLog2023.txt",      // the eight characters run into the extension
    "POSLog1.txt",         // too short to hold a date
    "other20000101.txt",   // other prefix
    "POSLog20000101.log",  // other extension
    "POSLog20000101.txt.bak",
    "LogSetting.ini",
};

class LogRetention : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        createFiles();
    }

    // The same files for every case; files already there are rewritten.
    void createFiles() {
        for (const std::string& name : kNeverRemoved) writeFile(name, "x");
        for (int ago : {0, 1, 30, 31, 400}) writeFile(dated(ago), "x");
        writeFile("POSLog20000101-extra.txt", "x");  // dated, anything may follow the date
        fs::create_directory(dated(500));            // a folder, not a log file
    }
};

TEST_F(LogRetention, RemovesFilesOlderThanTheDays) {
    struct Row {
        int32_t days;
        std::set<std::string> removed;
    };
    const std::set<std::string> allDated = {dated(0),  dated(1),   dated(30),
                                            dated(31), dated(400), "POSLog20000101-extra.txt"};
    const Row rows[] = {
        {30, {dated(31), dated(400), "POSLog20000101-extra.txt"}},
        {1, {dated(30), dated(31), dated(400), "POSLog20000101-extra.txt"}},
        {0, {}},
        {-1, allDated},  // today's file included
        {-30, allDated},
        {100000, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "days " << row.days);
        createFiles();
        std::set<std::string> before = filesIn(".");
        Log log;
        log.removeLogAsDays(row.days);
        std::set<std::string> after = filesIn(".");
        std::set<std::string> removed;
        for (const std::string& name : before) {
            if (!after.count(name)) removed.insert(name);
        }
        EXPECT_EQ(removed, row.removed);
        EXPECT_TRUE(fs::is_directory(dated(500)));
    }
}

TEST_F(LogRetention, SweepsTheWritersFolderOnly) {
    fs::create_directory("logs");
    writeFile("logs/" + dated(31), "x");
    writeFile("logs/" + dated(30), "x");
    Log log;
    log.setLogPath("logs", "");
    log.removeLogAsDays(30);
    EXPECT_FALSE(fs::exists("logs/" + dated(31)));
    EXPECT_TRUE(fs::exists("logs/" + dated(30)));
    EXPECT_TRUE(fs::exists(dated(31)));  // the working directory is not swept
}

// The transactions of a day sweep a folder once: a file that turns old later that day
// waits for tomorrow's first transaction, unless the days or the folder differ.
TEST_F(LogRetention, TransactionsSweepAFolderOnceADay) {
    fs::create_directory("logs");
    writeFile("logs/" + dated(40), "x");
    {
        Log first;
        first.setLogPath("logs", "");
        first.sweepOncePerDay(30);
    }
    EXPECT_FALSE(fs::exists("logs/" + dated(40)));
    writeFile("logs/" + dated(41), "x");
    writeFile(dated(42), "x");
    Log next;
    next.setLogPath("logs", "");
    next.sweepOncePerDay(30);
    EXPECT_TRUE(fs::exists("logs/" + dated(41)));  // swept today already
    next.sweepOncePerDay(35);                      // other days: swept again
    EXPECT_FALSE(fs::exists("logs/" + dated(41)));
    Log here;
    here.sweepOncePerDay(30);  // another folder
    EXPECT_FALSE(fs::exists(dated(42)));
}

TEST_F(LogRetention, MissingFolderEndsTheSweep) {
    Log log;
    log.setLogPath("no-such-folder", "");
    EXPECT_NO_THROW(log.removeLogAsDays(-1));
    EXPECT_TRUE(fs::exists(dated(0)));
}

TEST_F(LogRetention, PatternMatchesLikeAGlob) {
    // Prefix and extension are compared exactly and must not overlap.
    writeFile("ab20000101b", "x");
    writeFile("ab20000101", "x");
    removeDatedLogFiles(".", "ab", "b", 30, localToday());
    EXPECT_FALSE(fs::exists("ab20000101b"));
    EXPECT_TRUE(fs::exists("ab20000101"));

    writeFile("X20000101.TXT", "x");
    removeDatedLogFiles(".", "X", ".txt", 30, localToday());
    EXPECT_TRUE(fs::exists("X20000101.TXT"));  // case-sensitive
}

TEST_F(LogRetention, CalendarDaysAcrossMonthsAndLeapDays) {
    using namespace std::chrono;
    const year_month_day today{year{2024}, month{3}, day{1}};
    struct Row {
        const char* name;
        int32_t days;
        bool removed;
    };
    const Row rows[] = {
        {"C20240229.txt", 0, false},
        {"C20240229.txt", 1, false},  // one day before March 1 in a leap year
        {"C20240228.txt", 1, true},   // two days
        {"C20240131.txt", 29, true},  // 30 days
        {"C20240131.txt", 30, false},
        {"C20230229.txt", -1, false},  // 2023 has no February 29
        {"C20240302.txt", -1, false},  // tomorrow: -1 days old, not more than -1
        {"C20240302.txt", -2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.name << " days " << row.days);
        writeFile(row.name, "x");
        removeDatedLogFiles(".", "C", ".txt", row.days, today);
        EXPECT_EQ(!fs::exists(row.name), row.removed);
        fs::remove(row.name);
    }
}

}  // namespace
}  // namespace velquin
