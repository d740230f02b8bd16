/*
 * Ties the text name of each listed request property to the member it fills, and sets that member
 * from text. setProperty hands over to setNamed, which walks the table from requestProperties,
 * compares names exactly and writes through the row's member pointer. Rows built with
 * VELQUIN_NAMED also carry a Parse* function and its name list, so a name works in place of a
 * number and a refusal can list the choices. The tables are constant, and a request is written
 * only after its value has been accepted.
 */
#include "velquin/Properties.h"

#include <array>

#include "core/Parse.h"
#include "core/common.h"

// Each row names its member once: the property's name is the member's own name, so the
// table cannot drift from the public headers.
#define VELQUIN_PROPERTY(Type, member) \
    RequestProperty<Type> {            \
#member, &Type::member         \
    }
// A number property that also takes the names of the request's Parse* function, which
// looks them up in the name table `names`.
#define VELQUIN_NAMED(Type, member, parse, names)           \
    RequestProperty<Type> {                                 \
#member, &Type::member, &Type::parse, common::names \
    }

namespace velquin {

namespace {

// Shortens the rows of one table. It is undefined after the table so that the next one can bind P
// to its own request type.
#define P(member) VELQUIN_PROPERTY(PaymentRequest, member)
// A member without a row here cannot be set by name: setNamed answers "no property" for it. The
// array length follows from the list, so a new row needs no other change in this file.
const auto kPayment = std::to_array<RequestProperty<PaymentRequest>>({
    VELQUIN_NAMED(PaymentRequest, TenderType, ParseTenderType, slTrend),
    VELQUIN_NAMED(PaymentRequest, TransType, ParseTransType, slTrans),
    P(Amount),
    P(CashBackAmt),
    P(ClerkID),
    P(CssPath),
    P(CustomFields),
    P(UserID),
    P(PassWord),
    P(CustomerName),
    P(Zip),
    P(TipAmt),
    P(TaxAmt),
    P(Street),
    P(SurchargeAmt),
    P(ServerID),
    P(AutoSubmit),
    P(PONum),
    P(OrigRefNum),
    P(Misc3Amt),
    P(Misc2Amt),
    P(Misc1Amt),
    P(InvNum),
    P(ECRRefNum),
    P(AuthCode),
    P(ExtData),
    P(FuelAmt),
    P(POSEchoData),
    P(Street2),
    P(ECRTransID),
    P(SigSavePath),
    P(MerchantTaxID),
    P(DestinationZipCode),
    P(ProductDescription),
    P(OrigECRRefNum),
});
#undef P

#define P(member) VELQUIN_PROPERTY(ManageRequest, member)
// TransType and Trans look their names up in different lists, slManageTrans and slTrans, so a name
// one accepts may be unknown to the other. callName also reads the names of the TransType row.
const auto kManage = std::to_array<RequestProperty<ManageRequest>>({
    VELQUIN_NAMED(ManageRequest, TransType, ParseTransType, slManageTrans),
    VELQUIN_NAMED(ManageRequest, EDCType, ParseEDCType, slTrend_x),
    VELQUIN_NAMED(ManageRequest, Trans, ParseTrans, slTrans),
    P(Upload),
    P(ExtData),
    P(VarName),
    P(VarName1),
    P(VarName2),
    P(VarName3),
    P(VarName4),
    P(VarValue),
    P(VarValue1),
    P(VarValue2),
    P(VarValue3),
    P(VarValue4),
    P(Title),
    P(Timeout),
    P(Button1),
    P(Button2),
    P(Button3),
    P(Button4),
    P(ButtonColor1),
    P(ButtonColor2),
    P(ButtonColor3),
    P(ButtonKey1),
    P(ButtonKey2),
    P(ButtonKey3),
    P(EnableHardKey),
    P(HardKeyList),
    P(Text),
    P(DisplayMessage),
    P(DisplayMessage2),
    P(ImageDescription),
    P(TopDown),
    P(TaxLine),
    P(TotalLine),
    P(ItemData),
    P(ImageName),
    P(ThankYouTitle),
    P(ThankYouMessage1),
    P(ThankYouMessage2),
    P(ThankYouTimeout),
    P(ImagePath),
    P(FileName),
    P(HRefNum),
    P(SigSavePath),
    P(AccountNumber),
    P(EncryptionType),
    P(PinMinLength),
    P(PinMaxLength),
    P(NullPin),
    P(PinAlgorithm),
    P(KeySlot),
    P(MagneticSwipeEntryFlag),
    P(ManualEntryFlag),
    P(ContactlessEntryFlag),
    P(ScannerEntryFlag),
    P(ExpiryDatePrompt),
    P(EncryptionFlag),
    P(MINAccountLength),
    P(MAXAccountLength),
    P(ContactEMVEntryFlag),
    P(InputType),
    P(MINLength),
    P(MAXLength),
    P(DefaultValue),
    P(Amount),
    P(TipAmt),
    P(CashBackAmt),
    P(SurchargeAmt),
    P(TaxAmt),
    P(CurrencyCode),
    P(CountryCode),
    P(MerchantDecision),
    P(OnlineAuthorizationResult),
    P(ResponseCode),
    P(AuthorizationCode),
    P(IssuerAuthenticationData),
    P(IssuerScript1),
    P(IssuerScript2),
    P(Message1),
    P(Message2),
    P(TLVType),
    P(TagList),
    P(EMVData),
    P(SAFMode),
    P(StartDateTime),
    P(EndDateTime),
    P(DurationInDays),
    P(MaxNumber),
    P(TotalCeilingAmount),
    P(CeilingAmountPerCardType),
    P(HALOPerCardType),
    P(SAFUploadMode),
    P(AutoUploadIntervalTime),
    P(DeleteSAFConfirmation),
    P(LastReceipt),
    P(RefNum),
    P(ECRRefNum),
    P(PrintCopy),
    P(PrintData),
    P(TokenCommand),
    P(Token),
    P(X),
    P(Y),
    P(W),
    P(H),
    P(ButtonColor4),
});
#undef P

#define P(member) VELQUIN_PROPERTY(BatchRequest, member)
// PaymentType uses slTrans, the list that payment requests use for TransType, while TransType here
// has its own list, slBatchTrans.
const auto kBatch = std::to_array<RequestProperty<BatchRequest>>({
    VELQUIN_NAMED(BatchRequest, TransType, ParseTransType, slBatchTrans),
    VELQUIN_NAMED(BatchRequest, EDCType, ParseEDCType, slTrend_x),
    VELQUIN_NAMED(BatchRequest, PaymentType, ParsePaymentType, slTrans),
    VELQUIN_NAMED(BatchRequest, CardType, ParseCardType, slCardType),
    P(Timestamp),
    P(SAFIndicator),
    P(ExtData),
    P(RecordNum),
    P(RefNum),
    P(AuthCode),
    P(ECRRefNum),
});
#undef P

#define P(member) VELQUIN_PROPERTY(ReportRequest, member)
// The named rows come first, but setNamed searches by name, so their position does not affect
// which property is set.
const auto kReport = std::to_array<RequestProperty<ReportRequest>>({
    VELQUIN_NAMED(ReportRequest, TransType, ParseTransType, slReportTrans),
    VELQUIN_NAMED(ReportRequest, EDCType, ParseEDCType, slTrend_x),
    VELQUIN_NAMED(ReportRequest, CardType, ParseCardType, slCardType),
    VELQUIN_NAMED(ReportRequest, PaymentType, ParsePaymentType, slTrans),
    P(RecordNum),
    P(RefNum),
    P(AuthCode),
    P(ECRRefNum),
    P(SAFIndicator),
    P(ExtData),
});
#undef P

// " (names: A, B, \"C D\")": what a caller who mistyped a name picks from.
std::string knownNames(std::span<const std::string_view> names) {
    // An empty `out` also means that no name has been listed yet: the first name opens the bracket
    // and later ones get a comma. The entries "", "A", "C D" give ` (names: A, "C D")`.
    std::string out;
    for (std::string_view name : names) {
        // Name tables are indexed by number, so an unused number leaves an empty entry. It is
        // skipped, or the list would show a blank choice.
        if (name.empty()) continue;
        out += out.empty() ? " (names: " : ", ";
        // Quotes show that a name with a space is one choice and has to be given whole.
        bool spaced = name.find(' ') != std::string_view::npos;
        out += spaced ? "\"" + std::string(name) + "\"" : std::string(name);
    }
    // With no names at all nothing is appended, so the message does not end in a stray bracket.
    return out.empty() ? out : out + ")";
}

// Works for the four request types alike; only the table differs. Each error return comes before
// the write, which is what keeps the request unchanged on failure.
template <class Request>
std::string setNamed(Request& request, std::string_view name, const std::string& value) {
    // The scan is linear and ends at the first row with the name, so a second row of the same name
    // would never be reached.
    for (const RequestProperty<Request>& property : requestProperties<Request>()) {
        if (property.name != name) continue;
        // The kind of member pointer held by the row selects the branch. A further kind added to
        // the variant needs its own branch, because the last one uses std::get, which throws on
        // any other kind.
        if (auto* number = std::get_if<int32_t Request::*>(&property.member)) {
            // The number is tried before the names, and it is not checked against the name table:
            // a number that has no name is stored as well.
            std::optional<int32_t> parsed = wholeNumber(value);
            if (!parsed && property.lookup != nullptr) {
                // Zero is a valid result of the lookup, so only a negative one counts as unknown.
                // `parsed` stays empty in that case and leads to the message below.
                if (int32_t looked = property.lookup(value); looked >= 0) parsed = looked;
                if (!parsed) {
                    return std::string(name) + " takes a number or a known name, not \"" + value +
                           "\"" + knownNames(property.names);
                }
            }
            // Only a property without a lookup gets here with nothing parsed; the named case has
            // either filled `parsed` or returned.
            if (!parsed) {
                return std::string(name) + " takes a whole number, not \"" + value + "\"";
            }
            // get_if gives a pointer to the stored member pointer, so it takes one dereference to
            // reach the member pointer and `.*` to reach the member.
            request.*(*number) = *parsed;
        } else if (auto* text = std::get_if<std::string Request::*>(&property.member)) {
            // Text is stored unchecked and untrimmed, the empty text included.
            request.*(*text) = value;
        } else {
            // An empty value still fills the optional: the property then holds an empty text,
            // which differs from one never set.
            request.*std::get<std::optional<std::string> Request::*>(property.member) = value;
        }
        return "";
    }
    // The comparison is case-sensitive, so "amount" ends here although Amount exists.
    return "no property \"" + std::string(name) + "\"";
}

}  // namespace

// The span refers to the file's own constant table, so it stays valid while the program runs and
// the caller has nothing to free.
template <>
std::span<const RequestProperty<PaymentRequest>> requestProperties<PaymentRequest>() {
    return kPayment;
}
template <>
std::span<const RequestProperty<ManageRequest>> requestProperties<ManageRequest>() {
    return kManage;
}
template <>
std::span<const RequestProperty<BatchRequest>> requestProperties<BatchRequest>() {
    return kBatch;
}
template <>
std::span<const RequestProperty<ReportRequest>> requestProperties<ReportRequest>() {
    return kReport;
}

// The public entry points are one-line specializations, which lets the shared setNamed stay
// private to this file.
template <>
std::string setProperty<PaymentRequest>(PaymentRequest& request, std::string_view name,
                                        const std::string& value) {
    return setNamed(request, name, value);
}
template <>
std::string setProperty<ManageRequest>(ManageRequest& request, std::string_view name,
                                       const std::string& value) {
    return setNamed(request, name, value);
}
template <>
std::string setProperty<BatchRequest>(BatchRequest& request, std::string_view name,
                                      const std::string& value) {
    return setNamed(request, name, value);
}
template <>
std::string setProperty<ReportRequest>(ReportRequest& request, std::string_view name,
                                       const std::string& value) {
    return setNamed(request, name, value);
}

}  // namespace velquin
