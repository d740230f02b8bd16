#pragma once

// What the facade's own tests (tests/core/Velquin*_test.cpp) build their cases of: a batch
// close request, link settings in one call, and a look into today's log.

#include <algorithm>
#include <string>
#include <utility>

#include "support/TempDir.h"
#include "velquin/velquin.h"

namespace velquin::test {

inline BatchRequest batchClose() {
    BatchRequest request;
    request.TransType = 1;
    return request;
}

inline CommSetting link(std::string type, std::string timeout, std::string ip = "",
                        std::string port = "", std::string serial = "") {
    CommSetting setting;
    setting.setCommType(std::move(type));
    setting.setTimeOut(std::move(timeout));
    setting.setDestIP(std::move(ip));
    setting.setDestPort(std::move(port));
    setting.setSerialPort(std::move(serial));
    return setting;
}

// Whether a line of today's log file holds text.
inline bool logHas(const std::string& text) {
    auto lines = readLines(todaysLogFile());
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

}  // namespace velquin::test
