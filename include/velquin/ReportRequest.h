#pragma once

#include <cstdint>
#include <string>

#include "velquin/export.h"

namespace velquin {

// One of the terminal's reports. (The full property set arrives with the report packer.)
struct VELQUIN_EXPORT ReportRequest {
    int32_t TransType = -1;    // 1 "LOCALTOTALREPORT" .. 6 "SAFSUMMARYREPORT"
    int32_t EDCType = -1;      // tender: 0 "ALL" .. 7 "CASH"
    int32_t CardType = -1;     // card brand: 1 "VISA" .. 17 "OTHER"
    int32_t PaymentType = -1;  // transaction type: 0 "UNKNOWN" .. 45 "REENTER"
    std::string ExtData;
};

}  // namespace velquin
