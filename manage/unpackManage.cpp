#include "manage/unpackManage.h"

#include <string_view>

#include "core/ExtDataWriter.h"
#include "core/ReplyEngine.h"
#include "core/common.h"
#include "log/Log.h"
#include "manage/ManageReplyTables.h"
#include "platform/Time.h"
#include "signature/SignatureFile.h"

namespace velquin {

namespace {

using namespace managetables;

constexpr std::string_view kSource = "unpackManage";
constexpr std::string_view kUnpack = "Velquin::unpackManage::unpack";
constexpr std::string_view kSaveSig = "Velquin::unpackManage::saveSig";
constexpr int32_t kFailed = -1;

void logError(int32_t line, std::string_view function, const std::string& msg) {
    writeErrorRecord(kSource, line, function, msg);
}

// The extra items (key "=" value, separated by US) as ExtData elements. Parts without "="
// are ignored; the value is everything after the first "=". Keys come from the terminal, so
// one that is no element name is left out rather than written into the fragment.
std::string extData(const std::string& items) {
    ExtDataWriter ext;
    for (const std::string& item : splitKeepEmpty(items, std::string(1, common::US))) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        // A view into item, valid only within this pass of the loop, hence the copy made for the
        // error record.
        const std::string_view key = std::string_view(item).substr(0, eq);
        if (!ext.add(elementOfKey(kRenamedKeys, key), std::string_view(item).substr(eq + 1)))
            logError(__LINE__, kUnpack,
                     "unpackManage,extra item name is no XML name: " + std::string(key));
    }
    return ext.str();
}

}  // namespace

std::string unpackManage::Replace1F(const std::string& temp) {
    std::string out;
    out.reserve(temp.size());
    for (char c : temp) {
        if (c == common::US)
            out += "[US]";
        else
            out += c;
    }
    return out;
}

std::string unpackManage::sigFileStamp(std::time_t when) {
    const std::tm local = platform::localTime(when);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    return stamp;
}

int32_t unpackManage::saveSigAt(std::time_t when, const std::string& path,
                                const std::string& signature, std::string& tmpFileName) {
    // Handed to the storing code so that its records carry this function's name.
    auto record = [](int32_t line, const std::string& text) { logError(line, kSaveSig, text); };
    // No picture is written beside a management signature, so no companion name is reserved.
    sigfile::Stored stored =
        sigfile::storeSignature(path, sigFileStamp(when), signature, "", record);
    // On failure tmpFileName keeps what the caller had in it.
    if (stored.result < 0) return stored.result;
    tmpFileName = stored.reportedName;
    return 0;
}

int32_t unpackManage::saveSig(const std::string& path, const std::string& /*totallen*/,
                              const std::string& /*resplen*/, const std::string& signature,
                              std::string& tmpFileName) {
    return saveSigAt(std::time(nullptr), path, signature, tmpFileName);
}

int32_t unpackManage::unpack(int32_t iCommand, const std::vector<std::string>& items,
                             std::unique_ptr<ManageResponse>& response, const std::string& path) {
    // Tested before the response is replaced, so the caller's old one survives this failure.
    if (items.size() > kMaxFields) {
        // The record's text is fixed; the limit is kMaxFields.
        logError(__LINE__, kUnpack, "unpackManage manage response error, fields len > 7 ");
        return kFailed;
    }

    ReplySlots slots(slot::SLOT_COUNT);
    slots.place(placementRow(zor_manage, iCommand), items);

    // Replaces what the caller held, and does so before the signature is stored: if that fails,
    // the other properties are already filled.
    response = std::make_unique<ManageResponse>();
    ManageResponse& out = *response;
    walkMapping(manage_zor_drovo, slots, [&](const MappingRow& row, const std::string& value) {
        // Keeps a row without a valid property number from indexing outside kProperties.
        if (row.item < 0 || row.item >= ITEM_COUNT) return;
        // Only variable values have their US characters spelled out; other texts are copied
        // unchanged.
        out.*kProperties[row.item] = row.kind == KIND_VARIABLE ? Replace1F(value) : value;
    });

    const std::string& extra = slots.slot(slot::EXT_DATA);
    // Without extra items ExtData is left unassigned.
    if (!extra.empty()) out.ExtData = extData(extra);

    const std::string& signature = slots.slot(slot::SIGNATURE);
    if (!signature.empty()) {
        std::string fileName;
        int32_t saved = saveSig(path, slots.slot(slot::TOTALLEN), slots.slot(slot::RESPLEN),
                                signature, fileName);
        if (saved < 0) {
            logError(__LINE__, kUnpack, "save sig error = " + std::to_string(saved));
            return saved;
        }
        out.SigFileName = fileName;
    }
    return 0;
}

}  // namespace velquin
