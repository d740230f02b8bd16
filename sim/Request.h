#pragma once

// One request frame as the terminal received it.

#include <cstddef>
#include <string>
#include <vector>

namespace velquin::sim {

struct Request {
    std::size_t index = 0;            // 0, 1, 2, ... over the terminal's life, all connections
    std::size_t connection = 0;       // the Recorder's connection number
    std::string frame;                // exact bytes, STX ... ETX LRC
    std::string body;                 // between STX and ETX
    std::vector<std::string> fields;  // body cut at FS; field 0 is the command
    bool lrcOk = false;

    std::string command() const { return field(0); }
    // Field `i`, or "" when the body has fewer fields.
    std::string field(std::size_t i) const { return i < fields.size() ? fields[i] : ""; }
};

// Splits a received frame into a Request (fields always holds at least one entry).
Request makeRequest(std::string frame, std::size_t index, std::size_t connection);

}  // namespace velquin::sim
