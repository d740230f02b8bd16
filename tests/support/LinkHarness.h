#pragma once

// What a link needs of a transaction when a test drives it alone, without the facade: a
// log writer, a clock, and the cancel and status-report fields other threads would share.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/MTimer.h"
#include "log/Log.h"
#include "transport/LinkContext.h"
#include "velquin/ProcessTransResult.h"

namespace velquin::test {

struct LinkHarness {
    Log log;
    MTimer timer;
    std::atomic<CancelState> cancel{CancelState::None};
    std::atomic<int32_t> reportStatus{0};
    std::atomic<int32_t> reportStatusFlag{-1};
    int32_t ackFlag = 0;

    // The context of one run whose deadline is deadlineMs from now.
    LinkContext context(const std::vector<std::string>& frames, std::string& response,
                        ProcessTransResult& result, int64_t deadlineMs, std::string caFile = {}) {
        return LinkContext{
            .frames = frames,
            .response = response,
            .result = result,
            .log = log,
            .timer = timer,
            .end = timer.ticks() + static_cast<int32_t>(deadlineMs / MTimer::kTickMs),
            .cancelFlag = cancel,
            .reportStatus = reportStatus,
            .reportStatusFlag = reportStatusFlag,
            .ackFlag = ackFlag,
            .caFile = std::move(caFile)};
    }
};

}  // namespace velquin::test
