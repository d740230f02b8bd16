#include "cli/ExitStatus.h"

namespace velquin::cli {

ExitStatus exitStatus(const ProcessTransResult& result,
                      const std::optional<std::string>& resultCode) {
    if (result.Outcome == ProcessTransOutcome::Unknown) return kUnknown;
    switch (result.Code) {
        case ProcessTransResultCode::OK:
            // OK means a reply was understood; without a response there is nothing to judge.
            if (!resultCode) return kFailed;
            return *resultCode == "000000" ? kApproved : kNotApproved;
        case ProcessTransResultCode::TimeOut:
            return kTimedOut;
        case ProcessTransResultCode::ERROR:
            break;
    }
    return kFailed;
}

}  // namespace velquin::cli
