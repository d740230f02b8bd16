// Link settings taken from the Velquin object with the options on top, and the settings
// that "config" writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/SettingOptions.h"
#include "support/TempDir.h"

namespace velquin::cli {
namespace {

using test::readFile;
using test::writeFile;

// Options are laid over the settings found in the ini files, and the outcome is checked in two
// ways. For a connection, a Velquin object reads commsetting.ini and currentLinkSettings puts the
// options on top, which yields a complete set that is compared as one Link value. For saving, just
// the given keys are collected and written, and the tests search the file's text to see that the
// other keys were neither changed nor added. The files have relative names and must be in place
// before the code that reads them runs.
struct Link {
    std::string comm, ip, port, timeout, serial, baud, caFile;
    bool operator==(const Link&) const = default;
};
// GoogleTest finds this function through the namespace of Link and prints the values with it when
// a comparison fails, instead of a dump of bytes.
void PrintTo(const Link& l, std::ostream* os) {
    *os << l.comm << "|" << l.ip << "|" << l.port << "|" << l.timeout << "|" << l.serial << "|"
        << l.baud << "|" << l.caFile;
}

// The order must match the members of Link. All seven are strings, so the compiler would not
// notice two of them swapped.
Link linkOf(const CommSetting& s) {
    return {s.getCommType(),   s.getDestIP(),   s.getDestPort(), s.getTimeOut(),
            s.getSerialPort(), s.getBaudRate(), s.getCAFile()};
}

class CliSettingOptions : public test::InTempDir {};

struct LinkCase {
    const char* label;
    std::optional<std::string> ini;  // commsetting.ini, none when absent
    // Kept in the order of the command line, because a repeated option is decided by its last
    // value.
    std::vector<OptionValue> given;
    Link expected;
};

TEST_F(CliSettingOptions, LinkSettingsStartFromWhatTheVelquinObjectRead) {
    // The serial port and the baud rate are left out on purpose of the table: the rows that use
    // this file expect COM1 and 9600 for them, while rows without a file expect empty values.
    const std::string ini =
        "[COMMUNICATE]\r\nCommType=TCP\r\nIP=127.0.0.1\r\nPORT=10009\r\nTIMEOUT=5000\r\n"
        "CAFILE=ca.pem\r\n";
    const LinkCase table[] = {
        {"no file, no options: the object's empty settings",
         std::nullopt,
         {},
         {"", "", "", "", "", "", ""}},
        {"no file, options only",
         std::nullopt,
         {{"--comm", "TCP"}, {"--ip", "127.0.0.1"}, {"--port", "1"}, {"--timeout", "100"}},
         {"TCP", "127.0.0.1", "1", "100", "", "", ""}},
        {"file values, keys it lacks get the library's defaults",
         ini,
         {},
         {"TCP", "127.0.0.1", "10009", "5000", "COM1", "9600", "ca.pem"}},
        {"one option replaces one value",
         ini,
         {{"--ip", "127.000.000.001"}},
         {"TCP", "127.000.000.001", "10009", "5000", "COM1", "9600", "ca.pem"}},
        {"later option wins",
         ini,
         {{"--port", "1"}, {"--port", "2"}},
         {"TCP", "127.0.0.1", "2", "5000", "COM1", "9600", "ca.pem"}},
        {"serial options",
         ini,
         {{"--comm", "UART"}, {"--serial", "/dev/ttyUSB0"}, {"--baud", "19200"}},
         {"UART", "127.0.0.1", "10009", "5000", "/dev/ttyUSB0", "19200", "ca.pem"}},
        {"an option may empty a value",
         ini,
         {{"--ca-file", ""}},
         {"TCP", "127.0.0.1", "10009", "5000", "COM1", "9600", ""}},
    };
    for (const LinkCase& row : table) {
        SCOPED_TRACE(row.label);
        // The rows share one folder, so without this a row that has no file would read the one
        // left by the row before it.
        std::filesystem::remove("commsetting.ini");
        if (row.ini) writeFile("commsetting.ini", *row.ini);
        // Created after the file is in place, since the settings start from what this object read.
        Velquin pos;
        EXPECT_EQ(linkOf(currentLinkSettings(pos, row.given)), row.expected);
    }
}

TEST_F(CliSettingOptions, GivenLinkSettingsRewriteOnlyTheirKeys) {
    // TIMEOUT is missing here, so its absence after saving shows that no default was written along
    // with the given keys.
    writeFile("commsetting.ini", "[COMMUNICATE]\r\nIP=127.0.0.1\r\nPORT=10009\r\n");
    // This object holds the two options and nothing from the file. The IP survives because saving
    // leaves keys alone that were not given.
    CommSetting given = givenLinkSettings({{"--port", "2"}, {"--comm", "TCP"}});
    given.saveFile();
    std::string saved = readFile("commsetting.ini");
    EXPECT_NE(saved.find("IP=127.0.0.1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("PORT=2"), std::string::npos) << saved;
    EXPECT_NE(saved.find("CommType=TCP"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("TIMEOUT"), std::string::npos) << saved;
}

// The expected parts are searched for as plain text. Those in present include the line end, so
// LOGLEVEL=1 does not match a line with LOGLEVEL=10, while those in absent are bare key names that
// match whatever the value.
struct LogCase {
    const char* label;
    std::optional<std::string> ini;  // LogSetting.ini, none when absent
    std::vector<OptionValue> given;
    std::string error;
    std::vector<std::string> present;  // in the file afterwards
    std::vector<std::string> absent;   // not in the file afterwards
};

TEST_F(CliSettingOptions, LogSettingsWriteOnlyTheGivenKeys) {
    // --log-path accepts a folder only if it exists, so the row that sets it to logs depends on
    // this one. The folders nowhere and missing-folder are not created.
    std::filesystem::create_directory("logs");
    const std::string ini =
        "[LOGSETTING]\r\nLOGSWITCH=0\r\nLOGLEVEL=0\r\nLOGDAYS=7\r\nLOGFILENAME=pos.log\r\n"
        "LOGFILEPATH=missing-folder\r\n";
    // Expected by the rows that end in an error: the file must still hold each of its original
    // lines.
    const std::vector<std::string> unchanged = {"LOGSWITCH=0\r\n", "LOGLEVEL=0\r\n",
                                                "LOGDAYS=7\r\n", "LOGFILENAME=pos.log\r\n",
                                                "LOGFILEPATH=missing-folder\r\n"};
    // Numbers are parsed and written anew, so 007 becomes LOGDAYS=7. In the row with the switch
    // "yes" the level before it is valid, yet the file keeps LOGLEVEL=0: one bad option holds back
    // the good ones too. The folder is checked when it is given as an option, but missing-folder,
    // already in the file, is left as it is.
    const LogCase table[] = {
        {"no file: only the two keys, no class defaults",
         std::nullopt,
         {{"--log-level", "0"}, {"--log-days", "7"}},
         "",
         {"LOGLEVEL=0\r\n", "LOGDAYS=7\r\n"},
         {"LOGSWITCH", "LOGFILENAME", "LOGFILEPATH"}},
        {"file values kept, a folder the writer ignores included",
         ini,
         {{"--log-level", "1"}},
         "",
         {"LOGSWITCH=0\r\n", "LOGLEVEL=1\r\n", "LOGDAYS=7\r\n", "LOGFILENAME=pos.log\r\n",
          "LOGFILEPATH=missing-folder\r\n"},
         {}},
        {"every option; numbers written as read back",
         ini,
         {{"--log-switch", "1"},
          {"--log-level", "0"},
          {"--log-days", "007"},
          {"--log-file", "x.txt"},
          {"--log-path", "logs"}},
         "",
         {"LOGSWITCH=1\r\n", "LOGLEVEL=0\r\n", "LOGDAYS=7\r\n", "LOGFILENAME=x.txt\r\n",
          "LOGFILEPATH=logs\r\n"},
         {}},
        {"empty folder is the working directory",
         ini,
         {{"--log-path", ""}},
         "",
         {"LOGFILEPATH=\r\n", "LOGFILENAME=pos.log\r\n"},
         {}},
        {"switch other than 0 or 1",
         ini,
         {{"--log-level", "1"}, {"--log-switch", "yes"}},
         "--log-switch takes 0 (off) or 1 (on), not \"yes\"",
         unchanged,
         {}},
        {"level not a number",
         ini,
         {{"--log-level", "debug"}},
         "--log-level takes a whole number, not \"debug\"",
         unchanged,
         {}},
        {"file name with a slash",
         ini,
         {{"--log-file", "../x.txt"}},
         "--log-file takes a file name without / : * ? \" < > |, not \"../x.txt\"",
         unchanged,
         {}},
        {"folder that does not exist",
         ini,
         {{"--log-path", "nowhere"}},
         "--log-path takes an existing, writable folder, not \"nowhere\"",
         unchanged,
         {}},
    };
    for (const LogCase& row : table) {
        SCOPED_TRACE(row.label);
        std::filesystem::remove("LogSetting.ini");
        if (row.ini) writeFile("LogSetting.ini", *row.ini);
        LogUpdate keys;
        EXPECT_EQ(logSettings(row.given, keys), row.error);
        // Saved only where no error is expected, so the rows with an error show that logSettings
        // itself does not touch the file.
        if (row.error.empty()) saveLogSettings(keys);
        // A missing file counts as empty text, so a row that expects a key fails with a readable
        // message instead of an error from reading.
        const std::string saved =
            std::filesystem::exists("LogSetting.ini") ? readFile("LogSetting.ini") : std::string();
        for (const std::string& part : row.present) {
            EXPECT_NE(saved.find(part), std::string::npos) << part << " in " << saved;
        }
        for (const std::string& part : row.absent) {
            EXPECT_EQ(saved.find(part), std::string::npos) << part << " in " << saved;
        }
    }
}

}  // namespace
}  // namespace velquin::cli
