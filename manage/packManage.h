#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velquin/ManageRequest.h"

namespace velquin {

// Packs a manage request into complete frames appended to buf (wire bytes, in sending
// order). 0 on success; a negative code on failure, with nothing appended.
// Keeps no state between calls.
class packManage {
public:
    static int32_t pack(const ManageRequest* request, std::vector<std::string>& buf);
};

}  // namespace velquin
