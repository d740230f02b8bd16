#include "transport/Links.h"

// Links that are not built yet fail honestly instead of pretending an exchange happened.
namespace velquin {

namespace {
void notAvailable(LinkContext& ctx, const char* type) {
    ctx.response.clear();
    ctx.result.Code = ProcessTransResultCode::ERROR;
    ctx.result.Msg = std::string(type) + " LINK NOT AVAILABLE";
    ctx.error(__LINE__, "Velquin::Velquin::ProcessTrans", ctx.result.Msg);
}
}  // namespace

void doUART(LinkContext& ctx, const std::string&, const std::string&, int32_t) {
    notAvailable(ctx, "UART");
}

}  // namespace velquin
