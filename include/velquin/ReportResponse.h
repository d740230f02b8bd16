#pragma once

#include <optional>
#include <string>

#include "velquin/export.h"

namespace velquin {

// The terminal's answer to a ReportRequest. Every property is without a value until an
// unpacked reply fills it; the properties a reply's layout covers are then set, possibly
// to "". Counts and amounts are decimal texts as the terminal sent them, except the totals
// per tender of a local total report, which the library sums from TransTotal.
struct VELQUIN_EXPORT ReportResponse {
    using Text = std::optional<std::string>;

    // Result: "000000" is success.
    Text ResultCode, ResultTxt;
    // Report identity: a tender name ("CREDIT"), record figures, transaction type names
    // ("SALE").
    Text EDCType, TotalRecord, RecordNumber, PaymentType, OrigPaymentType;
    // Host.
    Text HostTraceNum, BatchNum, AuthCode, HostCode, HostResponse, Message;
    // Amounts.
    Text ApprovedAmount, RemainingBalance, ExtraBalance;
    // Account: CardType is a card name ("VISA").
    Text BogusAccountNum, CardType, CvResponse;
    // Trace and cashier.
    Text RefNum, ECRRefNum, Timestamp, ClerkID, ShiftID;
    Text ReportType;
    // Totals per tender.
    Text CreditCount, CreditAmount, DebitCount, DebitAmount, EBTCount, EBTAmount, GiftCount,
        GiftAmount, LoyaltyCount, LoyaltyAmount, CashCount, CashAmount, CHECKCount, CHECKAmount;
    // Extra items as XML fragments (elements without a root): further reply items, and the
    // totals per transaction type of a local total report.
    Text ExtData, TransTotal;
    // Per card brand (SAF summary report).
    Text VisaAmount, VisaCount, MasterCardAmount, MasterCardCount, AMEXAmount, AMEXCount,
        DinersAmount, DinersCount, DiscoverAmount, DiscoverCount, JCBAmount, JCBCount,
        enRouteAmount, enRouteCount, ExtendedAmount, ExtendedCount, VisaFleetAmount, VisaFleetCount,
        MasterCardFleetAmount, MasterCardFleetCount, FleetOneAmount, FleetOneCount, FleetwideAmount,
        FleetwideCount, FuelmanCount, FuelmanAmount, GascardAmount, GascardCount, VoyagerAmount,
        VoyagerCount, WrightExpressAmount, WrightExpressCount;
};

}  // namespace velquin
