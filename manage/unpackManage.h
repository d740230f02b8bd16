#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velquin/ManageResponse.h"

namespace velquin {

// Turns a manage reply into a new ManageResponse. iCommand is the reply's command number
// (the two digits of its code), items the reply body split at FS with empty fields kept.
// 0 or more on success (response then holds the new object), negative on failure.
class unpackManage {
public:
    int32_t unpack(int32_t iCommand, const std::vector<std::string>& items,
                   std::unique_ptr<ManageResponse>& response, const std::string& path);
};

}  // namespace velquin
