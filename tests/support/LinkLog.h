#pragma once

// What the link tests share: the control bytes, the cancel frame and the start of the batch
// close frame as they must appear on the wire, the bound of every wait on the simulator, and
// the link's error records.

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/TempDir.h"
#include "velquin/ProcessTransResult.h"

namespace velquin::test {

inline const std::string kAck = "\x06";
inline const std::string kNak = "\x15";
// The cancel command exactly as it must appear on the wire.
inline const std::string kCancelFrame = "\x02\x41\x31\x34\x1c\x31\x2e\x34\x30\x03\x40";
// How the batch close frame begins: STX, "B00", FS, the protocol version.
inline const std::string kBatchClose = std::string("\x02") + "B00" + "\x1c" + "1.40";
// Bound of every wait on the simulator; reached only when something is broken.
inline constexpr auto kBound = std::chrono::seconds(20);

inline const char* codeName(ProcessTransResultCode code) {
    switch (code) {
        case ProcessTransResultCode::OK:
            return "OK";
        case ProcessTransResultCode::ERROR:
            return "ERROR";
        case ProcessTransResultCode::TimeOut:
            return "TimeOut";
    }
    return "?";
}

// Texts of today's error records written by the named functions of the main class
// ("doSocket" for "Velquin::Velquin::doSocket"), in order.
inline std::vector<std::string> errorRecordsOf(std::initializer_list<std::string_view> functions) {
    std::vector<std::string> texts;
    for (const std::string& line : readLines(todaysLogFile())) {
        if (line.find("ERROR:[") == std::string::npos) continue;
        bool wanted = false;
        for (std::string_view f : functions) {
            wanted = wanted ||
                     line.find("] Velquin::Velquin::" + std::string(f) + " [") != std::string::npos;
        }
        size_t text = line.find("} : ");
        if (wanted && text != std::string::npos) texts.push_back(line.substr(text + 4));
    }
    return texts;
}

// Texts one per line, quoted, for a failure message.
inline std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += "\n  \"" + t + "\"";
    return out;
}

}  // namespace velquin::test
