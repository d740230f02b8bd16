#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velquin/PaymentRequest.h"

namespace velquin {

// Packs a payment request into complete frames appended to buf (wire bytes, in sending
// order). 0 on success; a negative code on failure, with nothing appended.
// Keeps no state between calls.
class packPayment {
public:
    static int32_t pack(const PaymentRequest* request, std::vector<std::string>& buf);
};

}  // namespace velquin
