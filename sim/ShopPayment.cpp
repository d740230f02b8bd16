// Payments: approve or decline by the rules, and keep approved sales and returns in the
// batch. Reply layouts by reply command: T01 host, type, amount, account, trace, AVS,
// commercial, MOTO, additional; T03/T05/T07/T09 host, type, amount, account, trace,
// additional; T11 host, type, amount, trace, additional; T13 host, type, amount, check,
// trace, additional.
#include <string_view>
#include <vector>

#include "sim/Protocol.h"
#include "sim/Shop.h"
#include "sim/ShopReplies.h"

namespace velquin::sim {
namespace {

constexpr std::string_view kSaleType = "01";
constexpr std::string_view kReturnType = "02";

std::string typeName(std::string_view type) {
    if (type == kSaleType) return "sale";
    if (type == kReturnType) return "return";
    return "type " + bracketed(type);  // the register's text, made printable
}

// Item `item` of field `field` of the request ("" when missing).
std::string itemOf(const Request& request, std::size_t field, std::size_t item) {
    std::vector<std::string> items = split(request.field(field), kUs);
    return item < items.size() ? items[item] : "";
}

struct Groups {
    std::string host, type, amount, account, check, trace, additional;
};

std::vector<std::string> layout(std::string_view reply, const Groups& g) {
    if (reply == "T01") {  // AVS, commercial and MOTO groups stay empty
        return {g.host, g.type, g.amount, g.account, g.trace, "", "", "", g.additional};
    }
    if (reply == "T11") return {g.host, g.type, g.amount, g.trace, g.additional};
    if (reply == "T13") return {g.host, g.type, g.amount, g.check, g.trace, g.additional};
    return {g.host, g.type, g.amount, g.account, g.trace, g.additional};
}

}  // namespace

ShopAnswer Shop::payment(const Request& request, Tender tender, bool cancelled) {
    const std::string command = request.command();
    const std::string reply = *raisedCommand(command);
    const std::string what = std::string(tenderName(tender)) + " payment";
    if (cancelled) {
        return {replyBody(reply, kShopAbortedCode, kShopAbortedText),
                what + " cancelled while waiting for the card"};
    }
    const std::string amountText = itemOf(request, 3, 0);
    std::optional<std::uint64_t> amount =
        amountText.empty() ? std::optional<std::uint64_t>(0) : parseAmount(amountText);
    if (!amount) {
        return {replyBody(reply, kShopFormatErrorCode, kShopFormatErrorText),
                what + " refused: the amount is not 1 to 12 digits"};
    }

    const std::string type = request.field(2).empty() ? std::string(kSaleType) : request.field(2);
    const std::uint64_t refNum = ++m_lastRefNum;
    const bool declined = m_rules.decline.declines(*amount);
    if (!declined && type == kSaleType) m_batch.addSale(tender, *amount);
    if (!declined && type == kReturnType) m_batch.addReturn(tender, *amount);

    // The check request carries the account as item 2 of its check group; the others
    // as item 0 of the account group. Replies show only its last four characters.
    const bool check = tender == Tender::Check;
    const std::string last4 = lastFour(itemOf(request, 4, check ? 2 : 0));
    const std::size_t traceField = tender == Tender::Cash ? 4 : 5;
    const std::string trace = zeroPadded(refNum, 6);

    Groups g;
    g.type = type;
    g.amount = declined ? "0" : std::to_string(*amount);
    g.account = join({last4, std::string(kShopEntryMode), std::string(kShopExpiry), "", "", "",
                      std::string(kShopCardCode)},
                     kUs);
    g.check = join({"", "", last4}, kUs);
    g.trace = join({std::to_string(refNum), itemOf(request, traceField, 0), shopTimestamp()}, kUs);
    const std::string batch = std::to_string(m_batchNumber);
    if (declined) {
        g.host = join(
            {std::string(kHostDeclinedCode), std::string(kHostDeclinedText), "", "", trace, batch},
            kUs);
    } else {
        g.host = join({std::string(kHostApprovedCode), std::string(kHostApprovedText), trace,
                       "VQ" + trace, trace, batch},
                      kUs);
    }
    const bool signs = !declined && m_rules.signPayments && reply == "T01";
    if (signs) g.additional = std::string(kSignDataKey) + drawnSignature();

    std::string note = what + " " + typeName(type) + " of " + std::to_string(*amount) +
                       (declined ? " declined" : " approved") + " (ref " + std::to_string(refNum) +
                       ", batch " + batch + (signs ? ", signed" : "") + ")";
    const std::string_view code = declined ? kShopDeclinedCode : kAccepted;
    const std::string_view text = declined ? kShopDeclinedText : kShopOkText;
    return {replyBody(reply, code, text, layout(reply, g)), std::move(note)};
}

}  // namespace velquin::sim
