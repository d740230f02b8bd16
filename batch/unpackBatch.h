#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velquin/BatchResponse.h"

namespace velquin {

// Turns a batch reply into a new BatchResponse. iCommand is the reply's command number
// (B01 gives 1), items the reply body split at FS with empty fields kept. Returns 0, or -1
// for a reply of more than 12 fields (the response then stays new and empty).
// Extra items whose key is no XML element name are left out of ExtData (with a record).
class unpackBatch {
  public:
    int32_t unpack(int32_t iCommand, const std::vector<std::string>& items,
                   std::unique_ptr<BatchResponse>& response);
};

}  // namespace velquin
