/*
 * Turns a BatchRequest into the request frame of one batch command. The path runs from the numeric
 * TransType to a command code, from that code to its row in kLayouts, and from each Field in the
 * row to text through fieldText. The finished frame is appended to the caller's buffer. Each
 * failure goes through fail and is returned before the buffer is touched.
 */
#include "batch/packBatch.h"

#include <array>
#include <span>
#include <string_view>

#include "core/ExtFragment.h"
#include "core/PackSupport.h"
#include "core/common.h"

namespace velquin {
namespace {

constexpr std::string_view kSource = "packBatch";
constexpr std::string_view kFunction = "Velquin::packBatch::packItems";

// The fields a command carries after the version, each one preceded by FS.
enum class Field {
    Timestamp,
    SAFIndicator,
    TenderCode,     // EDCType as the terminal's two-digit tender code
    TransTypeCode,  // PaymentType as its two-character transaction code
    CardCode,       // CardType as the terminal's two-digit card code
    RecordNum,
    RefNum,
    AuthCode,
    ECRRefNum,
    ExtraItems,  // "MM_ID" and "MM_Name" from ExtData
};

using Layout = CommandLayout<Field>;

constexpr Field kTimestampOnly[] = {Field::Timestamp};
constexpr Field kBatchClose[] = {Field::Timestamp, Field::ExtraItems};
constexpr Field kBatchClear[] = {Field::TenderCode};
constexpr Field kSafOnly[] = {Field::SAFIndicator};
constexpr Field kDeleteTransaction[] = {
    Field::TenderCode, Field::TransTypeCode, Field::CardCode,  Field::RecordNum,
    Field::RefNum,     Field::AuthCode,      Field::ECRRefNum, Field::ExtraItems,
};

// A command code without a row here ends in pack as kNoCommand, so a new command needs its row as
// well as its code. Request numbers are even and the reply is one higher: B00 is answered by B01,
// which unpackBatch places by its own row.
constexpr std::array<Layout, 7> kLayouts{{
    {"B00", kBatchClose},         // BATCHCLOSE
    {"B02", kTimestampOnly},      // FORCEBATCHCLOSE
    {"B04", kBatchClear},         // BATCHCLEAR
    {"B06", kTimestampOnly},      // PURGEBATCH
    {"B08", kSafOnly},            // SAFUPLOAD
    {"B10", kSafOnly},            // DELETESAFFILE
    {"B12", kDeleteTransaction},  // DELETETRANSACTION
}};

const Layout* layoutOf(std::string_view command) {
    return findLayout<Layout>(kLayouts, command);
}

// The caller passes its own __LINE__, so the record points at the check that failed and not at
// this helper.
int32_t fail(int32_t line, std::string_view message, int32_t code) {
    return packFailure(kSource, kFunction, line, message, code);
}

// An unset optional gives the same empty text as one set to an empty string, so the frame cannot
// tell them apart.
std::string fieldText(Field field, const BatchRequest& request) {
    switch (field) {
        case Field::Timestamp:
            return request.Timestamp;
        case Field::SAFIndicator:
            return request.SAFIndicator;
        case Field::TenderCode:
            return tenderCodeX(request.EDCType);
        case Field::TransTypeCode:
            return common::getPayType(request.PaymentType);
        case Field::CardCode:
            return cardCode(request.CardType);
        case Field::RecordNum:
            return request.RecordNum.value_or("");
        case Field::RefNum:
            return request.RefNum.value_or("");
        case Field::AuthCode:
            return request.AuthCode.value_or("");
        case Field::ECRRefNum:
            return request.ECRRefNum.value_or("");
        case Field::ExtraItems: {
            ExtFragment ext(request.ExtData);
            return merchantItems(ext);
        }
    }
    // Reached only for a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new Field lacks its case.
    return "";
}

}  // namespace

int32_t packBatch::pack(const BatchRequest* request, std::vector<std::string>& buf,
                        std::string* detail) {
    if (request == nullptr)
        return fail(__LINE__, "packBatch,request is null", packcode::kNoRequest);
    // ParseTransType counts from 1, so 0 and below mean that no type was chosen, and no command is
    // looked up for them.
    const bool unset = request->TransType <= 0;
    const Layout* layout = unset ? nullptr : layoutOf(common::getBatchCommand(request->TransType));
    if (layout == nullptr) {
        putOperationDetail(detail, request->TransType, common::slBatchTrans,
                           "BatchRequest::ParseTransType");
        // The layout is null in both cases, so the unset type must be told apart first to get its
        // own code.
        if (unset) return fail(__LINE__, "packBatch,request no set", packcode::kNotSet);
        return fail(__LINE__, " packBatch,trans type error", packcode::kNoCommand);
    }

    buf.push_back(layoutFrame(*layout, [&](Field field) { return fieldText(field, *request); }));
    return 0;
}

}  // namespace velquin
