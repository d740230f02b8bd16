#include "transport/LinkContext.h"

#include <string>

namespace velquin {

int32_t LinkContext::isTimeout() {
    if (end < timer.ticks()) {
        result.Code = ProcessTransResultCode::TimeOut;
        result.Msg = "Time Out";
        return -1;
    }
    return 0;
}

void LinkContext::convertMessage(std::string_view bytes, int32_t type) {
    if (!Log::getLogMode()) return;
    std::string text = type == 0 ? "Send Message =" : "Receive Message =";
    text += Log::bracketText(bytes);
    log.writeLog(LOG_DEBUG, "Velquin", __LINE__, "Velquin::Velquin::ConvertMessage", text);
}

void LinkContext::error(int32_t line, std::string_view function, std::string_view msg) {
    log.writeLog(LOG_ERROR, "Velquin", line, function, msg);
}

void LinkContext::debug(int32_t line, std::string_view function, std::string_view msg) {
    log.writeLog(LOG_DEBUG, "Velquin", line, function, msg);
}

}  // namespace velquin
