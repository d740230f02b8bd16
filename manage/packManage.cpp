#include "manage/packManage.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "core/ExtFragment.h"
#include "core/InputDetail.h"
#include "core/PackSupport.h"
#include "core/common.h"
#include "manage/ImageUpload.h"

namespace velquin {
namespace {

constexpr std::string_view kSource = "packManage";
constexpr std::string_view kFunction = "Velquin::packManage::packItems";
// Has no row in kLayouts, so both pack and packEachTypeAsArray must treat this command apart from
// a failed table lookup.
constexpr std::string_view kUploadCommand = "A18";

using R = ManageRequest;
using Text = std::string R::*;
using OptionalText = std::optional<std::string> R::*;

// One field after the version: a property as it stands, or a coded or built field.
struct Field {
    // The kind decides which of the members below fieldText may read; the coded kinds read none of
    // them and take their value straight from the request.
    enum Kind {
        TEXT,           // a text property
        OPTIONAL_TEXT,  // a text property that may have no value (sent as "")
        VARIABLE,       // a variable value: "[US]" becomes US
        TENDER,         // EDCType as the two-digit tender code
        TRANS,          // Trans as its two-character transaction code
        UPLOAD,         // Upload as a decimal number
        AMOUNTS,        // the amounts of "AUTHORIZECARD" in one field
        EXTRA,          // the extra items from ExtData, always present
        EXTRA_IF_SET,   // the extra items, only when ExtData is not ""
        FIXED,          // a fixed text
    };
    Kind kind;
    // Set for TEXT and VARIABLE and null for the other kinds, where applying it to a request would
    // be undefined behaviour.
    Text text;
    OptionalText optionalText;
    // Only a view, so the characters must outlive the table; the string literals passed to F do.
    std::string_view fixed;
};

// The one-letter builders keep the layouts readable as columns and make sure that the pointer
// belonging to the kind is the one filled in.
constexpr Field T(Text text) {
    return {Field::TEXT, text, nullptr, {}};
}
constexpr Field O(OptionalText text) {
    return {Field::OPTIONAL_TEXT, nullptr, text, {}};
}
constexpr Field V(Text text) {
    return {Field::VARIABLE, text, nullptr, {}};
}
constexpr Field F(std::string_view fixed) {
    return {Field::FIXED, nullptr, nullptr, fixed};
}
// For kinds that need no pointer or text of their own, since fieldText knows which request member
// each one uses.
constexpr Field coded(Field::Kind kind) {
    return {kind, nullptr, nullptr, {}};
}

// These share their names with the enumerators without a clash, because the enumerators are scoped
// to Field. They let a layout say TENDER where it would otherwise need the whole call.
constexpr Field TENDER = coded(Field::TENDER);
constexpr Field TRANS = coded(Field::TRANS);
constexpr Field UPLOAD = coded(Field::UPLOAD);
constexpr Field AMOUNTS = coded(Field::AMOUNTS);
constexpr Field EXTRA = coded(Field::EXTRA);
constexpr Field EXTRA_IF_SET = coded(Field::EXTRA_IF_SET);

// With ExtData "" the last entry vanishes together with its separator, so the tail has six fields;
// otherwise it has seven.
constexpr Field kGetVar[] = {TENDER,          T(&R::VarName),  T(&R::VarName1), T(&R::VarName2),
                             T(&R::VarName3), T(&R::VarName4), EXTRA_IF_SET};
// Names and values alternate. Only the values go through ReplaceUS, so "[US]" inside a variable
// name is sent as those four characters.
constexpr Field kSetVar[] = {TENDER,           T(&R::VarName),  V(&R::VarValue),  T(&R::VarName1),
                             V(&R::VarValue1), T(&R::VarName2), V(&R::VarValue2), T(&R::VarName3),
                             V(&R::VarValue3), T(&R::VarName4), V(&R::VarValue4), EXTRA_IF_SET};
constexpr Field kShowDialog[] = {T(&R::Title),   T(&R::Button1), T(&R::Button2),
                                 T(&R::Button3), T(&R::Button4), T(&R::Timeout)};
// Nothing here comes from the request: the tail is the same on each call, FS "0" FS "90000".
constexpr Field kGetSignature[] = {F("0"), F("90000")};
// An optional property without a value still takes its place as an empty field, which keeps
// ImageName and ImageDescription at their positions.
constexpr Field kShowMessage[] = {
    T(&R::DisplayMessage), T(&R::Title),     O(&R::DisplayMessage2), O(&R::TopDown),
    O(&R::TaxLine),        O(&R::TotalLine), T(&R::ImageName),       O(&R::ImageDescription)};
constexpr Field kDoSignature[] = {UPLOAD, T(&R::HRefNum), TENDER, T(&R::Timeout)};
constexpr Field kDeleteImage[] = {T(&R::ImageName)};
constexpr Field kShowThankYou[] = {T(&R::ThankYouTitle), T(&R::ThankYouMessage1),
                                   T(&R::ThankYouMessage2), T(&R::ThankYouTimeout)};
constexpr Field kGetPinBlock[] = {T(&R::AccountNumber),
                                  T(&R::EncryptionType),
                                  T(&R::KeySlot),
                                  T(&R::PinMinLength),
                                  T(&R::PinMaxLength),
                                  T(&R::NullPin),
                                  T(&R::PinAlgorithm),
                                  T(&R::Timeout),
                                  TENDER,
                                  TRANS,
                                  T(&R::Title)};
constexpr Field kInputAccount[] = {T(&R::MagneticSwipeEntryFlag),
                                   T(&R::ManualEntryFlag),
                                   T(&R::ContactlessEntryFlag),
                                   T(&R::ScannerEntryFlag),
                                   T(&R::ExpiryDatePrompt),
                                   T(&R::Timeout),
                                   T(&R::EncryptionFlag),
                                   T(&R::KeySlot),
                                   T(&R::MINAccountLength),
                                   T(&R::MAXAccountLength),
                                   TENDER,
                                   TRANS,
                                   EXTRA};
constexpr Field kInputText[] = {T(&R::Title),     T(&R::InputType),    T(&R::MINLength),
                                T(&R::MAXLength), T(&R::DefaultValue), T(&R::Timeout)};
constexpr Field kCheckFile[] = {T(&R::FileName)};
// AMOUNTS fills a single FS field, however many amounts are set, so CurrencyCode stays the fourth
// field.
constexpr Field kAuthorizeCard[] = {TENDER,
                                    TRANS,
                                    AMOUNTS,
                                    T(&R::CurrencyCode),
                                    T(&R::CountryCode),
                                    T(&R::MerchantDecision),
                                    T(&R::EncryptionType),
                                    T(&R::KeySlot),
                                    T(&R::PinMinLength),
                                    T(&R::PinMaxLength),
                                    T(&R::NullPin),
                                    T(&R::PinAlgorithm),
                                    T(&R::Timeout),
                                    T(&R::Title),
                                    EXTRA};
constexpr Field kCompleteOnlineEmv[] = {TENDER,
                                        TRANS,
                                        T(&R::OnlineAuthorizationResult),
                                        T(&R::ResponseCode),
                                        T(&R::AuthorizationCode),
                                        T(&R::IssuerAuthenticationData),
                                        T(&R::IssuerScript1),
                                        T(&R::IssuerScript2),
                                        T(&R::Title),
                                        EXTRA};
constexpr Field kRemoveCard[] = {T(&R::Message1), T(&R::Message2), EXTRA};
constexpr Field kGetEmvTlvData[] = {T(&R::TLVType), T(&R::TagList), EXTRA};
constexpr Field kSetEmvTlvData[] = {T(&R::TLVType), T(&R::EMVData), EXTRA};
// Differs from kInputAccount by ContactEMVEntryFlag, placed between the contactless and scanner
// flags. From the scanner flag on, each field therefore sits one position later, and the two
// layouts can't share an array.
constexpr Field kInputAccountWithEmv[] = {T(&R::MagneticSwipeEntryFlag),
                                          T(&R::ManualEntryFlag),
                                          T(&R::ContactlessEntryFlag),
                                          T(&R::ContactEMVEntryFlag),
                                          T(&R::ScannerEntryFlag),
                                          T(&R::ExpiryDatePrompt),
                                          T(&R::Timeout),
                                          T(&R::EncryptionFlag),
                                          T(&R::KeySlot),
                                          T(&R::MINAccountLength),
                                          T(&R::MAXAccountLength),
                                          TENDER,
                                          TRANS,
                                          EXTRA};
constexpr Field kCompleteContactlessEmv[] = {T(&R::IssuerAuthenticationData), T(&R::IssuerScript1),
                                             T(&R::IssuerScript2), EXTRA};
// Has no extra items entry, so ExtData set on such a request is not sent.
constexpr Field kSetSafParameters[] = {T(&R::SAFMode),
                                       T(&R::StartDateTime),
                                       T(&R::EndDateTime),
                                       T(&R::DurationInDays),
                                       T(&R::MaxNumber),
                                       T(&R::TotalCeilingAmount),
                                       T(&R::CeilingAmountPerCardType),
                                       T(&R::HALOPerCardType),
                                       T(&R::SAFUploadMode),
                                       T(&R::AutoUploadIntervalTime),
                                       T(&R::DeleteSAFConfirmation)};
constexpr Field kShowTextBox[] = {T(&R::Title),         T(&R::Text),         T(&R::Button1),
                                  T(&R::ButtonColor1),  T(&R::Button2),      T(&R::ButtonColor2),
                                  T(&R::Button3),       T(&R::ButtonColor3), T(&R::Timeout),
                                  T(&R::ButtonKey1),    T(&R::ButtonKey2),   T(&R::ButtonKey3),
                                  T(&R::EnableHardKey), T(&R::HardKeyList)};
constexpr Field kReprint[] = {T(&R::LastReceipt), TENDER, T(&R::RefNum), T(&R::AuthorizationCode),
                              T(&R::ECRRefNum)};
constexpr Field kPrinter[] = {T(&R::PrintCopy), T(&R::PrintData)};
constexpr Field kShowItem[] = {T(&R::Title), O(&R::TopDown), O(&R::TaxLine), O(&R::TotalLine),
                               O(&R::ItemData)};
// EXTRA is not conditional, so the tail is a lone FS when there are no items to send.
constexpr Field kCardInsertDetection[] = {EXTRA};
constexpr Field kTokenAdministrative[] = {T(&R::TokenCommand), T(&R::Token)};

using Layout = CommandLayout<Field>;

// The one-frame commands; "A18" (UPDATEIMAGE) is built from the file's pieces instead.
constexpr std::array<Layout, 31> kLayouts{{
    {"A00", {}},  // INIT
    {"A02", kGetVar},
    {"A04", kSetVar},
    {"A06", kShowDialog},
    {"A08", kGetSignature},
    {"A10", kShowMessage},
    {"A12", {}},  // CLEARMESSAGE
    {"A16", {}},  // RESET
    {"A20", kDoSignature},
    {"A22", kDeleteImage},
    {"A24", kShowThankYou},
    {"A26", {}},  // REBOOT
    {"A28", kGetPinBlock},
    {"A30", kInputAccount},
    {"A32", {}},  // RESETMSR
    {"A36", kInputText},
    {"A38", kCheckFile},
    {"A40", kAuthorizeCard},
    {"A42", kCompleteOnlineEmv},
    {"A44", kRemoveCard},
    {"A46", kGetEmvTlvData},
    {"A48", kSetEmvTlvData},
    {"A50", kInputAccountWithEmv},
    {"A52", kCompleteContactlessEmv},
    {"A54", kSetSafParameters},
    {"A56", kShowTextBox},
    {"A58", kReprint},
    {"A60", kPrinter},
    {"A62", kShowItem},
    {"A64", kCardInsertDetection},
    {"A66", kTokenAdministrative},
}};

// Items read from ExtData for the extra items field, in sending order, with the key sent.
struct ExtraItem {
    // The name looked up in ExtData. It is kept apart from the key because the two spellings
    // differ in most rows, as with TableNum and TABLE.
    std::string_view element;
    std::string_view key;
};

// makeAdds walks this array, so the items go out in this order whatever their order in ExtData. An
// element not listed here is not sent.
constexpr ExtraItem kExtraItems[] = {
    {"TableNum", "TABLE"},
    {"GuestNum", "GUEST"},
    {"SignatureCapture", "SIGN"},
    {"TicketNum", "TICKET"},
    {"HRefNum", "HREF"},
    {"TipRequest", "TIPREQ"},
    {"SignUploadFlag", "SIGNUPLOAD"},
    {"ReportStatus", "REPORTSTATUS"},
    {"Token", "TOKEN"},
    {"TokenRequest", "TOKENREQUEST"},
    {"CardType", "CARDTYPE"},
    {"CardTypeBitmap", "CARDTYPEBITMAP"},
    {"AmountLine", "AMOUNTLINE"},
    {"MM_ID", "MM_ID"},
    {"MM_Name", "MM_NAME"},
};

// The result points into the constant table, so it stays valid for the whole run. Callers must
// test it for nullptr, the answer for a command without a row.
const Layout* layoutOf(std::string_view command) {
    return findLayout<Layout>(kLayouts, command);
}

// Gives the failures of pack the same source and function name, and lets the caller write the
// record and return its code in one statement.
int32_t fail(int32_t line, std::string_view message, int32_t code) {
    return packFailure(kSource, kFunction, line, message, code);
}

// key "=" value for every known item with a value, separated by US.
std::string makeAdds(const std::string& ext) {
    // One fragment serves all the lookups of this call, so its well-formed state can be asked once
    // a lookup has been made.
    ExtFragment fragment(ext);
    std::string out;
    for (const ExtraItem& item : kExtraItems) {
        std::string value = fragment.get(item.element);
        if (!fragment.wellFormed()) return "";  // one record for a malformed fragment, not 15
        if (value.empty()) continue;
        // The key has no "=" of its own, so it is added here. TableNum 5 and Token abc give
        // TABLE=5, US, TOKEN=abc.
        out.append(item.key).append("=").append(value);
        out += common::US;
    }
    // Each item was written with a US behind it, so exactly one is surplus. The test is needed
    // because pop_back on an empty string is undefined.
    if (!out.empty()) out.pop_back();
    return out;
}

// Amount, TipAmt, CashBackAmt, SurchargeAmt and TaxAmt joined by US, without trailing US.
std::string makeAmount(const ManageRequest& request) {
    // Empty amounts between set ones keep their separators, because an amount is known by its
    // position. Amount 100 and CashBackAmt 20 alone give 100, US, US, 20: the empty tip still
    // counts, and the two US at the end are dropped.
    const char us = common::US;
    return removeUnuseUS(request.Amount + us + request.TipAmt + us + request.CashBackAmt + us +
                         request.SurchargeAmt + us + request.TaxAmt);
}

std::string fieldText(const Field& field, const ManageRequest& request) {
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // Kind that has no case.
    switch (field.kind) {
        case Field::TEXT:
            return request.*field.text;
        case Field::OPTIONAL_TEXT:
            // A property without a value and one holding "" look the same on the wire.
            return (request.*field.optionalText).value_or("");
        case Field::VARIABLE:
            return packManage::ReplaceUS(request.*field.text);
        case Field::TENDER:
            return tenderCodeX(request.EDCType);
        case Field::TRANS:
            return common::getPayType(request.Trans);
        case Field::UPLOAD:
            return std::to_string(request.Upload);
        case Field::AMOUNTS:
            return makeAmount(request);
        case Field::EXTRA:
        // Both kinds render alike. What sets them apart is settled in pacEachType, which skips the
        // conditional one before this function is called.
        case Field::EXTRA_IF_SET:
            return makeAdds(request.ExtData);
        case Field::FIXED:
            return std::string(field.fixed);
    }
    // Reached only if kind holds a value outside the enumeration; it gives the function a result
    // on that path too.
    return "";
}

// The tail of a one-frame command's body: each field preceded by FS.
std::string pacEachType(const Layout& layout, const ManageRequest& request) {
    std::string tail;
    for (const Field& field : layout.fields) {
        // The skip must come before the FS is appended, or an empty field would remain. The test
        // looks at ExtData itself: a non-empty ExtData with none of the known items still yields
        // an empty field.
        if (field.kind == Field::EXTRA_IF_SET && request.ExtData.empty()) continue;
        tail += common::FS;
        tail += fieldText(field, request);
    }
    return tail;
}

// The tails of the bodies, one per frame; empty when there is nothing to send.
// unusable: why an upload file gives nothing (an ImagePath problem, inputdetail's wording).
std::vector<std::string> packEachTypeAsArray(std::string_view command, const ManageRequest& request,
                                             size_t pieceSize, std::string& unusable) {
    if (command == kUploadCommand) {
        std::vector<std::string> packs;
        if (imageupload::readImageToArray(request.ImagePath, pieceSize, packs, &unusable) != 0)
            return {};
        if (packs.empty()) unusable = inputdetail::textIs(request.ImagePath) + ", an empty file";
        return imageupload::uploadTails(packs, pieceSize);
    }
    const Layout* layout = layoutOf(command);
    if (layout == nullptr) return {};
    return {pacEachType(*layout, request)};
}

}  // namespace

// Scans from left to right and matches the exact upper-case mark: A[US]B, six characters, becomes
// three. Text already written to the output is not scanned again.
std::string packManage::ReplaceUS(const std::string& temp) {
    std::string out;
    // The result can only be as long as the input or shorter, so this one reservation is enough.
    out.reserve(temp.size());
    for (size_t at = 0; at < temp.size();) {
        // Near the end compare looks at just the characters that are left, so a cut-off "[US" does
        // not match and is copied as it stands.
        if (temp.compare(at, 4, "[US]") == 0) {
            out += common::US;
            at += 4;
        } else {
            out += temp[at++];
        }
    }
    return out;
}

int32_t packManage::pack(const ManageRequest* request, std::vector<std::string>& buf,
                         size_t pieceSize, std::string* detail) {
    if (request == nullptr)
        return fail(__LINE__, "packManage,request is null", packcode::kNoRequest);
    const bool unset = request->TransType <= 0;
    const std::string command = unset ? "" : common::getManageCommand(request->TransType);
    if (command.empty() || (command != kUploadCommand && layoutOf(command) == nullptr)) {
        putOperationDetail(detail, request->TransType, common::slManageTrans,
                           "ManageRequest::ParseTransType");
        if (unset) return fail(__LINE__, "packManage,request no set", packcode::kNotSet);
        return fail(__LINE__, "packManage,trans type error", packcode::kNoCommand);
    }

    // The offset of a piece advances by the piece size, so the two are one value.
    std::string unusable;  // why the upload file gives nothing to send
    const std::vector<std::string> tails =
        packEachTypeAsArray(command, *request, pieceSize, unusable);
    if (tails.empty()) {
        if (detail != nullptr)
            *detail = inputdetail::detail("ImagePath", unusable, imageupload::kImageForm);
        return fail(__LINE__, "read Data error", packcode::kNothingToSend);
    }

    const std::string prefix = bodyHead(command);
    for (const std::string& tail : tails) buf.push_back(common::frame(prefix + tail));
    return 0;
}

}  // namespace velquin
