#pragma once

#include <cstdint>
#include <string>

#include "velquin/export.h"

namespace velquin {

// One device-management operation (terminal variables, prompts, signatures, images, ...).
// (The full property set arrives with the management packer.)
struct VELQUIN_EXPORT ManageRequest {
    int32_t TransType = -1;  // 1 "INIT" .. 32 "TOKENADMINISTRATIVE"
    int32_t EDCType = -1;    // tender: 0 "ALL" .. 7 "CASH"
    std::string ExtData;
    std::string SigSavePath;  // folder for a fetched signature (TransType 5)
};

}  // namespace velquin
