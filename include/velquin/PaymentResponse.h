#pragma once

#include <optional>
#include <string>

#include "velquin/export.h"

namespace velquin {

// The terminal's answer to a PaymentRequest, created by the unpacker for each reply it
// understood. Every property has no value until the unpacker fills it; the properties taken
// from the reply's groups (all but RawResponse, ExtData and SigFileName) are then set on every
// unpack, to "" when the reply did not carry the item. The terminal's verdict is ResultCode
// ("000000" approves) with ResultTxt; a declined payment is a response like any other.
struct VELQUIN_EXPORT PaymentResponse {
    using Text = std::optional<std::string>;

    Text AuthCode;          // host group, item 2
    Text ApprovedAmount;    // amount group, item 0
    Text AvsResponse;       // AVS group, item 0
    Text BogusAccountNum;   // account as the terminal reports it (check account as fallback)
    Text CardType;          // card name of slCardType ("VISA", ..., "OTHER")
    Text CvResponse;        // account group, item 8
    Text HostCode;          // host group, item 3
    Text HostResponse;      // host group, item 0
    Text Message;           // host group, item 1
    Text RefNum;            // trace group, item 0
    Text RawResponse;       // never filled
    Text RemainingBalance;  // amount group, item 6
    Text ExtraBalance;      // amount group, item 7
    Text RequestedAmount;   // approved amount plus amount due
    Text ResultCode;        // the reply's result code; "000000" is success
    Text ResultTxt;         // the reply's result text
    Text Timestamp;         // trace group, item 2
    Text ExtData;           // XML fragment of every further reply item
    Text SigFileName;       // the saved signature file, when the reply carried a signature
};

}  // namespace velquin
