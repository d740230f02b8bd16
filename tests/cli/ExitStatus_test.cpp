// The exit status scripts see for each way a transaction can end.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/ExitStatus.h"

namespace velquin::cli {
namespace {

// Checks exitStatus(), which turns the result of a transaction, its outcome and the optional
// result code of the response into the exit status, one table row at a time.
struct Case {
    const char* label;
    ProcessTransResultCode code;
    std::optional<std::string> resultCode;
    ExitStatus expected;
    ProcessTransOutcome outcome = ProcessTransOutcome::NotDelivered;
};

TEST(CliExitStatus, FollowsTheResultAndTheTerminalsVerdict) {
    using C = ProcessTransResultCode;
    // Only the exact text "000000" under OK is approval: "000000 " and "" give kNotApproved, while
    // no code at all gives kFailed. When the call did not end in OK, an Unknown outcome gives
    // kUnknown; with the default NotDelivered the status is kFailed or kTimedOut.
    const Case table[] = {
        {"approved", C::OK, "000000", kApproved},
        {"declined", C::OK, "100021", kNotApproved},
        {"empty result code", C::OK, "", kNotApproved},
        {"result code with a blank is not approval", C::OK, "000000 ", kNotApproved},
        {"OK without a response", C::OK, std::nullopt, kFailed},
        {"error", C::ERROR, std::nullopt, kFailed},
        {"error even with a response", C::ERROR, "000000", kFailed},
        {"time-out before the request went out", C::TimeOut, std::nullopt, kTimedOut},
        {"time-out after the request went out", C::TimeOut, std::nullopt, kUnknown,
         ProcessTransOutcome::Unknown},
        {"a damaged reply", C::ERROR, std::nullopt, kUnknown, ProcessTransOutcome::Unknown},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.label);
        ProcessTransResult result;
        result.Code = row.code;
        result.Outcome = row.outcome;
        EXPECT_EQ(exitStatus(result, row.resultCode), row.expected);
    }
}

}  // namespace
}  // namespace velquin::cli
