// The local detail report (R02): the payments the terminal processed, found by the
// request's filters, answered as R03 with one record and the number of matches. R02
// fields: tender code, transaction type code, card code, record number, RefNum, AuthCode,
// ECRRefNum; an empty filter matches everything. R03 fields: number of records, record
// number, host group, tender code, transaction type, original transaction type, amount
// group, account group, trace group, cashier, commercial, check and additional groups.
// No match is answered with kShopNotFoundCode / kShopNotFoundText.
#include <string>
#include <vector>

#include "sim/Protocol.h"
#include "sim/Shop.h"
#include "sim/ShopReplies.h"

namespace velquin::sim {

ShopAnswer Shop::localDetail(const Request& request) {
    const std::string reply = *raisedCommand(request.command());
    auto matches = [&](std::size_t field, const std::string& value) {
        const std::string filter = request.field(field);
        return filter.empty() || filter == value;
    };
    std::vector<const Record*> found;
    for (const Record& r : m_records) {
        if (matches(2, r.tenderCode) && matches(3, r.typeCode) &&
            matches(5, std::to_string(r.number)) && matches(6, r.refNum) &&
            matches(7, r.authCode) && matches(8, r.ecrRefNum)) {
            found.push_back(&r);
        }
    }
    const std::string what = "local detail report for ECRRefNum " + bracketed(request.field(8));
    if (found.empty()) {
        return {replyBody(reply, kShopNotFoundCode, kShopNotFoundText), what + ": no record"};
    }
    const Record& r = *found.front();
    return {replyBody(reply, kAccepted, kShopOkText,
                      {std::to_string(found.size()), std::to_string(r.number), r.host, r.tenderCode,
                       r.typeCode, "", r.amount, r.account, r.trace, "", "", "", ""}),
            what + ": record " + std::to_string(r.number) + " of " + std::to_string(found.size())};
}

}  // namespace velquin::sim
