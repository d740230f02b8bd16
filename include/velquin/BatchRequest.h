#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "velquin/export.h"

namespace velquin {

// A batch or store-and-forward operation: close, clear, purge, SAF upload or delete, or
// deleting one stored transaction. Plain data; the packer checks only TransType.
struct VELQUIN_EXPORT BatchRequest {
    int32_t TransType = -1;    // 1 "BATCHCLOSE" .. 7 "DELETETRANSACTION"
    int32_t EDCType = -1;      // tender: 0 "ALL" .. 7 "CASH"
    int32_t PaymentType = -1;  // transaction type: 0 "UNKNOWN" .. 45 "REENTER"
    int32_t CardType = -1;     // card brand: 1 "VISA" .. 17 "OTHER"
    std::string Timestamp;
    std::string SAFIndicator;
    std::string ExtData;  // XML fragment of extra items ("MM_ID", "MM_Name")
    std::optional<std::string> RecordNum;
    std::optional<std::string> RefNum;
    std::optional<std::string> AuthCode;
    std::optional<std::string> ECRRefNum;

    // Name lookups (blanks trimmed, case-sensitive); -1 for an unknown name.
    static int32_t ParseTransType(const std::string& type);
    static int32_t ParseEDCType(const std::string& type);
    static int32_t ParseCardType(const std::string& type);
    static int32_t ParsePaymentType(const std::string& type);
};

}  // namespace velquin
