#include "payment/packPayment.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "core/CodeTables.h"
#include "core/ExtFragment.h"
#include "core/InputDetail.h"
#include "core/PackSupport.h"
#include "core/common.h"
#include "payment/PaymentGroups.h"

namespace velquin {
namespace {

using paymentgroups::PackSource;

constexpr int32_t kUnset = -1;

constexpr std::string_view kSource = "packPayment";
constexpr std::string_view kFunction = "Velquin::packPayment::packItems";

// The fields a command carries after the transaction type code, each preceded by FS. The
// nine groups come first, in the order they are built.
enum class Field {
    Amount,
    Account,
    Trace,
    Avs,
    Cashier,
    Commercial,
    Moto,
    Additional,
    Check,
    PosEchoData,  // ExtData "POSEchoData", not the property of that name
};
// PosEchoData has value 9, so this is 9 and groups 0 to 8 fit the array in pack. A new group must
// be placed before PosEchoData, or it gets no array place.
constexpr size_t kGroupCount = static_cast<size_t>(Field::PosEchoData);

using Layout = CommandLayout<Field>;

constexpr Field kCredit[] = {Field::Amount, Field::Account,    Field::Trace,
                             Field::Avs,    Field::Cashier,    Field::Commercial,
                             Field::Moto,   Field::Additional, Field::PosEchoData};
constexpr Field kCardTender[] = {Field::Amount,  Field::Account,    Field::Trace,
                                 Field::Cashier, Field::Additional, Field::PosEchoData};
constexpr Field kCash[] = {Field::Amount, Field::Trace, Field::Cashier, Field::Additional};
// The layout order is the order sent, whatever the enum order: Check has value 8 but goes out
// second here.
constexpr Field kCheck[] = {Field::Amount, Field::Check, Field::Trace, Field::Cashier,
                            Field::Additional};

constexpr std::array<Layout, 7> kLayouts{{
    {"T00", kCredit},      // CREDIT
    {"T02", kCardTender},  // DEBIT
    {"T04", kCardTender},  // EBT_FOODSTAMP, EBT_CASHBENEFIT, EBT
    {"T06", kCardTender},  // GIFT
    {"T08", kCardTender},  // LOYALTY
    {"T10", kCash},        // CASH
    {"T12", kCheck},       // CHECK
}};

const Layout* layoutOf(std::string_view command) {
    return findLayout<Layout>(kLayouts, command);
}

// line is the caller's __LINE__, so the record points at the check that failed.
int32_t fail(int32_t line, std::string_view message, int32_t code) {
    return packFailure(kSource, kFunction, line, message, code);
}

// "A, B and C": the names of the rows that have no code, which a payment cannot send.
template <class Row, size_t N, class Code>
std::string namesWithout(const std::array<Row, N>& rows, std::string_view Row::*name, Code code) {
    std::vector<std::string_view> names;
    for (const Row& row : rows)
        if ((row.*code).empty()) names.push_back(row.*name);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// The Details of a TenderType or TransType the payment cannot be sent with.
std::string tenderTypeDetail(int32_t tender) {
    static const std::string form =
        inputdetail::selectorForm(common::slTrend, 0, "PaymentRequest::ParseTenderType") +
        ", other than " +
        namesWithout(tables::kTenders, &tables::TenderRow::name, &tables::TenderRow::command) +
        " (no payment command)";
    return inputdetail::detail("TenderType", inputdetail::selectorIs(tender, common::slTrend, 0),
                               form);
}

std::string transTypeDetail(int32_t type) {
    static const std::string form =
        inputdetail::selectorForm(common::slTrans, 0, "PaymentRequest::ParseTransType") +
        ", other than " +
        namesWithout(tables::kTransTypes, &tables::NamedCode::name, &tables::NamedCode::code) +
        " (no transaction code)";
    return inputdetail::detail("TransType", inputdetail::selectorIs(type, common::slTrans, 0),
                               form);
}

std::string groupText(Field group, const PackSource& src) {
    switch (group) {
        case Field::Amount:
            return paymentgroups::makeAmount(src);
        case Field::Account:
            return paymentgroups::makeAccount(src);
        case Field::Trace:
            return paymentgroups::makeTrace(src);
        case Field::Avs:
            return paymentgroups::makeAvs(src);
        case Field::Cashier:
            return paymentgroups::makeCashier(src);
        case Field::Commercial:
            return paymentgroups::makeCommerial(src);
        case Field::Moto:
            return paymentgroups::makeMOTO(src);
        case Field::Additional:
            return paymentgroups::makeAdds(src);
        case Field::Check:
            return paymentgroups::makeChecks(src);
        case Field::PosEchoData:
            return src.ext.get("POSEchoData");
    }
    // Reached only for a value outside the enumerators, as every one of them returns above.
    return "";
}

}  // namespace

int32_t packPayment::pack(const PaymentRequest* request, std::vector<std::string>& buf,
                          std::string* detail) {
    if (request == nullptr)
        return fail(__LINE__, "packPayment,request is null", packcode::kNoRequest);
    auto put = [detail](std::string text) {
        if (detail != nullptr) *detail = std::move(text);
    };
    if (request->TransType == kUnset || request->TenderType == kUnset) {
        std::string both;
        if (request->TransType == kUnset) both = transTypeDetail(request->TransType);
        if (request->TenderType == kUnset)
            both += (both.empty() ? "" : "; ") + tenderTypeDetail(request->TenderType);
        put(both);
        return fail(__LINE__, "packPayment,request no TransType or TenderType", packcode::kNotSet);
    }

    std::string command = common::getPayCommand(request->TenderType);
    const Layout* layout = layoutOf(command);
    if (layout == nullptr) {
        put(tenderTypeDetail(request->TenderType));
        return fail(__LINE__, "packPayment,tender type error", packcode::kNoTenderCommand);
    }

    std::string transCode = common::getPayType(request->TransType);
    if (transCode.empty()) {
        put(transTypeDetail(request->TransType));
        return fail(__LINE__, "packPayment,trans type error", packcode::kNoCommand);
    }

    // The fragment is parsed once for the whole pack.
    ExtFragment ext(request->ExtData);
    const PackSource src{*request, ext};

    // Every group is built, also those the command does not send, so a malformed ExtData
    // writes the same records whatever the tender.
    std::array<std::string, kGroupCount> groups;
    for (size_t i = 0; i < kGroupCount; ++i) groups[i] = groupText(static_cast<Field>(i), src);

    std::string body = bodyHead(command);
    body += common::FS;
    body += transCode;
    for (Field field : layout->fields) {
        body += common::FS;
        body += field == Field::PosEchoData ? groupText(field, src)
                                            : groups[static_cast<size_t>(field)];
    }
    buf.push_back(common::frame(body));
    return 0;
}

}  // namespace velquin
