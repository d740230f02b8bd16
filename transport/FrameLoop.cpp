/*
 * Hands the request's frames to the link's exchange in turn; the first false returns at once, so
 * the success message never overwrites a failure's result.
 */
#include "transport/FrameLoop.h"

#include "core/Messages.h"

namespace velquin {

void exchangeEachFrame(LinkContext& ctx, FrameConnection connection,
                       const FrameExchange& exchange) {
    for (const std::string& frame : ctx.frames) {
        ctx.response.clear();
        ctx.nextFrame();
        if (connection == FrameConnection::PerFrame) ctx.step(LinkStep::Opening);
        if (!exchange(frame)) return;
    }
    ctx.result.Msg = msg::kSucc;
}

}  // namespace velquin
