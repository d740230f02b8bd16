#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "log/Log.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

using test::InTempDir;
using test::readFile;
using test::readLines;
using test::todaysLogFile;
using test::writeFile;

// Today's date as the file names carry it (yyyyMMdd).
std::string today() {
    return todaysLogFile("", "").string();
}

class LogPath : public InTempDir {};

TEST_F(LogPath, FolderAndNameMakeTheDatedFile) {
    const std::string d = today();
    struct Row {
        std::string path;
        std::string name;
        std::string logFile;
    };
    const Row rows[] = {
        {"", "", "POSLog" + d + ".txt"},  // unchanged
        {"", "trace.log", "trace" + d + ".log"},
        {"", "trace", "trace" + d},
        {"", "a.b.log", "a.b" + d + ".log"},
        {"logs", "trace.log", "logs/trace" + d + ".log"},
        {"logs/", "trace.log", "logs/trace" + d + ".log"},
        {"logs", "", "logs/POSLog" + d + ".txt"},  // the current name in the folder
        {"/var/tmp", "x.txt", "/var/tmp/x" + d + ".txt"},
        {"", "sub/x.log", "x" + d + ".log"},  // only the name part of a name counts
        {"logs", "../../x.log", "logs/x" + d + ".log"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("path '" + row.path + "' name '" + row.name + "'");
        Log log;
        log.setLogPath(row.path, row.name);
        EXPECT_EQ(log.logFile, row.logFile);
        EXPECT_EQ(log.getLogPath(), row.path);
    }
}

TEST_F(LogPath, RecordsGoToTheConfiguredFolder) {
    std::filesystem::create_directory("logs");
    Log log;
    log.setLogPath("logs", "trace.log");
    log.writeLog(LOG_DEBUG, "Velquin", 1, "f", "in the folder");
    EXPECT_EQ(readLines("logs/" + todaysLogFile("trace", ".log").string()).size(), 1u);
}

TEST_F(LogPath, OverLongNameFallsBackAndClearsTheSettings) {
    writeFile("LogSetting.ini",
              "[LOGSETTING]\r\nLOGSWITCH=1\r\nLOGFILENAME=trace.log\r\nLOGFILEPATH=old\r\n");
    const std::string folder(240, 'f');  // with "/trace" + date + ".log": 259 characters
    Log log;
    log.setLogPath(folder, "trace.log");
    EXPECT_EQ(log.logFile, todaysLogFile().string());
    EXPECT_EQ(log.getLogPath(), "");
    std::string settings = readFile("LogSetting.ini");
    EXPECT_NE(settings.find("LOGFILENAME=\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("LOGFILEPATH=\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("LOGSWITCH=1\r\n"), std::string::npos) << settings;
}

TEST_F(LogPath, NameOfExactly255CharactersIsKept) {
    const std::string d = today();
    const std::string stem(255 - d.size() - 4, 'n');
    Log log;
    log.setLogPath("", stem + ".txt");
    EXPECT_EQ(log.logFile, stem + d + ".txt");
    EXPECT_FALSE(std::filesystem::exists("LogSetting.ini"));

    Log longer;
    longer.setLogPath("", stem + "n.txt");
    EXPECT_EQ(longer.logFile, todaysLogFile().string());
}

}  // namespace
}  // namespace velquin
