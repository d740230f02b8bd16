#include "payment/unpackPayment.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "core/ExtDataWriter.h"
#include "core/ExtFragment.h"
#include "core/Parse.h"
#include "core/ReplyEngine.h"
#include "core/common.h"
#include "log/Log.h"
#include "payment/PaymentReplyTables.h"

namespace velquin {

namespace {

using namespace paytables;

constexpr std::string_view kUnpack = "Velquin::unpackPayment::unpack";
constexpr int32_t kFailed = -1;

using Property = std::optional<std::string> PaymentResponse::*;

// The response property of the items 0 to 16.
constexpr Property kProperties[] = {
    &PaymentResponse::AuthCode,     &PaymentResponse::ApprovedAmount,
    &PaymentResponse::AvsResponse,  &PaymentResponse::BogusAccountNum,
    &PaymentResponse::CardType,     &PaymentResponse::CvResponse,
    &PaymentResponse::HostCode,     &PaymentResponse::HostResponse,
    &PaymentResponse::Message,      &PaymentResponse::RefNum,
    &PaymentResponse::RawResponse,  &PaymentResponse::RemainingBalance,
    &PaymentResponse::ExtraBalance, &PaymentResponse::RequestedAmount,
    &PaymentResponse::ResultCode,   &PaymentResponse::ResultTxt,
    &PaymentResponse::Timestamp,
};
static_assert(std::size(kProperties) == Timestamp + 1);

void logError(int32_t line, const std::string& msg) {
    writeErrorRecord("unpackPayment", line, kUnpack, msg);
}

// Characters, not bytes, of a UTF-8 text.
size_t characters(std::string_view text) {
    size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// A whole text as a signed decimal int64: blanks around it and one leading sign allowed.
std::optional<int64_t> parseInt64(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return std::nullopt;  // one sign only
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Card name of a two-digit card code: 1..16 by position in slCardType, 99 "OTHER".
std::optional<std::string> cardName(const std::string& code) {
    if (code.empty()) return std::string();
    std::optional<int32_t> number = parseInt32(code);
    if (!number) return std::nullopt;
    if (*number >= 1 && *number <= 16) return std::string(common::slCardType[*number - 1]);
    if (*number == 99) return std::string(common::slCardType[16]);
    return std::nullopt;
}

// The requested amount: the sum of the approved amount and the amount due, an empty one
// counting 0. Amounts are summed in 64 bits; an amount that is no decimal integer, or a sum
// beyond 64 bits, gives "" with a record rather than failing the whole (possibly approved)
// payment.
std::string requestedAmount(const std::string& approved, const std::string& due) {
    if (approved.empty() && due.empty()) return "";
    std::optional<int64_t> a = approved.empty() ? 0 : parseInt64(approved);
    std::optional<int64_t> b = due.empty() ? 0 : parseInt64(due);
    int64_t sum = 0;
    if (!a || !b) {
        logError(__LINE__, "unpackPayment,amount is no decimal integer: " + approved + " + " + due);
        return "";
    }
    if (__builtin_add_overflow(*a, *b, &sum)) {
        logError(__LINE__, "unpackPayment,amount sum out of range: " + approved + " + " + due);
        return "";
    }
    return std::to_string(sum);
}

// RefNum as it goes into a signature file name: a decimal integer with at least four digits
// ("12" gives "0012"); a text that is no integer is used as it stands (the file name is made
// safe when the file is saved).
std::string refNumForName(const std::string& refNum) {
    std::optional<int64_t> number = parseInt64(refNum);
    if (!number) return refNum;
    std::string digits = std::to_string(*number);
    std::string sign;
    if (digits.front() == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return sign + digits;
}

void addElement(ExtDataWriter& ext, std::string_view name, std::string_view text) {
    if (!ext.add(name, text))
        logError(__LINE__, "unpackPayment,extra item name is no XML name: " + std::string(name));
}

// Whether a value can be carried as markup inside its element without breaking the fragment:
// strictly well-formed element content that does not close its own element.
bool isCarriableMarkup(std::string_view value) {
    return ExtFragment(value).wellFormed();
}

// ADDLRSPDATA and APPPN carry markup of their own and go in unescaped. A value that is not
// well-formed would make the whole ExtData unreadable (or smuggle in elements), so it is
// carried as escaped text instead.
void addHeldBack(ExtDataWriter& ext, std::string_view name, const std::string& value) {
    if (isCarriableMarkup(value)) {
        ext.addRaw(name, value);
        return;
    }
    logError(__LINE__,
             "unpackPayment," + std::string(name) + " is no well-formed XML, carried as text");
    ext.add(name, value);
}

// The value of one mapping row after its kind's conversion; no value, with the record text
// in failure, when the row cannot be converted.
std::optional<std::string> convert(const MappingRow& row, const std::string& value,
                                   const ReplySlots& slots, std::string& failure) {
    if (row.slot < 0) {
        failure = "unpackPayment program error";
        return std::nullopt;
    }
    switch (row.kind) {
        case KIND_PLAIN:
        case KIND_BALANCE:
        case KIND_EBT:
            return value;
        case KIND_FALLBACK:
        case KIND_SUM: {
            if (row.slot2 < 0 || row.part2 < 0) {
                failure = "unpackPayment program error";
                return std::nullopt;
            }
            const std::string second = slots.value(row.slot2, row.part2);
            if (row.kind == KIND_SUM) return requestedAmount(value, second);
            return characters(value) < 4 && characters(second) >= 4 ? second : value;
        }
        case KIND_CARD: {
            std::optional<std::string> name = cardName(value);
            if (!name) failure = "Payment unpack error";
            return name;
        }
        default:
            failure = "Payment unpack error";
            return std::nullopt;
    }
}

}  // namespace

void unpackPayment::setResponseValue(int32_t item, const std::string& value,
                                     PaymentResponse& response) {
    if (item < 0 || item > Timestamp) return;
    response.*kProperties[item] = value;
}

std::string unpackPayment::getItemName(int32_t item) {
    if (item < 0 || item >= ITEM_COUNT) return "";
    return std::string(trim(slItemNames[item]));
}

int32_t unpackPayment::unpack(int32_t iCommand, const std::vector<std::string>& items,
                              std::unique_ptr<PaymentResponse>& response, int32_t /*tender*/,
                              const std::string& path) {
    auto result = std::make_unique<PaymentResponse>();
    if (items.size() > kMaxFields) {
        logError(__LINE__, "unpackPayment payment response error,fields len > 13");
        return kFailed;
    }

    ReplySlots slots(slot::SLOT_COUNT);
    slots.place(placementRow(zor_pay, iCommand), items);
    std::string PAYZOR_struct::*const record[slot::SLOT_COUNT] = {
        &PAYZOR_struct::command,     &PAYZOR_struct::version,     &PAYZOR_struct::responseCode,
        &PAYZOR_struct::responseMsg, &PAYZOR_struct::hosts,       &PAYZOR_struct::transType,
        &PAYZOR_struct::amounts,     &PAYZOR_struct::accounts,    &PAYZOR_struct::traces,
        &PAYZOR_struct::AVSs,        &PAYZOR_struct::commercials, &PAYZOR_struct::MOTOs,
        &PAYZOR_struct::additions,   &PAYZOR_struct::checks,
    };
    for (int32_t s = 0; s < slot::SLOT_COUNT; ++s) m_payzor.*record[s] = slots.slot(s);
    slots.splitAll(std::string(1, common::US));

    ExtDataWriter ext;
    std::string failure;
    const bool mapped =
        walkMapping(pay_zor_drovo, slots, [&](const MappingRow& row, const std::string& found) {
            std::optional<std::string> value = convert(row, found, slots, failure);
            if (!value) return false;
            if (row.noProperty == 0) {
                setResponseValue(row.item, *value, *result);
            } else if (!value->empty()) {
                addElement(ext, getItemName(row.item), *value);
            }
            return true;
        });
    if (!mapped) {
        logError(__LINE__, failure);
        return kFailed;
    }

    std::optional<std::string> addlRspData;
    std::optional<std::string> appPn;
    for (const std::string& extra : slots.parts(slot::ADDITIONS)) {
        const size_t eq = extra.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = extra.substr(0, eq);
        std::string value = extra.substr(eq + 1);
        if (key == kAddlRspDataKey) {
            addlRspData = std::move(value);
        } else if (key == kAppPnKey) {
            appPn = std::move(value);
        } else if (key == kSignDataKey) {
            std::string name =
                result->Timestamp.value_or("") + "_" + refNumForName(result->RefNum.value_or(""));
            const int32_t saved = saveSig(path, value, name);
            if (saved < 0) logError(__LINE__, "save sig error = " + std::to_string(saved));
            result->SigFileName = name;
        } else {
            addElement(ext, elementOfKey(kRenamedKeys, key), value);
        }
    }

    // Without any element the held-back markup is dropped too.
    if (!ext.empty()) {
        if (addlRspData) addHeldBack(ext, kAddlRspDataKey, *addlRspData);
        if (appPn) addHeldBack(ext, kAppPnKey, *appPn);
    }
    result->ExtData = ext.str();

    response = std::move(result);
    return 0;
}

}  // namespace velquin
