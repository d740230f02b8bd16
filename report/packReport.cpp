/*
 * Turns a report request into one command frame. The transaction type gives a command code, the
 * code picks a row of kLayouts, and the row's field list decides which request values go into the
 * frame. layoutFrame receives fieldText as a callback, so the tables say what is sent and
 * fieldText says how each value is written.
 */
#include "report/packReport.h"

#include <array>
#include <span>
#include <string_view>

#include "core/ExtFragment.h"
#include "core/PackSupport.h"
#include "core/common.h"

namespace velquin {
namespace {

constexpr std::string_view kSource = "packReport";
constexpr std::string_view kFunction = "Velquin::packReport::packItems";

// The fields a command carries after the version, each one preceded by FS.
enum class Field {
    TenderCode,     // EDCType as the terminal's two-digit tender code
    TransTypeCode,  // PaymentType as its two-character transaction code
    CardCode,       // CardType as the terminal's two-digit card code
    RecordNum,
    RefNum,
    AuthCode,
    ECRRefNum,
    SAFIndicator,
    ExtraItems,  // "MM_ID" and "MM_Name" from ExtData
};

using Layout = CommandLayout<Field>;

constexpr Field kLocalTotal[] = {Field::TenderCode, Field::CardCode};
constexpr Field kLocalDetail[] = {
    Field::TenderCode, Field::TransTypeCode, Field::CardCode,  Field::RecordNum,
    Field::RefNum,     Field::AuthCode,      Field::ECRRefNum, Field::ExtraItems,
};
constexpr Field kSafSummary[] = {Field::SAFIndicator};

// A row with {} has no fields after the version. A command code without a row here makes pack fail
// with kNoCommand.
constexpr std::array<Layout, 6> kLayouts{{
    {"R00", kLocalTotal},   // LOCALTOTALREPORT
    {"R02", kLocalDetail},  // LOCALDETAILREPORT
    {"R04", {}},            // LOCALFAILEDREPORT
    {"R06", {}},            // HOSTREPORT
    {"R08", {}},            // HISTORYREPORT
    {"R10", kSafSummary},   // SAFSUMMARYREPORT
}};

const Layout* layoutOf(std::string_view command) {
    return findLayout<Layout>(kLayouts, command);
}

// line is the caller's __LINE__, so the record points at the check that failed.
int32_t fail(int32_t line, std::string_view message, int32_t code) {
    return packFailure(kSource, kFunction, line, message, code);
}

// The three selectors go through a code conversion, while the plain texts are returned unchanged.
std::string fieldText(Field field, const ReportRequest& request) {
    switch (field) {
        case Field::TenderCode:
            return tenderCodeX(request.EDCType);
        case Field::TransTypeCode:
            return common::getPayType(request.PaymentType);
        case Field::CardCode:
            return cardCode(request.CardType);
        case Field::RecordNum:
            return request.RecordNum;
        case Field::RefNum:
            return request.RefNum;
        case Field::AuthCode:
            return request.AuthCode;
        case Field::ECRRefNum:
            return request.ECRRefNum;
        case Field::SAFIndicator:
            return request.SAFIndicator;
        case Field::ExtraItems: {
            ExtFragment ext(request.ExtData);
            return merchantItems(ext);
        }
    }
    // Reached only by a value outside the cases above, such as a new Field without its own case,
    // and gives an empty text.
    return "";
}

}  // namespace

int32_t packReport::pack(const ReportRequest* request, std::vector<std::string>& buf,
                         std::string* detail) {
    if (request == nullptr)
        return fail(__LINE__, "packReport,request is null", packcode::kNoRequest);
    // Zero and negative types skip the command lookup, so -1 fails as not set, while a positive
    // type without a layout fails as having no command.
    const bool unset = request->TransType <= 0;
    const Layout* layout = unset ? nullptr : layoutOf(common::getReportCommand(request->TransType));
    if (layout == nullptr) {
        // Comes before both returns, so either failure passes through it.
        putOperationDetail(detail, request->TransType, common::slReportTrans,
                           "ReportRequest::ParseTransType");
        if (unset) return fail(__LINE__, "packReport,request no set", packcode::kNotSet);
        return fail(__LINE__, "packReport,trans type error", packcode::kNoCommand);
    }

    // The only change to buf, made after the checks, so a rejected request leaves earlier frames
    // as they were.
    buf.push_back(layoutFrame(*layout, [&](Field field) { return fieldText(field, *request); }));
    return 0;
}

}  // namespace velquin
