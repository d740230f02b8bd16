#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velquin/BatchResponse.h"

namespace velquin {

// Turns a batch reply into a new BatchResponse. iCommand is the reply's command number
// (the two digits of its code), items the reply body split at FS with empty fields kept.
// 0 or more on success (response then holds the new object), negative on failure.
class unpackBatch {
public:
    int32_t unpack(int32_t iCommand, const std::vector<std::string>& items,
                   std::unique_ptr<BatchResponse>& response);
};

}  // namespace velquin
