#pragma once

#include <optional>
#include <string>

#include "velquin/export.h"

namespace velquin {

// The terminal's answer to a ManageRequest, as the terminal's texts (nothing converted to
// numbers). Every property is without a value until a reply fills it; after an unpack all
// but ExtData and SigFileName hold a text, the empty text when the reply did not carry it.
struct VELQUIN_EXPORT ManageResponse {
    std::optional<std::string> ResultCode;  // "000000" is success
    std::optional<std::string> ResultTxt;
    std::optional<std::string> SN;  // terminal serial number
    // Variable values; each separator inside a value is shown as "[US]".
    std::optional<std::string> VarValue, VarValue1, VarValue2, VarValue3, VarValue4;
    std::optional<std::string> ButtonNum;
    std::optional<std::string> SigFileName;  // the stored signature file (see ConvertSigToPic)
    std::optional<std::string> PinBlock;
    std::optional<std::string> KSN;
    std::optional<std::string> EntryMode;
    std::optional<std::string> Track1Data, Track2Data, Track3Data;
    std::optional<std::string> PAN;
    std::optional<std::string> QRCode;
    std::optional<std::string> ExpiryDate;
    std::optional<std::string> Text;
    std::optional<std::string> EMVData;
    std::optional<std::string> ExtData;  // XML fragment of the reply's extra items
    std::optional<std::string> AuthorizationResult;
    std::optional<std::string> SignatureFlag;
    std::optional<std::string> TagList;
    std::optional<std::string> ModelName, OSVersion, MacAddress, LinesPerScreen, CharsPerLine;
    std::optional<std::string> Status;  // reported by "CARDINSERTDETECTION"
};

}  // namespace velquin
