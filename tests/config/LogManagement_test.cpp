/*
 * Checks how LogManagement stores its settings in the [LOGSETTING] section of LogSetting.ini.
 * saveFile without arguments writes five settings, while the form that takes keys writes just the
 * chosen ones. Expected texts cover the complete file, so the position of a key and the survival
 * of foreign lines are checked together with the values.
 */
#include "velquin/LogManagement.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "velquin/SettingsError.h"

namespace velquin {
namespace {

using test::readFile;
using test::writeFile;

class LogManagementTest : public test::InTempDir {};

// The object is saved with its defaults. LOGSWITCH is written first and LOGFILEPATH last, and each
// new key goes directly under the header, which turns the order around.
TEST_F(LogManagementTest, FreshFileListsTheKeysInReverse) {
    LogManagement settings;
    settings.saveFile();
    EXPECT_EQ(readFile("LogSetting.ini"),
              "[LOGSETTING]\r\n"
              "LOGFILEPATH=POSLog.txt\r\n"
              "LOGFILENAME=\r\n"
              "LOGDAYS=30\r\n"
              "LOGLEVEL=1\r\n"
              "LOGSWITCH=1\r\n");
}

TEST_F(LogManagementTest, LaterSavesReplaceValuesInPlace) {
    // LOGDAYS and LOGSWITCH exist and keep their places; the other three are new and go to the top
    // of the section.
    writeFile(
        "LogSetting.ini",
        "; kept\r\n[OTHER]\r\nX=1\r\n[LOGSETTING]\r\nLOGDAYS=5\r\nEXTRA=y\r\nLOGSWITCH=1\r\n");
    LogManagement settings;
    settings.LogSwitchMode = false;
    settings.LogLevel = 0;
    settings.LogDays = -2;
    settings.LogFileName = "trace.log";
    settings.LogFilePath = "logs";
    // ClientID has no key in the file, so setting it must leave no trace there.
    settings.ClientID = "not stored";
    settings.saveFile();
    EXPECT_EQ(readFile("LogSetting.ini"),
              "; kept\r\n[OTHER]\r\nX=1\r\n[LOGSETTING]\r\n"
              "LOGFILEPATH=logs\r\n"
              "LOGFILENAME=trace.log\r\n"
              "LOGLEVEL=0\r\n"
              "LOGDAYS=-2\r\nEXTRA=y\r\nLOGSWITCH=0\r\n");
}

TEST_F(LogManagementTest, ChosenKeysAreWrittenAndTheOthersKept) {
    writeFile("LogSetting.ini", "[LOGSETTING]\r\nLOGDAYS=5\r\nLOGFILENAME=pos.log\r\n");
    LogManagement settings;
    settings.LogLevel = 0;
    settings.LogDays = 7;
    // LogFileName is left out, so pos.log must not be overwritten by the object's empty default.
    const LogManagement::Key keys[] = {LogManagement::Key::LogDays, LogManagement::Key::LogLevel};
    settings.saveFile(keys);
    // LOGDAYS replaced in place, LOGLEVEL new (at the top), LOGFILENAME kept; the switch and
    // the folder, not named, stay absent.
    EXPECT_EQ(readFile("LogSetting.ini"),
              "[LOGSETTING]\r\nLOGLEVEL=0\r\nLOGDAYS=7\r\nLOGFILENAME=pos.log\r\n");
}

TEST_F(LogManagementTest, UnwritableFileRaises) {
    // A folder of that name makes the write fail.
    std::filesystem::create_directory("LogSetting.ini");
    EXPECT_THROW(LogManagement{}.saveFile(), SettingsError);
}

}  // namespace
}  // namespace velquin
