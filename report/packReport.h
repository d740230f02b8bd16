#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velquin/ReportRequest.h"

namespace velquin {

// Packs a report request into complete frames appended to buf (wire bytes, in sending
// order). 0 on success; a negative code on failure, with nothing appended.
// Keeps no state between calls.
class packReport {
public:
    static int32_t pack(const ReportRequest* request, std::vector<std::string>& buf);
};

}  // namespace velquin
