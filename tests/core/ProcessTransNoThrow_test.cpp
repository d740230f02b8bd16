// The public entry reports through its result only: settings files that cannot be read or
// rewritten must not make the constructor or ProcessTrans throw.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "config/IniText.h"
#include "support/TempDir.h"
#include "support/TestSystem.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::readLines;
using test::writeFile;

class ProcessTransNoThrow : public test::InTempDir {
  protected:
    // A transaction that ends before any link is used (no request), with an explicit
    // link all the same.
    static const ProcessTransResult& run(Velquin& pos) {
        CommSetting link;
        link.setCommType("TCP");
        link.setDestIP("256.1.1.1");
        link.setDestPort("1");
        pos.setCommSetting(link);
        return pos.ProcessTrans();
    }

    // Records of the log set-up's failure in today's default log file.
    static size_t setupFailures() {
        size_t count = 0;
        for (const std::string& line : readLines(test::todaysLogFile()))
            count += line.find("Velquin::Velquin::initLog") != std::string::npos &&
                     line.find("LogSetting.ini cannot be rewritten") != std::string::npos;
        return count;
    }
};

// "LogSetting.ini" larger than a settings file may be cannot be rewritten (EFBIG), which
// setLogPath needs for an over-long name: the name falls back, the failure is a record.
std::string unwritableLogSetting(const std::string& name) {
    std::string text = "[LOGSETTING]\r\nLOGFILENAME=" + name + "\r\n";
    while (text.size() <= ini::MAX_TEXT) text += ";" + std::string(98, 'x') + "\r\n";
    return text;
}

TEST_F(ProcessTransNoThrow, UnwritableLogSettingWithAnOverLongNameFromTheFile) {
    const std::string text = unwritableLogSetting(std::string(250, 'n') + ".txt");
    writeFile("LogSetting.ini", text);
    Velquin pos;
    const ProcessTransResult* result = nullptr;
    ASSERT_NO_THROW(result = &run(pos));
    EXPECT_EQ(result->Msg, "REQUESTNOTSET ERROR");
    EXPECT_EQ(setupFailures(), 1u);  // in the default file
    EXPECT_EQ(readFile("LogSetting.ini"), text);
}

TEST_F(ProcessTransNoThrow, UnwritableLogSettingWithAnOverLongNameFromTheObject) {
    const std::string text = unwritableLogSetting("trace.log");
    writeFile("LogSetting.ini", text);
    Velquin pos;
    LogManagement log;
    log.LogFilePath = "";
    log.LogFileName = std::string(250, 'n') + ".txt";
    pos.setLogManageMent(log);
    const ProcessTransResult* result = nullptr;
    ASSERT_NO_THROW(result = &run(pos));
    EXPECT_EQ(result->Msg, "REQUESTNOTSET ERROR");
    EXPECT_EQ(setupFailures(), 1u);
}

// Names that cannot even be looked at count as missing files.
TEST_F(ProcessTransNoThrow, SettingsNamesThatLoopCountAsMissing) {
    VELQUIN_SKIP_WITHOUT_POSIX("symbolic links");
    fs::create_symlink("commsetting.ini", "commsetting.ini");
    fs::create_symlink("LogSetting.ini", "LogSetting.ini");
    std::unique_ptr<Velquin> pos;
    ASSERT_NO_THROW(pos = std::make_unique<Velquin>());
    EXPECT_EQ(pos->getCommSetting().getCommType(), "");
    const ProcessTransResult* result = nullptr;
    ASSERT_NO_THROW(result = &run(*pos));
    EXPECT_EQ(result->Msg, "REQUESTNOTSET ERROR");
}

}  // namespace
}  // namespace velquin
