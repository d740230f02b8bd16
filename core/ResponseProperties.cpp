/*
 * Builds the four constant tables that pair the name of a response member with a pointer to it,
 * and hands them out as spans through the responseProperties specialisations. P is defined anew
 * before each table and undefined after it, so a row needs only the member's name. Code that walks
 * a table reads the members through the pointers in row order, so the order of rows here is the
 * order of the output.
 */
#include "velquin/Properties.h"

#include <array>

// Each row names its member once, so the printed name is always the member's own name.
#define VELQUIN_PROPERTY(Type, member) \
    ResponseProperty<Type> {           \
#member, &Type::member         \
    }

namespace velquin {

namespace {

// P fixes the response type for the rows below: P(RefNum) becomes a row holding the text "RefNum"
// and &PaymentResponse::RefNum.
#define P(member) VELQUIN_PROPERTY(PaymentResponse, member)
// to_array takes the size from the rows, so a new member needs one more row and no count. A member
// without a row still compiles but is missing from both the summary and the JSON.
const auto kPayment = std::to_array<ResponseProperty<PaymentResponse>>({
    P(ResultCode),      P(ResultTxt), P(AuthCode),    P(ApprovedAmount),   P(AvsResponse),
    P(BogusAccountNum), P(CardType),  P(CvResponse),  P(HostCode),         P(HostResponse),
    P(Message),         P(RefNum),    P(RawResponse), P(RemainingBalance), P(ExtraBalance),
    P(RequestedAmount), P(Timestamp), P(ExtData),     P(SigFileName),
});
#undef P

#define P(member) VELQUIN_PROPERTY(ManageResponse, member)
// The row's name is also the JSON key, so renaming a member of the response renames the key that
// scripts read.
const auto kManage = std::to_array<ResponseProperty<ManageResponse>>({
    P(ResultCode),
    P(ResultTxt),
    P(SN),
    P(VarValue),
    P(VarValue1),
    P(VarValue2),
    P(VarValue3),
    P(VarValue4),
    P(ButtonNum),
    P(SigFileName),
    P(PinBlock),
    P(KSN),
    P(EntryMode),
    P(Track1Data),
    P(Track2Data),
    P(Track3Data),
    P(PAN),
    P(QRCode),
    P(ExpiryDate),
    P(Text),
    P(EMVData),
    P(ExtData),
    P(AuthorizationResult),
    P(SignatureFlag),
    P(TagList),
    P(ModelName),
    P(OSVersion),
    P(MacAddress),
    P(LinesPerScreen),
    P(CharsPerLine),
    P(Status),
});
#undef P

#define P(member) VELQUIN_PROPERTY(BatchResponse, member)
// Counts and amounts are texts like the rest: a row accepts only a pointer to an optional string,
// so a member of another type does not compile.
const auto kBatch = std::to_array<ResponseProperty<BatchResponse>>({
    P(ResultCode),
    P(ResultTxt),
    P(CreditCount),
    P(CreditAmount),
    P(DebitCount),
    P(DebitAmount),
    P(EBTCount),
    P(EBTAmount),
    P(GiftCount),
    P(GiftAmount),
    P(LoyaltyCount),
    P(LoyaltyAmount),
    P(CashCount),
    P(CashAmount),
    P(CHECKCount),
    P(CHECKAmount),
    P(Timestamp),
    P(TID),
    P(MID),
    P(HostTraceNum),
    P(BatchNum),
    P(AuthCode),
    P(HostCode),
    P(HostResponse),
    P(Message),
    P(ExtData),
    P(SAFUploadedCount),
    P(SAFUploadedAmount),
    P(SAFFailedCount),
    P(SAFFailedTotal),
    P(SAFTotalCount),
    P(SAFTotalAmount),
    P(SAFDeletedCount),
    P(VisaAmount),
    P(VisaCount),
    P(MasterCardAmount),
    P(MasterCardCount),
    P(AMEXAmount),
    P(AMEXCount),
    P(DinersAmount),
    P(DinersCount),
    P(DiscoverAmount),
    P(DiscoverCount),
    P(JCBAmount),
    P(JCBCount),
    P(enRouteAmount),
    P(enRouteCount),
    P(ExtendedAmount),
    P(ExtendedCount),
    P(BatchFailedRefNum),
    P(BatchFailedCount),
});
#undef P

#define P(member) VELQUIN_PROPERTY(ReportResponse, member)
// Of the four tables only this one has an ECRRefNum row, the same key that a result's own
// ECRRefNum takes in the JSON.
const auto kReport = std::to_array<ResponseProperty<ReportResponse>>({
    P(ResultCode),
    P(ResultTxt),
    P(EDCType),
    P(TotalRecord),
    P(RecordNumber),
    P(PaymentType),
    P(OrigPaymentType),
    P(HostTraceNum),
    P(BatchNum),
    P(AuthCode),
    P(HostCode),
    P(HostResponse),
    P(Message),
    P(ApprovedAmount),
    P(RemainingBalance),
    P(ExtraBalance),
    P(BogusAccountNum),
    P(CardType),
    P(CvResponse),
    P(RefNum),
    P(ECRRefNum),
    P(Timestamp),
    P(ClerkID),
    P(ShiftID),
    P(ReportType),
    P(CreditCount),
    P(CreditAmount),
    P(DebitCount),
    P(DebitAmount),
    P(EBTCount),
    P(EBTAmount),
    P(GiftCount),
    P(GiftAmount),
    P(LoyaltyCount),
    P(LoyaltyAmount),
    P(CashCount),
    P(CashAmount),
    P(CHECKCount),
    P(CHECKAmount),
    P(ExtData),
    P(TransTotal),
    P(VisaAmount),
    P(VisaCount),
    P(MasterCardAmount),
    P(MasterCardCount),
    P(AMEXAmount),
    P(AMEXCount),
    P(DinersAmount),
    P(DinersCount),
    P(DiscoverAmount),
    P(DiscoverCount),
    P(JCBAmount),
    P(JCBCount),
    P(enRouteAmount),
    P(enRouteCount),
    P(ExtendedAmount),
    P(ExtendedCount),
    P(VisaFleetAmount),
    P(VisaFleetCount),
    P(MasterCardFleetAmount),
    P(MasterCardFleetCount),
    P(FleetOneAmount),
    P(FleetOneCount),
    P(FleetwideAmount),
    P(FleetwideCount),
    P(FuelmanCount),
    P(FuelmanAmount),
    P(GascardAmount),
    P(GascardCount),
    P(VoyagerAmount),
    P(VoyagerCount),
    P(WrightExpressAmount),
    P(WrightExpressCount),
});
#undef P

}  // namespace

// The array converts to a span over static storage, so nothing is copied and the span may be kept.
template <>
std::span<const ResponseProperty<PaymentResponse>> responseProperties<PaymentResponse>() {
    return kPayment;
}
template <>
std::span<const ResponseProperty<ManageResponse>> responseProperties<ManageResponse>() {
    return kManage;
}
template <>
std::span<const ResponseProperty<BatchResponse>> responseProperties<BatchResponse>() {
    return kBatch;
}
// The primary template is only declared, so a further response type needs a table and a
// specialisation like these; without them its use does not link.
template <>
std::span<const ResponseProperty<ReportResponse>> responseProperties<ReportResponse>() {
    return kReport;
}

}  // namespace velquin
