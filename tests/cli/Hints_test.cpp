// The cause and the hint velquin-cli prints to stderr after a failed transaction, status
// reports and signature conversions in words.
#include <gtest/gtest.h>

#include <string>

#include "cli/Hints.h"
#include "support/TestSystem.h"

namespace velquin::cli {
namespace {

// One row sets the result's code, Msg and Detail and the link's time-out, and states the whole
// text that resultHint must return for them.
struct HintCase {
    const char* label;
    ProcessTransResultCode code;
    std::string msg, detail;
    // Text, because the setting itself is text: "" means that no time-out was set, while "0" was
    // set but cannot be used. The two get different hints.
    std::string timeout;
    // Compared exactly, with the prefix and line end of each line. An empty string means that
    // nothing at all is returned, not even the cause.
    std::string hint;
};

TEST(CliHints, SayTheCauseAndWhatToDo) {
    // Six rows share the code ERROR, so the choice among their hints rests on Msg, Detail and the
    // time-out. The serial row picks its text at run time with hasPosix(); the std::string around
    // the conditional is needed because a literal and a char pointer cannot be joined with +.
    const HintCase table[] = {
        {"approved or declined: nothing to add", ProcessTransResultCode::OK, "SUCC", "", "1000",
         ""},
        {"connect error with its cause", ProcessTransResultCode::ERROR, "CONNECT ERROR",
         "connection refused", "1000",
         "velquin-cli: CONNECT ERROR: connection refused\n"
         "velquin-cli: hint: is the terminal (or velquin-sim) listening at 127.0.0.1:10009? "
         "Check --ip and --port, or run velquin-cli config\n"},
        {"serial port that cannot be opened", ProcessTransResultCode::ERROR, "OPEN PORT FAILED", "",
         "1000",
         "velquin-cli: OPEN PORT FAILED\n" +
             std::string(test::hasPosix()
                             ? "velquin-cli: hint: check --serial (COM3; COM1 is /dev/ttyS0, or a "
                               "path such as /dev/ttyUSB0) and that this user may use it (group "
                               "dialout)\n"
                             : "velquin-cli: hint: check --serial (COM3; COM1 to COM256, as the "
                               "Device Manager names the port) and that no other program holds "
                               "it open\n")},
        {"no time-out at all", ProcessTransResultCode::ERROR, "TIMEOUT SET ERROR", "", "",
         "velquin-cli: no time-out set\n"
         "velquin-cli: hint: pass --timeout MS (60000 is a minute) or run velquin-cli config "
         "--timeout MS\n"},
        {"unusable time-out", ProcessTransResultCode::ERROR, "TIMEOUT SET ERROR", "", "0",
         "velquin-cli: the time-out \"0\" is not usable\n"
         "velquin-cli: hint: --timeout takes milliseconds above 0, or -1 for none\n"},
        {"time-out passed", ProcessTransResultCode::TimeOut, "TimeOut", "no reply", "1000",
         "velquin-cli: no answer within 1000 ms (no reply)\n"
         "velquin-cli: hint: batch close and signatures take longer than a sale: raise "
         "--timeout\n"},
        {"another error: its detail only", ProcessTransResultCode::ERROR, "RECV DATA ERROR",
         "the peer closed", "1000", "velquin-cli: RECV DATA ERROR: the peer closed\n"},
        {"another error without detail", ProcessTransResultCode::ERROR, "LRC ERROR", "", "1000",
         ""},
    };
    CommSetting link;
    link.setDestIP("127.0.0.1");
    link.setDestPort("10009");
    link.setSerialPort("COM3");
    for (const HintCase& row : table) {
        SCOPED_TRACE(row.label);
        // Set anew in each row, or the value of the row before would carry over.
        link.setTimeOut(row.timeout);
        ProcessTransResult result;
        result.Code = row.code;
        result.Msg = row.msg;
        result.Detail = row.detail;
        EXPECT_EQ(resultHint(result, link), row.hint);
    }
}

// Without commsetting.ini an empty time-out is explained by the missing file; a time-out
// given but unusable is still named.
TEST(CliHints, AMissingSettingsFileIsNamed) {
    ProcessTransResult result;
    result.Code = ProcessTransResultCode::ERROR;
    result.Msg = "TIMEOUT SET ERROR";
    CommSetting link;
    // The folder passed as third argument is quoted in the text. The table above makes the same
    // call without it and gets only "no time-out set".
    EXPECT_EQ(resultHint(result, link, "/shop/till"),
              "velquin-cli: no commsetting.ini in /shop/till (the settings are read from the "
              "working directory) and no --timeout\n"
              "velquin-cli: hint: run velquin-cli config --comm TCP --ip HOST --port N --timeout "
              "MS in this folder, or pass those options with the command\n");
    // The folder is still passed, but a time-out that is not empty takes precedence, so the text
    // equals that of the "0" row above.
    link.setTimeOut("0");
    EXPECT_EQ(resultHint(result, link, "/shop/till"),
              "velquin-cli: the time-out \"0\" is not usable\n"
              "velquin-cli: hint: --timeout takes milliseconds above 0, or -1 for none\n");
}

TEST(CliHints, StatusAndConversionInWords) {
    EXPECT_EQ(statusText(1), "terminal status 1 (waiting for the card)");
    // A status without words of its own keeps its number, so the operator can still report it.
    EXPECT_EQ(statusText(3), "terminal status 3");
    EXPECT_EQ(conversionText(-3), "unknown picture type: bmp, ico, jpg or png");
    EXPECT_EQ(conversionText(-1), "the signature file cannot be read");
    // An unlisted code falls back to a general text, here without the number.
    EXPECT_EQ(conversionText(-99), "conversion failed");
}

}  // namespace
}  // namespace velquin::cli
