#include "transport/FrameLoop.h"

#include "core/Messages.h"

namespace velquin {

void exchangeEachFrame(LinkContext& ctx, const FrameExchange& exchange) {
    for (const std::string& frame : ctx.frames) {
        ctx.response.clear();
        ctx.nextFrame();
        ctx.step(LinkStep::Opening);
        if (!exchange(frame)) return;
    }
    ctx.result.Msg = msg::kSucc;
}

}  // namespace velquin
