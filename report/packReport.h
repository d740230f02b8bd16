#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velquin/ReportRequest.h"

namespace velquin {

// Packs a report request into its one frame.
class packReport {
  public:
    // Appends the request's frame (wire bytes: STX, Windows-1252 body, ETX, LRC) to buf and
    // returns 0. On failure appends nothing, writes one error record and returns
    // -998 (request is null), -1002 (TransType 0 or less) or -1000 (TransType has no
    // command). Only TransType is checked: out-of-range selectors and missing texts become
    // empty fields. Keeps no state between calls, so calls on several threads are safe.
    // detail, when given, receives on failure the field at fault and the form it takes.
    static int32_t pack(const ReportRequest* request, std::vector<std::string>& buf,
                        std::string* detail = nullptr);
};

}  // namespace velquin
