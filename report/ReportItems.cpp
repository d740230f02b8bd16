/*
 * Turns an item number into its two destinations: an element name, or a member of ReportResponse.
 * The list of item and member pairs is expanded at compile time into an array indexed by item, and
 * setResponseValue writes through the member pointer found there. getItemName reads slItemNames
 * from ReportReplyTables.h instead. Both take the numbers of the REPORTZORDROVO enum and answer an
 * unknown one quietly, with an empty name or no write, so a caller gets no error from either.
 */
#include <utility>

#include "core/Parse.h"
#include "report/ReportReplyTables.h"
#include "report/unpackReport.h"

namespace velquin {
namespace {

using namespace reporttables;
using Property = std::optional<std::string> ReportResponse::*;

// The items that are response properties: the result, the report figures, the tender and
// card brand totals, and SbatchNum, the batch number of a history report.
constexpr std::pair<int32_t, Property> kProperties[] = {
    {ResultCode, &ReportResponse::ResultCode},
    {ResultTxt, &ReportResponse::ResultTxt},
    {EDCType, &ReportResponse::EDCType},
    {TotalRecord, &ReportResponse::TotalRecord},
    {RecordNumber, &ReportResponse::RecordNumber},
    {PaymentType, &ReportResponse::PaymentType},
    {OrigPaymentType, &ReportResponse::OrigPaymentType},
    {HostTraceNum, &ReportResponse::HostTraceNum},
    {BatchNum, &ReportResponse::BatchNum},
    {AuthCode, &ReportResponse::AuthCode},
    {HostCode, &ReportResponse::HostCode},
    {HostResponse, &ReportResponse::HostResponse},
    {Message, &ReportResponse::Message},
    {ApprovedAmount, &ReportResponse::ApprovedAmount},
    {RemainingBalance, &ReportResponse::RemainingBalance},
    {ExtraBalance, &ReportResponse::ExtraBalance},
    {BogusAccountNum, &ReportResponse::BogusAccountNum},
    {CardType, &ReportResponse::CardType},
    {CvResponse, &ReportResponse::CvResponse},
    {RefNum, &ReportResponse::RefNum},
    {ECRRefNum, &ReportResponse::ECRRefNum},
    {Timestamp, &ReportResponse::Timestamp},
    {ClerkID, &ReportResponse::ClerkID},
    {ShiftID, &ReportResponse::ShiftID},
    {ReportType, &ReportResponse::ReportType},
    {CreditCount, &ReportResponse::CreditCount},
    {CreditAmount, &ReportResponse::CreditAmount},
    {DebitCount, &ReportResponse::DebitCount},
    {DebitAmount, &ReportResponse::DebitAmount},
    {EBTCount, &ReportResponse::EBTCount},
    {EBTAmount, &ReportResponse::EBTAmount},
    {GiftCount, &ReportResponse::GiftCount},
    {GiftAmount, &ReportResponse::GiftAmount},
    {LoyaltyCount, &ReportResponse::LoyaltyCount},
    {LoyaltyAmount, &ReportResponse::LoyaltyAmount},
    {CashCount, &ReportResponse::CashCount},
    {CashAmount, &ReportResponse::CashAmount},
    {CHECKCount, &ReportResponse::CHECKCount},
    {CHECKAmount, &ReportResponse::CHECKAmount},
    {VisaAmount, &ReportResponse::VisaAmount},
    {VisaCount, &ReportResponse::VisaCount},
    {MasterCardAmount, &ReportResponse::MasterCardAmount},
    {MasterCardCount, &ReportResponse::MasterCardCount},
    {AMEXAmount, &ReportResponse::AMEXAmount},
    {AMEXCount, &ReportResponse::AMEXCount},
    {DinersAmount, &ReportResponse::DinersAmount},
    {DinersCount, &ReportResponse::DinersCount},
    {DiscoverAmount, &ReportResponse::DiscoverAmount},
    {DiscoverCount, &ReportResponse::DiscoverCount},
    {JCBAmount, &ReportResponse::JCBAmount},
    {JCBCount, &ReportResponse::JCBCount},
    {enRouteAmount, &ReportResponse::enRouteAmount},
    {enRouteCount, &ReportResponse::enRouteCount},
    {ExtendedAmount, &ReportResponse::ExtendedAmount},
    {ExtendedCount, &ReportResponse::ExtendedCount},
    {VisaFleetAmount, &ReportResponse::VisaFleetAmount},
    {VisaFleetCount, &ReportResponse::VisaFleetCount},
    {MasterCardFleetAmount, &ReportResponse::MasterCardFleetAmount},
    {MasterCardFleetCount, &ReportResponse::MasterCardFleetCount},
    {FleetOneAmount, &ReportResponse::FleetOneAmount},
    {FleetOneCount, &ReportResponse::FleetOneCount},
    {FleetwideAmount, &ReportResponse::FleetwideAmount},
    {FleetwideCount, &ReportResponse::FleetwideCount},
    {FuelmanAmount, &ReportResponse::FuelmanAmount},
    {FuelmanCount, &ReportResponse::FuelmanCount},
    {GascardAmount, &ReportResponse::GascardAmount},
    {GascardCount, &ReportResponse::GascardCount},
    {VoyagerAmount, &ReportResponse::VoyagerAmount},
    {VoyagerCount, &ReportResponse::VoyagerCount},
    {WrightExpressAmount, &ReportResponse::WrightExpressAmount},
    {WrightExpressCount, &ReportResponse::WrightExpressCount},
    {SbatchNum, &ReportResponse::BatchNum},
};

// Indexed by item, so a lookup is one step; built from the list above.
constexpr std::array<Property, ITEM_COUNT> propertyByItem() {
    // The braces set every entry to a null member pointer, which is what marks an item without a
    // property. Without them the items missing from kProperties, such as CreditSaleCount, would
    // have no defined value to test.
    std::array<Property, ITEM_COUNT> out{};
    // If an item were listed twice, the later pair would win. Two items may share one member,
    // though: BatchNum and SbatchNum both point to ReportResponse::BatchNum.
    for (const auto& [item, property] : kProperties) out[static_cast<size_t>(item)] = property;
    return out;
}
// Being constexpr, the array is filled by the compiler, so an item number outside 0 to ITEM_COUNT
// - 1 in the list stops the build instead of writing past the end.
constexpr std::array<Property, ITEM_COUNT> kPropertyOf = propertyByItem();

}  // namespace

// Gives the element name of an item, or an empty string for a number that has none. Item 145 gives
// "Line", while 146 (SbatchNum) and the card brand totals after it lie past the 146 names and give
// "".
std::string unpackReport::getItemName(int32_t item) {
    // The negative test has to come first, since -1 cast to size_t would become a huge number.
    if (item < 0 || static_cast<size_t>(item) >= slItemNames.size()) return "";
    return std::string(trim(slItemNames[static_cast<size_t>(item)]));
}

// Stores value in the property that belongs to item and leaves the rest of the response untouched.
// A second call for the same property replaces the first value.
void unpackReport::setResponseValue(int32_t item, const std::string& value,
                                    ReportResponse& response) {
    if (item < 0 || item >= ITEM_COUNT) return;
    Property property = kPropertyOf[static_cast<size_t>(item)];
    // Items with a null entry are skipped here, for example PLEntryMode. For the others the
    // assignment gives the optional a value even when the string is empty, so an empty result
    // differs from one that was never set.
    if (property != nullptr) response.*property = value;
}

}  // namespace velquin
