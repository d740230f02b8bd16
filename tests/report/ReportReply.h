#pragma once

// Helpers the report unpacking tests share: building reply items, reading properties by
// name, and collecting the unpacker's error records.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"
#include "velquin/ReportResponse.h"

namespace velquin::test {

inline const std::string kUS = "\x1f";

// Texts joined by US, as a group field is laid out.
inline std::string group(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? kUS : "") + parts[i];
    return out;
}

// A reply's items: command, version, result code, result text, then the reply's fields.
inline std::vector<std::string> reply(const std::string& command,
                                      const std::vector<std::string>& rest,
                                      const std::string& code = "000000") {
    std::vector<std::string> items = {command, "1.40", code, "OK"};
    items.insert(items.end(), rest.begin(), rest.end());
    return items;
}

// The command number of a reply (R01 gives 1), as the dispatch reads it.
inline int32_t commandNumber(const std::vector<std::string>& items) {
    return (items.at(0).at(1) - '0') * 10 + (items.at(0).at(2) - '0');
}

using ReportText = std::optional<std::string> ReportResponse::*;

// Every property of a report response, by name.
inline const std::vector<std::pair<std::string, ReportText>>& reportProperties() {
#define VELQUIN_P(name) \
    { #name, &ReportResponse::name }
    static const std::vector<std::pair<std::string, ReportText>> all = {
        VELQUIN_P(ResultCode),
        VELQUIN_P(ResultTxt),
        VELQUIN_P(EDCType),
        VELQUIN_P(TotalRecord),
        VELQUIN_P(RecordNumber),
        VELQUIN_P(PaymentType),
        VELQUIN_P(OrigPaymentType),
        VELQUIN_P(HostTraceNum),
        VELQUIN_P(BatchNum),
        VELQUIN_P(AuthCode),
        VELQUIN_P(HostCode),
        VELQUIN_P(HostResponse),
        VELQUIN_P(Message),
        VELQUIN_P(ApprovedAmount),
        VELQUIN_P(RemainingBalance),
        VELQUIN_P(ExtraBalance),
        VELQUIN_P(BogusAccountNum),
        VELQUIN_P(CardType),
        VELQUIN_P(CvResponse),
        VELQUIN_P(RefNum),
        VELQUIN_P(ECRRefNum),
        VELQUIN_P(Timestamp),
        VELQUIN_P(ClerkID),
        VELQUIN_P(ShiftID),
        VELQUIN_P(ReportType),
        VELQUIN_P(CreditCount),
        VELQUIN_P(CreditAmount),
        VELQUIN_P(DebitCount),
        VELQUIN_P(DebitAmount),
        VELQUIN_P(EBTCount),
        VELQUIN_P(EBTAmount),
        VELQUIN_P(GiftCount),
        VELQUIN_P(GiftAmount),
        VELQUIN_P(LoyaltyCount),
        VELQUIN_P(LoyaltyAmount),
        VELQUIN_P(CashCount),
        VELQUIN_P(CashAmount),
        VELQUIN_P(CHECKCount),
        VELQUIN_P(CHECKAmount),
        VELQUIN_P(ExtData),
        VELQUIN_P(TransTotal),
        VELQUIN_P(VisaAmount),
        VELQUIN_P(VisaCount),
        VELQUIN_P(MasterCardAmount),
        VELQUIN_P(MasterCardCount),
        VELQUIN_P(AMEXAmount),
        VELQUIN_P(AMEXCount),
        VELQUIN_P(DinersAmount),
        VELQUIN_P(DinersCount),
        VELQUIN_P(DiscoverAmount),
        VELQUIN_P(DiscoverCount),
        VELQUIN_P(JCBAmount),
        VELQUIN_P(JCBCount),
        VELQUIN_P(enRouteAmount),
        VELQUIN_P(enRouteCount),
        VELQUIN_P(ExtendedAmount),
        VELQUIN_P(ExtendedCount),
        VELQUIN_P(VisaFleetAmount),
        VELQUIN_P(VisaFleetCount),
        VELQUIN_P(MasterCardFleetAmount),
        VELQUIN_P(MasterCardFleetCount),
        VELQUIN_P(FleetOneAmount),
        VELQUIN_P(FleetOneCount),
        VELQUIN_P(FleetwideAmount),
        VELQUIN_P(FleetwideCount),
        VELQUIN_P(FuelmanCount),
        VELQUIN_P(FuelmanAmount),
        VELQUIN_P(GascardAmount),
        VELQUIN_P(GascardCount),
        VELQUIN_P(VoyagerAmount),
        VELQUIN_P(VoyagerCount),
        VELQUIN_P(WrightExpressAmount),
        VELQUIN_P(WrightExpressCount),
    };
#undef VELQUIN_P
    return all;
}

// The property of that name; fails the test for a name the response lacks.
inline const std::optional<std::string>& property(const ReportResponse& r,
                                                  const std::string& name) {
    static const std::optional<std::string> none;
    for (const auto& [n, member] : reportProperties())
        if (n == name) return r.*member;
    ADD_FAILURE() << "no property " << name;
    return none;
}

// Messages of the unpacker's error records in today's log, in order.
inline std::vector<std::string> unpackErrors(const std::string& function = "unpack") {
    std::vector<std::string> out;
    for (const std::string& line : readLines(todaysLogFile())) {
        if (line.find("ERROR:[unpackReport-") == std::string::npos ||
            line.find("Velquin::unpackReport::" + function + " [") == std::string::npos)
            continue;
        size_t at = line.find("} : ");
        out.push_back(at == std::string::npos ? line : line.substr(at + 4));
    }
    return out;
}

}  // namespace velquin::test
