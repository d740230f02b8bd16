// What velquin-cli refuses before anything is sent or written: amounts that are not whole
// cents, a payment that moves money without an amount, link values config cannot use.
#include <gtest/gtest.h>

#include <string>

#include "cli/AmountCheck.h"
#include "cli/LinkValues.h"
#include "support/TempDir.h"

namespace velquin::cli {
namespace {

// In transType, 2 is a sale and 3 a return. The problem text is compared as a whole, so a change
// of its wording has to be made here too.
struct AmountCase {
    const char* label;
    int32_t transType;
    std::string amount, tip;
    std::string problem;  // "" when accepted
};

// The hint is worked out from the input where possible: $12.5 loses its sign and is padded to two
// decimals, giving 1250, and 7. gives 700. A word gets the fixed example 12.50, and a minus sign
// gets its own advice. An empty amount is refused for types 1, 2 and 3 but passes for the void and
// for the adjust with a tip.
TEST(CliAmountCheck, AmountsAreWholeCentsAndMoneyNeedsOne) {
    const AmountCase table[] = {
        {"sale in cents", 2, "1250", "", ""},
        {"tip in cents", 2, "1250", "200", ""},
        {"void without an amount", 16, "", "", ""},
        {"adjust with a tip only", 10, "", "300", ""},
        {"decimal point", 2, "12.50", "",
         "Amount \"12.50\" is not an amount: amounts are whole cents in digits (12.50 is 1250)"},
        {"dollar sign", 2, "$12.5", "",
         "Amount \"$12.5\" is not an amount: amounts are whole cents in digits ($12.5 is 1250)"},
        {"whole dollars with a point", 3, "7.", "",
         "Amount \"7.\" is not an amount: amounts are whole cents in digits (7. is 700)"},
        {"sign", 3, "-100", "",
         "Amount \"-100\" is not an amount: amounts are whole cents in digits, without a sign (a "
         "refund is a RETURN)"},
        {"words", 2, "ten", "",
         "Amount \"ten\" is not an amount: amounts are whole cents in digits (12.50 is 1250)"},
        {"bad tip", 2, "1000", "1.00",
         "TipAmt \"1.00\" is not an amount: amounts are whole cents in digits (1.00 is 100)"},
        {"sale without an amount", 2, "", "",
         "a sale needs an amount: --amount CENTS (12.50 is 1250)"},
        {"return without an amount", 3, "", "",
         "a return needs an amount: --amount CENTS (12.50 is 1250)"},
        {"authorisation without an amount", 1, "", "",
         "an authorisation needs an amount: --amount CENTS (12.50 is 1250)"},
    };
    for (const AmountCase& row : table) {
        SCOPED_TRACE(row.label);
        PaymentRequest request;
        request.TenderType = 1;
        request.TransType = row.transType;
        // An empty cell is assigned as an empty string, so the rows that need an amount also show
        // that empty counts as missing.
        request.Amount = row.amount;
        request.TipAmt = row.tip;
        EXPECT_EQ(checkAmounts(request), row.problem);
    }
    // Manage requests get the same check of the format. The hint also drops leading zeros: 0.99
    // becomes 99, not 099.
    ManageRequest authorize;
    authorize.Amount = "0.99";
    EXPECT_EQ(checkAmounts(authorize),
              "Amount \"0.99\" is not an amount: amounts are whole cents in digits (0.99 is 99)");
}

struct LinkCase {
    const char* option;
    std::string value;
    bool usable;
};

class CliLinkValues : public test::InTempDir {};

TEST_F(CliLinkValues, ConfigRefusesWhatNoLinkCanUse) {
    // The usable --ca-file row needs a file that exists. An empty one is enough, so its content
    // plays no part in this check.
    test::writeFile("ca.pem", "");
    // Several rows sit at the edges of a range: ports 0 and 65536 are just outside 1 to 65535, and
    // a timeout of -1 is usable while 0 is not. An empty value passes for --ip and --port. The row
    // with --timeout as a port covers an option name standing where a value belongs.
    const LinkCase table[] = {
        {"--comm", "TCP", true},
        {"--comm", "HTTPS", true},
        {"--comm", "tcp", false},  // canonicalLinkValue makes it TCP first
        {"--comm", "serial", false},
        {"--ip", "127.0.0.1", true},
        {"--ip", "localhost", true},
        {"--ip", "256.1.1.1", false},
        {"--ip", "1.2.3.4.5", false},
        {"--ip", "a..b", false},
        {"--ip", "a..b.c", false},
        {"--ip", "a b", false},
        {"--port", "10009", true},
        {"--port", "0", false},
        {"--port", "65536", false},
        {"--port", "--timeout", false},
        {"--timeout", "-1", true},
        {"--timeout", "60000", true},
        {"--timeout", "0", false},
        {"--timeout", "1.5", false},
        {"--serial", "COM2", true},
        {"--serial", "com3", true},
        {"--serial", "/dev/ttyUSB0", true},
        {"--serial", "ttyS0", false},
        {"--baud", "115200", true},
        {"--baud", "fast", false},
        {"--ca-file", "ca.pem", true},
        {"--ca-file", "none.pem", false},
        {"--ip", "", true},
        {"--port", "", true},
    };
    for (const LinkCase& row : table) {
        SCOPED_TRACE(std::string(row.option) + " " + row.value);
        std::string problem = checkLinkValue(row.option, row.value);
        EXPECT_EQ(problem.empty(), row.usable) << problem;
        if (!row.usable) {
            // A refusal has to begin with the option's name, so that the reader can tell which
            // setting it is about.
            EXPECT_TRUE(problem.starts_with(row.option)) << problem;
        }
    }
    EXPECT_EQ(checkLinkValue("--port", "x"), "--port takes a port number 1 to 65535, not \"x\"");
    // The link type is put in upper case, while a host name comes back as written.
    EXPECT_EQ(canonicalLinkValue("--comm", "uart"), "UART");
    EXPECT_EQ(canonicalLinkValue("--ip", "Host"), "Host");
}

}  // namespace
}  // namespace velquin::cli
