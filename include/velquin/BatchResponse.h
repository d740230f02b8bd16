#pragma once

#include <optional>
#include <string>

#include "velquin/export.h"

namespace velquin {

// The terminal's answer to a BatchRequest. Counts and amounts are the terminal's text as
// received. Every property is empty (no value) until a reply fills it.
struct VELQUIN_EXPORT BatchResponse {
    using Text = std::optional<std::string>;
    Text ResultCode, ResultTxt;
    Text CreditCount, CreditAmount, DebitCount, DebitAmount, EBTCount, EBTAmount, GiftCount,
        GiftAmount, LoyaltyCount, LoyaltyAmount, CashCount, CashAmount, CHECKCount, CHECKAmount;
    Text Timestamp, TID, MID;
    Text HostTraceNum, BatchNum, AuthCode, HostCode, HostResponse, Message;
    Text ExtData;
    Text SAFUploadedCount, SAFUploadedAmount, SAFFailedCount, SAFFailedTotal, SAFTotalCount,
        SAFTotalAmount, SAFDeletedCount;
    Text VisaAmount, VisaCount, MasterCardAmount, MasterCardCount, AMEXAmount, AMEXCount,
        DinersAmount, DinersCount, DiscoverAmount, DiscoverCount, JCBAmount, JCBCount,
        enRouteAmount, enRouteCount, ExtendedAmount, ExtendedCount;
    Text BatchFailedRefNum, BatchFailedCount;
};

}  // namespace velquin
