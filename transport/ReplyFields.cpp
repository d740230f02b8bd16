/*
 * Judges and splits reply bodies, words stream failures and stores a reported status in the link
 * context.
 */
#include "transport/ReplyFields.h"

#include <cerrno>
#include <optional>
#include <system_error>

#include "core/Parse.h"
#include "core/common.h"

namespace velquin {

bool replyAccepted(std::string_view body) {
    // The size test must come first: compare throws when position 9 lies beyond the end.
    return body.size() >= 15 && body.compare(9, 6, "000000") == 0;
}

std::vector<std::string_view> splitFields(std::string_view body) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t fs; (fs = body.find(common::FS, start)) != std::string_view::npos; start = fs + 1)
        fields.push_back(body.substr(start, fs - start));
    // The rest after the last FS, so an empty body still gives one empty field.
    fields.push_back(body.substr(start));
    return fields;
}

std::string streamErrorText(const ByteStream::Result& r) {
    if (!r.error.empty()) return r.error;
    if (r.status == ByteStream::Status::Closed) return "Connection closed by the terminal";
    // With no error text, a status other than Closed reads as a time-out.
    return std::system_category().message(ETIMEDOUT);
}

void takeStatusReport(LinkContext& ctx, const std::vector<std::string_view>& fields,
                      std::string_view function) {
    std::optional<int32_t> status =
        fields.size() > 4 ? parseInt32(fields[4]) : std::optional<int32_t>();
    if (!status) {
        ctx.debug(__LINE__, function, "Status report without a status value");
        return;
    }
    ctx.reportStatusFlag = *status;
    ctx.reportStatus = 1;
}

}  // namespace velquin
