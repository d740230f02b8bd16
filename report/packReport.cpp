#include "report/packReport.h"

#include <array>
#include <span>
#include <string_view>

#include "core/ExtFragment.h"
#include "core/Log.h"
#include "core/common.h"

namespace velquin {
namespace {

constexpr int32_t kNoRequest = -998;
constexpr int32_t kNotSet = -1002;
constexpr int32_t kNoCommand = -1000;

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

struct Layout {
    std::string_view command;
    std::span<const Field> fields;
};

constexpr Field kLocalTotal[] = {Field::TenderCode, Field::CardCode};
constexpr Field kLocalDetail[] = {
    Field::TenderCode, Field::TransTypeCode, Field::CardCode,  Field::RecordNum,
    Field::RefNum,     Field::AuthCode,      Field::ECRRefNum, Field::ExtraItems,
};
constexpr Field kSafSummary[] = {Field::SAFIndicator};

constexpr std::array<Layout, 6> kLayouts{{
    {"R00", kLocalTotal},   // LOCALTOTALREPORT
    {"R02", kLocalDetail},  // LOCALDETAILREPORT
    {"R04", {}},            // LOCALFAILEDREPORT
    {"R06", {}},            // HOSTREPORT
    {"R08", {}},            // HISTORYREPORT
    {"R10", kSafSummary},   // SAFSUMMARYREPORT
}};

const Layout* layoutOf(std::string_view command) {
    for (const Layout& layout : kLayouts)
        if (layout.command == command) return &layout;
    return nullptr;
}

int32_t fail(int32_t line, std::string_view message, int32_t code) {
    Log log;
    log.writeLog(LOG_ERROR, kSource, line, kFunction, message);
    return code;
}

// "MM_ID=" id US "MM_NAME=" name, each only when its item has a value, without trailing US.
std::string extraItems(const std::string& ext) {
    ExtFragment fragment(ext);
    std::string out;
    std::string id = fragment.get("MM_ID");
    if (!id.empty()) {
        out += "MM_ID=";
        out += id;
        out += common::US;
    }
    std::string name = fragment.get("MM_Name");
    if (!name.empty()) {
        out += "MM_NAME=";
        out += name;
        out += common::US;
    }
    while (!out.empty() && out.back() == common::US) out.pop_back();
    return out;
}

std::string fieldText(Field field, const ReportRequest& request) {
    switch (field) {
        case Field::TenderCode:
            return std::string(common::nameAt(common::slEDCzor2drovo_X, request.EDCType));
        case Field::TransTypeCode:
            return common::getPayType(request.PaymentType);
        case Field::CardCode:
            // CardType counts from 1; 64-bit so that the lowest int32 stays out of range.
            return std::string(
                common::nameAt(common::slCardzor2drovo, int64_t{request.CardType} - 1));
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
        case Field::ExtraItems:
            return extraItems(request.ExtData);
    }
    return "";
}

}  // namespace

int32_t packReport::pack(const ReportRequest* request, std::vector<std::string>& buf) {
    if (request == nullptr) return fail(__LINE__, "packReport,request is null", kNoRequest);
    if (request->TransType <= 0) return fail(__LINE__, "packReport,request no set", kNotSet);

    const Layout* layout = layoutOf(common::getReportCommand(request->TransType));
    if (layout == nullptr) return fail(__LINE__, "packReport,trans type error", kNoCommand);

    std::string body(layout->command);
    body += common::FS;
    body += common::SVERSION;
    for (Field field : layout->fields) {
        body += common::FS;
        body += fieldText(field, *request);
    }
    buf.push_back(common::frame(body));
    return 0;
}

}  // namespace velquin
