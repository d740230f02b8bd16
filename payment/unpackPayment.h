#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velquin/PaymentResponse.h"

namespace velquin {

// Turns a payment reply into a new PaymentResponse. iCommand is the reply's command number
// (the two digits of its code), items the reply body split at FS with empty fields kept.
// 0 or more on success (response then holds the new object), negative on failure.
class unpackPayment {
public:
    int32_t unpack(int32_t iCommand, const std::vector<std::string>& items,
                   std::unique_ptr<PaymentResponse>& response, int32_t tender, const std::string& path);
};

}  // namespace velquin
