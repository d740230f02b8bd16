/*
 * Checks which properties CommSetting stores in the [COMMUNICATE] section of commsetting.ini, and
 * which log records saving them leaves behind. A test sets properties, calls saveFile and compares
 * the file byte for byte, so key order and CR LF line ends count as part of the result. Log checks
 * go through saveRecords, which reduces matching log lines to their messages. Cases of one table
 * run in the same directory, so the loops remove the file they are about to inspect before
 * configuring the next object.
 */
#include "velquin/CommSetting.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "velquin/SettingsError.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::readLines;
using test::writeFile;

class CommSettingTest : public test::InTempDir {};

// One save: the file beforehand, the setters to call and the exact bytes expected afterwards. A
// `before` without a value means the file does not exist, which is not the same as an existing
// file with empty text.
struct SaveCase {
    const char* label;
    std::optional<std::string> before;  // none: no file
    std::function<void(CommSetting&)> configure;
    std::string after;
};

// A property is written when its setter was called or its text is not empty. A new key goes
// directly under the section header, so keys saved one after another into a fresh file end up
// reversed: CommType is saved first and stands last. A key already present is replaced where it
// stands.
TEST_F(CommSettingTest, SaveWritesSetOrNonEmptyProperties) {
    const SaveCase cases[] = {
        {"only CommType", std::nullopt, [](CommSetting& s) { s.setCommType("TCP"); },
         "[COMMUNICATE]\r\nCommType=TCP\r\n"},
        {"nothing set writes nothing", std::nullopt, [](CommSetting&) {}, ""},
        {"all six, fresh file in reverse order", std::nullopt,
         [](CommSetting& s) {
             // The order of these calls has no effect on the file: TIMEOUT is set fifth here but
             // is saved second, right after CommType, and so stands second from the bottom.
             s.setCommType("TCP");
             s.setDestIP("127.0.0.1");
             s.setSerialPort("COM3");
             s.setDestPort("10009");
             s.setTimeOut("60000");
             s.setBaudRate("115200");
         },
         "[COMMUNICATE]\r\nBAUDRATE=115200\r\nPORT=10009\r\nIP=127.0.0.1\r\n"
         "SERIALPORT=COM3\r\nTIMEOUT=60000\r\nCommType=TCP\r\n"},
        {"unset properties keep the file's values",
         "[COMMUNICATE]\r\nCommType=UART\r\nIP=127.0.0.1\r\nPORT=9\r\n",
         [](CommSetting& s) { s.setCommType("SSL"); },
         "[COMMUNICATE]\r\nCommType=SSL\r\nIP=127.0.0.1\r\nPORT=9\r\n"},
        {"explicit empty text is written", "[COMMUNICATE]\r\nCommType=UART\r\nIP=127.0.0.1\r\n",
         [](CommSetting& s) { s.setDestIP(""); }, "[COMMUNICATE]\r\nCommType=UART\r\nIP=\r\n"},
        {"other sections untouched", "[OTHER]\r\nIP=keep\r\n",
         [](CommSetting& s) { s.setDestIP("h"); },
         "[OTHER]\r\nIP=keep\r\n\r\n[COMMUNICATE]\r\nIP=h\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A file left by the previous case would supply old values and fix the positions of keys
        // that should be new.
        fs::remove("commsetting.ini");
        if (c.before) writeFile("commsetting.ini", *c.before);
        CommSetting settings;
        c.configure(settings);
        settings.saveFile();
        EXPECT_EQ(readFile("commsetting.ini"), c.after);
    }
}

TEST_F(CommSettingTest, SaveClearsTheSetMarks) {
    CommSetting settings;
    settings.setDestIP("");
    settings.setCommType("TCP");
    settings.saveFile();
    // Changing both keys between the saves shows what the second save writes: a key that still
    // reads "edited" was left alone.
    writeFile("commsetting.ini", "[COMMUNICATE]\r\nIP=edited\r\nCommType=edited\r\n");
    settings.saveFile();
    // The empty IP is no longer marked; the non-empty CommType is written again.
    EXPECT_EQ(readFile("commsetting.ini"), "[COMMUNICATE]\r\nIP=edited\r\nCommType=TCP\r\n");
    // Calling the setter marks the property again although its text was already empty, so this
    // save does write "IP=".
    settings.setDestIP("");
    settings.saveFile();
    EXPECT_EQ(readFile("commsetting.ini"), "[COMMUNICATE]\r\nIP=\r\nCommType=TCP\r\n");
}

TEST_F(CommSettingTest, UnwritableFileRaises) {
    // A folder under the file's name cannot be opened for writing whatever the user's permissions,
    // so the failure also occurs when the tests run as root.
    fs::create_directory("commsetting.ini");
    CommSetting settings;
    settings.setCommType("TCP");
    EXPECT_THROW(settings.saveFile(), SettingsError);
}

// Messages of the debug records that saveFile wrote into a log file.
std::vector<std::string> saveRecords(const fs::path& log) {
    // A line must carry both the debug tag and the saveFile name to count, so records from other
    // methods or levels do not disturb the comparison.
    std::vector<std::string> messages;
    for (const std::string& line : readLines(log)) {
        if (line.find("DEBUG:[CommSetting-") == std::string::npos) continue;
        if (line.find(" Velquin::CommSetting::saveFile [ ") == std::string::npos) continue;
        // The message begins after the first "} : ", whose four characters are skipped below. A
        // later "} : " inside a value would therefore stay part of the message.
        const size_t at = line.find("} : ");
        if (at != std::string::npos) messages.push_back(line.substr(at + 4));
    }
    return messages;
}

// Records appear in the order of saving, which is the reverse of a fresh file's key order. An
// explicitly set empty value is logged as well, with nothing after the equals sign.
TEST_F(CommSettingTest, SaveWritesOneDebugRecordPerWrittenKey) {
    const struct {
        const char* label;
        std::function<void(CommSetting&)> configure;
        std::vector<std::string> records;
    } cases[] = {
        {"only CommType", [](CommSetting& s) { s.setCommType("TCP"); }, {"CommType =TCP"}},
        {"every property in order",
         [](CommSetting& s) {
             // The setters run in the opposite order to the expected records, so the records
             // cannot merely be following the calls.
             s.setCAFile("ca.pem");
             s.setBaudRate("9600");
             s.setDestPort("1");
             s.setDestIP("h");
             s.setSerialPort("COM1");
             s.setTimeOut("-1");
             s.setCommType("UART");
         },
         {"CommType =UART", "TIMEOUT =-1", "SERIALPORT =COM1", "IP =h", "PORT =1", "BAUDRATE =9600",
          "CAFILE =ca.pem"}},
        {"explicit empty value", [](CommSetting& s) { s.setDestPort(""); }, {"PORT ="}},
        {"nothing set", [](CommSetting&) {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the log is removed. The settings file may stay, because what is saved and logged
        // depends on the new object's properties and not on what the file already holds.
        fs::remove(test::todaysLogFile());
        CommSetting settings;
        c.configure(settings);
        settings.saveFile();
        EXPECT_EQ(saveRecords(test::todaysLogFile()), c.records);
    }
}

TEST_F(CommSettingTest, SaveLogsWhereLogSettingPointsAndSweepsOldFiles) {
    fs::create_directory("logs");
    writeFile("LogSetting.ini",
              "[LOGSETTING]\r\nLOGFILEPATH=logs\r\nLOGFILENAME=trace.log\r\nLOGDAYS=1\r\n");
    // The file is created just now, so its modification time is recent; only the date in its name
    // can make it older than the one day that LOGDAYS keeps.
    writeFile("logs/trace20000101.log", "old\r\n");
    CommSetting settings;
    settings.setCommType("TCP");
    settings.saveFile();
    // The date goes between the stem and the extension of LOGFILENAME, so trace.log becomes trace,
    // today's date, then .log, inside the folder from LOGFILEPATH.
    EXPECT_EQ(saveRecords(test::todaysLogFile("logs/trace", ".log")),
              std::vector<std::string>{"CommType =TCP"});
    EXPECT_FALSE(fs::exists("logs/trace20000101.log"));
    // Once LogSetting.ini names another place, nothing goes to the default log file.
    EXPECT_FALSE(fs::exists(test::todaysLogFile()));
}

TEST_F(CommSettingTest, WithoutLogSettingNothingIsSwept) {
    // An equally old file, this time under the default log name. With no LogSetting.ini there is
    // no LOGDAYS to apply, so it has to survive the save.
    writeFile("POSLog20000101.txt", "old\r\n");
    CommSetting settings;
    settings.setCommType("TCP");
    settings.saveFile();
    EXPECT_TRUE(fs::exists("POSLog20000101.txt"));
}

}  // namespace
}  // namespace velquin
