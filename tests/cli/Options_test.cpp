// Command-line parsing: which command, which values, and a clear message for every
// command line that cannot be used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Options.h"

namespace velquin::cli {

// Feeds argument lists to parseOptions() and compares the parsed options, or the error text, with
// table rows. Transaction options become assignments to named properties, while link and log
// options go into lists of their own; an empty error marks a usable command line. The comparison
// and printing functions at the top let the test library compare whole lists of assignments and
// show them when they differ.
bool operator==(const Assignment& a, const Assignment& b) {
    return a.option == b.option && a.property == b.property && a.value == b.value;
}
// Found by argument-dependent lookup, which searches the namespace of Assignment itself. Moved
// into the unnamed namespace below, it would be missed and a failure would show raw bytes;
// operator== above is in the same position.
void PrintTo(const Assignment& a, std::ostream* os) {
    *os << a.option << " " << a.property << "=" << a.value;
}

namespace {

using Args = std::vector<std::string>;

// Lists left out of a row are empty and must be empty in the result too, so an option that lands
// in the wrong list is noticed.
struct Accepted {
    const char* label;
    Args args;
    Command command;
    std::vector<Assignment> assignments = {};
    std::vector<OptionValue> link = {};
    bool json = false;
};

TEST(CliParseOptions, ReadsTransactionCommandLines) {
    // A joined value is split at the first "=" and --set splits the rest once more:
    // "--set=Amount=1=2" gives the property Amount and the value "1=2". Repeated options are all
    // kept in the order given, as the three --comm entries show, and names such as CREDIT are not
    // turned into numbers here.
    const Accepted table[] = {
        {"credit sale by names",
         {"payment", "--tender", "CREDIT", "--trans", "SALE", "--amount", "100"},
         Command::Payment,
         {{"--tender", "TenderType", "CREDIT"},
          {"--trans", "TransType", "SALE"},
          {"--amount", "Amount", "100"}}},
        {"values joined with =",
         {"payment", "--tender=CREDIT", "--set=Amount=1=2", "--ip=127.0.0.1"},
         Command::Payment,
         {{"--tender", "TenderType", "CREDIT"}, {"--set", "Amount", "1=2"}},
         {{"--ip", "127.0.0.1"}}},
        {"--set keeps an empty value and a value with blanks",
         {"manage", "--set", "Title=", "--set", "DisplayMessage=Thank you"},
         Command::Manage,
         {{"--set", "Title", ""}, {"--set", "DisplayMessage", "Thank you"}}},
        {"a name with a blank",
         {"payment", "--trans", "VOID SALE"},
         Command::Payment,
         {{"--trans", "TransType", "VOID SALE"}}},
        {"order is kept",
         {"batch", "--set", "EDCType=1", "--edc", "ALL"},
         Command::Batch,
         {{"--set", "EDCType", "1"}, {"--edc", "EDCType", "ALL"}}},
        {"manage --paytype sets Trans",
         {"manage", "--paytype", "SALE"},
         Command::Manage,
         {{"--paytype", "Trans", "SALE"}}},
        {"report lookups",
         {"report", "--trans", "HOSTREPORT", "--card", "VISA", "--json"},
         Command::Report,
         {{"--trans", "TransType", "HOSTREPORT"}, {"--card", "CardType", "VISA"}},
         {},
         true},
        {"every link option",
         {"batch", "--comm", "TCP", "--ip", "h", "--port", "1", "--timeout", "-1", "--serial",
          "COM2", "--baud", "115200", "--ca-file", "ca.pem"},
         Command::Batch,
         {},
         {{"--comm", "TCP"},
          {"--ip", "h"},
          {"--port", "1"},
          {"--timeout", "-1"},
          {"--serial", "COM2"},
          {"--baud", "115200"},
          {"--ca-file", "ca.pem"}}},
        {"a value that looks like an option",
         {"payment", "--ext", "--x--"},
         Command::Payment,
         {{"--ext", "ExtData", "--x--"}}},
        {"ExtData from a file",
         {"batch", "--ext-file", "ext.xml"},
         Command::Batch,
         {{"--ext-file", "ExtData", "ext.xml"}}},
        {"link types in any case, as the library expects them",
         {"report", "--comm", "tcp", "--comm", "Https", "--comm", "serial"},
         Command::Report,
         {},
         {{"--comm", "TCP"}, {"--comm", "HTTPS"}, {"--comm", "serial"}}},
        {"an option's joined value may look like an option",
         {"payment", "--ext=--json"},
         Command::Payment,
         {{"--ext", "ExtData", "--json"}}},
    };
    for (const Accepted& row : table) {
        SCOPED_TRACE(row.label);
        ParsedOptions parsed = parseOptions(row.args);
        // Stops at the first row that is refused, since its options would say nothing useful.
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.command, row.command);
        // Each assignment keeps the option it came from. That is how "ext.xml" from --ext-file,
        // still just a file name at this point, differs from text given with --ext, although both
        // set ExtData.
        EXPECT_EQ(parsed.options.assignments, row.assignments);
        EXPECT_EQ(parsed.options.link, row.link);
        EXPECT_EQ(parsed.options.json, row.json);
    }
}

TEST(CliParseOptions, ReadsConfigSig2picHelpAndVersion) {
    ParsedOptions config =
        parseOptions(Args{"config", "--comm", "TCP", "--log-level", "0", "--log-path=logs"});
    ASSERT_EQ(config.error, "");
    EXPECT_EQ(config.options.command, Command::Config);
    // The options of config are sorted into two lists, link here and log below, whatever their
    // order on the command line.
    EXPECT_EQ(config.options.link, (std::vector<OptionValue>{{"--comm", "TCP"}}));
    EXPECT_EQ(config.options.log,
              (std::vector<OptionValue>{{"--log-level", "0"}, {"--log-path", "logs"}}));

    // The --type option stands between the two file names to show that options may come anywhere
    // among them.
    ParsedOptions picture = parseOptions(Args{"sig2pic", "sig.txt", "--type", "png", "out.png"});
    ASSERT_EQ(picture.error, "");
    EXPECT_EQ(picture.options.command, Command::Sig2Pic);
    EXPECT_EQ(picture.options.files, (Args{"sig.txt", "out.png"}));
    EXPECT_EQ(picture.options.pictureType, "png");

    struct Help {
        const char* label;
        Args args;
        Command command;
        std::string topic;
    };
    // Help wins even when a bad option follows it, and the command given becomes the topic. It
    // does not win where a value is due: "--ip --help" is refused in the next test.
    const Help table[] = {
        {"--help", {"--help"}, Command::Help, ""},
        {"-h", {"-h"}, Command::Help, ""},
        {"help", {"help"}, Command::Help, ""},
        {"help on a command", {"help", "batch"}, Command::Help, "batch"},
        {"command --help", {"payment", "--help"}, Command::Help, "payment"},
        {"--help after other options", {"report", "--edc", "ALL", "-h"}, Command::Help, "report"},
        {"--help wins over a bad option", {"config", "--help", "--bad"}, Command::Help, "config"},
        {"--version", {"--version"}, Command::Version, ""},
    };
    for (const Help& row : table) {
        SCOPED_TRACE(row.label);
        ParsedOptions parsed = parseOptions(row.args);
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.command, row.command);
        EXPECT_EQ(parsed.options.helpTopic, row.topic);
    }
}

// The error is compared in full and has no "velquin-cli: " in front, which the parser leaves to
// its caller.
struct Refused {
    const char* label;
    Args args;
    std::string error;
};

TEST(CliParseOptions, RefusesUnusableCommandLinesWithAMessage) {
    // A known option is not accepted as the separate value of another, even in its joined form
    // "--log-days=3", so a forgotten value is reported at once. Text that is no known option, such
    // as "--x--" or "-1", passes as a value, and "--ext=--json" shows that joining with "=" allows
    // any text. Options are also checked against the command: --edc fits batch and report but not
    // payment.
    const Refused table[] = {
        {"nothing", {}, "no command given"},
        {"unknown command", {"pay"}, "unknown command \"pay\""},
        {"help on no command", {"help", "pay"}, "no help on \"pay\": not a command"},
        {"unknown option",
         {"payment", "--tendr", "CREDIT"},
         "unknown option \"--tendr\" for payment"},
        {"lookup of another family",
         {"payment", "--edc", "ALL"},
         "unknown option \"--edc\" for payment"},
        {"--card is not a manage option",
         {"manage", "--card", "VISA"},
         "unknown option \"--card\" for manage"},
        {"--amount is not a batch option",
         {"batch", "--amount", "1"},
         "unknown option \"--amount\" for batch"},
        {"log option outside config",
         {"payment", "--log-level", "0"},
         "unknown option \"--log-level\" for payment"},
        {"--json with config", {"config", "--json"}, "unknown option \"--json\" for config"},
        {"--json with a value", {"report", "--json=yes"}, "--json takes no value"},
        {"missing value", {"payment", "--amount"}, "--amount needs a value"},
        {"option instead of a value",
         {"payment", "--port", "--timeout", "60000"},
         "--port needs a value before \"--timeout\""},
        {"help instead of a value",
         {"report", "--ip", "--help"},
         "--ip needs a value before \"--help\""},
        {"log option instead of a value",
         {"config", "--log-path", "--log-days=3"},
         "--log-path needs a value before \"--log-days=3\""},
        {"--set without =",
         {"payment", "--set", "Amount"},
         "--set wants NAME=VALUE, not \"Amount\""},
        {"--set without a name", {"payment", "--set", "=5"}, "--set wants NAME=VALUE, not \"=5\""},
        {"stray argument", {"payment", "CREDIT"}, "unexpected argument \"CREDIT\""},
        {"config with nothing to write",
         {"config"},
         "config needs at least one link or log option"},
        {"sig2pic with one file",
         {"sig2pic", "sig.txt"},
         "sig2pic needs the signature file and the picture file"},
        {"sig2pic with three files", {"sig2pic", "a", "b", "c"}, "unexpected argument \"c\""},
        {"--type outside sig2pic",
         {"payment", "--type", "png"},
         "unknown option \"--type\" for payment"},
    };
    for (const Refused& row : table) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(parseOptions(row.args).error, row.error);
    }
}

}  // namespace
}  // namespace velquin::cli
