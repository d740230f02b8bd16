#pragma once

#include <cstdint>
#include <string>

#include "velquin/export.h"

namespace velquin {

// One payment transaction: a tender and a transaction type with their amounts and items.
// Plain data; the packer decides what is sent.
// (The full property set arrives with the payment packer.)
struct VELQUIN_EXPORT PaymentRequest {
    int32_t TenderType = -1;  // 0 "ALL" .. 9 "EBT"
    int32_t TransType = -1;   // 0 "UNKNOWN" .. 45 "REENTER"
    std::string Amount;
    std::string ExtData;      // XML fragment of optional items
    std::string SigSavePath;  // folder for returned signatures; "" = the default folder
};

}  // namespace velquin
