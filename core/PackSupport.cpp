#include "core/PackSupport.h"

#include "core/ExtFragment.h"
#include "core/InputDetail.h"
#include "core/common.h"
#include "log/Log.h"

namespace velquin {

// Hands code back unchanged, so a packer can log and return in one statement.
int32_t packFailure(std::string_view source, std::string_view function, int32_t line,
                    std::string_view message, int32_t code) {
    writeErrorRecord(source, line, function, message);
    return code;
}

void putOperationDetail(std::string* detail, int32_t transType,
                        std::span<const std::string_view> names, std::string_view parser) {
    if (detail != nullptr) *detail = inputdetail::operationDetail(transType, names, parser);
}

std::string bodyHead(std::string_view command) {
    std::string body(command);
    body += common::FS;
    body += common::SVERSION;
    return body;
}

// Only trailing separators go; inner ones stay, as they hold the places of empty items.
std::string removeUnuseUS(std::string src) {
    while (!src.empty() && src.back() == common::US) src.pop_back();
    return src;
}

std::string tenderCodeX(int32_t edcType) {
    return std::string(common::nameAt(common::slEDCzor2drovo_X, edcType));
}

// Card types count from 1, so type 1 reads index 0.
std::string cardCode(int32_t cardType) {
    // 64-bit, so that the lowest int32 stays out of range instead of wrapping.
    return std::string(common::nameAt(common::slCardzor2drovo, int64_t{cardType} - 1));
}

// An empty value leaves its item out; with both empty the result is empty.
std::string merchantItems(ExtFragment& ext) {
    std::string out;
    std::string id = ext.get("MM_ID");
    if (!id.empty()) out.append("MM_ID=").append(id) += common::US;
    std::string name = ext.get("MM_Name");
    if (!name.empty()) out.append("MM_NAME=").append(name) += common::US;
    return removeUnuseUS(std::move(out));
}

}  // namespace velquin
