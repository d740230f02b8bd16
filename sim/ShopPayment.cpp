// Payments: approve or decline by the rules, and keep every approved payment in the batch.
// Sales, returns and authorisations need the card (and an amount); a void, a tip adjust or a
// post-auth names an earlier payment by its reference number (OrigRefNum) and is answered
// at once. Reply layouts by reply command: T01 host, type, amount, account, trace, AVS,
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

// Request fields and items.
constexpr std::size_t kTypeField = 2;
constexpr std::size_t kAmountField = 3;
constexpr std::size_t kAmountItem = 0, kTipItem = 1;
constexpr std::size_t kOrigRefNumItem = 3;  // of the trace group

// VOID, VOID SALE, VOID RETURN, VOID AUTH, VOID POSTAUTH, VOID FORCEAUTH, VOID WITHDRAWAL.
bool isVoid(std::string_view type) {
    return type.size() == 2 && type >= "16" && type <= "22";
}

std::string typeName(std::string_view type) {
    if (isVoid(type)) return "void";
    if (type == kSaleType) return "sale";
    if (type == kReturnType) return "return";
    if (type == kAuthType) return "authorisation";
    if (type == kPostAuthType) return "post-auth";
    if (type == kAdjustType) return "tip adjust";
    return "type " + bracketed(type);  // the register's text, made printable
}

// Types that name an earlier payment instead of reading a card.
bool namesEarlier(std::string_view type) {
    return isVoid(type) || type == kAdjustType || type == kPostAuthType;
}

// Types that move money on a card and so need an amount.
bool needsAmount(std::string_view type) {
    return type == kSaleType || type == kReturnType || type == kAuthType;
}

std::string typeOf(const Request& request) {
    std::string type = request.field(kTypeField);
    return type.empty() ? std::string(kSaleType) : type;
}

// Item `item` of field `field` of the request ("" when missing).
std::string itemOf(const Request& request, std::size_t field, std::size_t item) {
    std::vector<std::string> items = split(request.field(field), kUs);
    return item < items.size() ? items[item] : "";
}

std::size_t traceField(Tender tender) {
    return tender == Tender::Cash ? 4 : 5;  // cash requests have no account group
}

// The amount a card payment asks for: nothing when it is malformed, or empty where one is
// needed; an empty amount of another type counts as 0.
std::optional<std::uint64_t> cardAmount(const Request& request, std::string_view type) {
    const std::string text = itemOf(request, kAmountField, kAmountItem);
    if (text.empty()) return needsAmount(type) ? std::nullopt : std::optional<std::uint64_t>(0);
    return parseAmount(text);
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

bool Shop::waitsForCard(const Request& request) {
    std::optional<Tender> tender = tenderOfCommand(request.command());
    if (!tender) return false;
    const std::string type = typeOf(request);
    // A payment the terminal refuses for its amount is answered before any card is read.
    return !namesEarlier(type) && cardAmount(request, type).has_value();
}

ShopAnswer Shop::payment(const Request& request, Tender tender, bool cancelled) {
    const std::string reply = *raisedCommand(request.command());
    const std::string what = std::string(tenderName(tender)) + " payment";
    if (cancelled) {
        return {replyBody(reply, kShopAbortedCode, kShopAbortedText),
                what + " cancelled while waiting for the card"};
    }
    const std::string type = typeOf(request);
    if (namesEarlier(type)) return follow(request, tender, type);

    std::optional<std::uint64_t> amount = cardAmount(request, type);
    // A sale charges its amount and the tip given with it (TipAmt), reported as one.
    const std::string tipText = type == kSaleType ? itemOf(request, kAmountField, kTipItem) : "";
    std::optional<std::uint64_t> tip =
        tipText.empty() ? std::optional<std::uint64_t>(0) : parseAmount(tipText);
    if (!amount || !tip) {
        return {replyBody(reply, kShopFormatErrorCode, kShopFormatErrorText),
                what + " refused: the amount is not 1 to 12 digits"};
    }
    *amount += *tip;
    const bool declined = m_rules.decline.declines(*amount);
    // The check request carries the account as item 2 of its check group; the others
    // as item 0 of the account group. Replies show only its last four characters.
    const std::string last4 = lastFour(itemOf(request, 4, tender == Tender::Check ? 2 : 0));
    const bool signs = !declined && m_rules.signPayments && reply == "T01";
    return approve(request, tender, type, *amount, *tip, last4, declined, signs, "");
}

ShopAnswer Shop::follow(const Request& request, Tender tender, const std::string& type) {
    const std::string reply = *raisedCommand(request.command());
    const std::string what = std::string(tenderName(tender)) + " " + typeName(type);
    const std::string origText = itemOf(request, traceField(tender), kOrigRefNumItem);
    auto refused = [&](std::string_view code, std::string_view text, const std::string& why) {
        return ShopAnswer{replyBody(reply, code, text), what + " refused: " + why};
    };

    ShopRecord* original = nullptr;
    if (!origText.empty()) {
        std::optional<std::uint64_t> orig = parseAmount(origText);
        if (orig) original = m_batch.find(*orig);
        if (original == nullptr || original->tender != tender || original->voided) {
            return refused(kShopNotFoundCode, kShopNotFoundText,
                           "no open payment with ref " + bracketed(origText));
        }
    } else if (type != kPostAuthType) {
        return refused(kShopNotFoundCode, kShopNotFoundText, "no OrigRefNum");
    }

    const std::string amountText = itemOf(request, kAmountField, kAmountItem);
    std::optional<std::uint64_t> amount;
    std::string effect;
    if (isVoid(type)) {
        original->voided = true;
        amount = original->amount;
        effect = " for ref " + std::to_string(original->refNum);
    } else if (type == kAdjustType) {
        if (original->type != kSaleType && original->type != kPostAuthType) {
            return refused(kShopNotFoundCode, kShopNotFoundText, "ref " + origText + " is no sale");
        }
        // The new tip: TipAmt, or the amount when the register sends the tip there.
        const std::string tipText = itemOf(request, kAmountField, kTipItem);
        std::optional<std::uint64_t> tip = parseAmount(tipText.empty() ? amountText : tipText);
        if (!tip) {
            return refused(kShopFormatErrorCode, kShopFormatErrorText,
                           "the tip is not 1 to 12 digits");
        }
        original->amount = original->amount - original->tip + *tip;
        original->tip = *tip;
        amount = original->amount;
        // The detail report shows the sale with its new total and the tip (amount group
        // items 0 and 2).
        for (Record& r : m_records) {
            if (r.refNum == std::to_string(original->refNum)) {
                r.amount = join({std::to_string(original->amount), "", std::to_string(*tip)}, kUs);
            }
        }
        effect = " for ref " + std::to_string(original->refNum) + ", tip " + std::to_string(*tip);
    } else {  // post-auth: completes an authorisation, or stands alone with its amount
        if (original != nullptr && (original->type != kAuthType || original->completed)) {
            return refused(kShopNotFoundCode, kShopNotFoundText,
                           "ref " + origText + " is no open authorisation");
        }
        if (!amountText.empty()) {
            amount = parseAmount(amountText);
        } else if (original != nullptr) {
            amount = original->amount;
        }
        if (!amount) {
            return refused(kShopFormatErrorCode, kShopFormatErrorText,
                           "the amount is not 1 to 12 digits");
        }
        if (original != nullptr) {
            original->completed = true;
            effect = " for ref " + std::to_string(original->refNum);
        }
    }
    return approve(request, tender, type, *amount, /*tip=*/0, std::string(kShopCardLast4),
                   /*declined=*/false, /*signs=*/false, effect);
}

ShopAnswer Shop::approve(const Request& request, Tender tender, const std::string& type,
                         std::uint64_t amount, std::uint64_t tip, const std::string& last4,
                         bool declined, bool signs, const std::string& effect) {
    const std::string reply = *raisedCommand(request.command());
    const std::uint64_t refNum = ++m_lastRefNum;
    const std::string trace = zeroPadded(refNum, 6);
    const std::string timestamp = shopTimestamp();
    const std::string ecrRefNum = itemOf(request, traceField(tender), 0);
    if (!declined) {
        m_batch.add({.refNum = refNum,
                     .tender = tender,
                     .type = type,
                     .amount = amount,
                     .tip = tip,
                     .ecrRefNum = ecrRefNum,
                     .timestamp = timestamp});
    }

    Groups g;
    g.type = type;
    g.amount = declined ? "0" : std::to_string(amount);
    g.account = join({last4, std::string(kShopEntryMode), std::string(kShopExpiry), "", "", "",
                      std::string(kShopCardCode)},
                     kUs);
    g.check = join({"", "", last4}, kUs);
    g.trace = join({std::to_string(refNum), ecrRefNum, timestamp}, kUs);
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
    if (signs) g.additional = std::string(kSignDataKey) + drawnSignature();

    const std::string what = std::string(tenderName(tender)) + " payment";
    std::string note = what + " " + typeName(type) + " of " + std::to_string(amount) + effect +
                       (declined ? " declined" : " approved") + " (ref " + std::to_string(refNum) +
                       ", batch " + batch + (signs ? ", signed" : "") + ")";
    Record record;
    record.number = m_records.size() + 1;
    record.ecrRefNum = ecrRefNum;
    record.refNum = std::to_string(refNum);
    record.tenderCode = std::string(tenderCode(tender));
    record.typeCode = type;
    record.authCode = declined ? "" : trace;
    record.approved = !declined;
    record.host = g.host;
    record.amount = g.amount;
    record.account = tender == Tender::Check ? g.check : g.account;
    record.trace = g.trace;
    m_records.push_back(std::move(record));

    const std::string_view code = declined ? kShopDeclinedCode : kAccepted;
    const std::string_view text = declined ? kShopDeclinedText : kShopOkText;
    return {replyBody(reply, code, text, layout(reply, g)), std::move(note)};
}

}  // namespace velquin::sim
