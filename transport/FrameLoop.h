#pragma once

#include <functional>
#include <string>

#include "transport/LinkContext.h"

namespace velquin {

// One request frame's exchange, as a link does it: sends the frame (on a connection of its
// own, or on the open port) and takes the terminal's reply body into ctx.response. False
// when the transaction must end here; ctx.result and the records say why.
using FrameExchange = std::function<bool(const std::string& frame)>;

// Whether a link opens a connection of its own for each frame (the network links) or sends
// every frame on the port it opened once (the serial link).
enum class FrameConnection { PerFrame, Once };

// The loop over a request's frames, the same on every link: the frames go out in order,
// each once the previous one's exchange ended well. Before each, the previous frame's reply
// is dropped (it must not outlive a failure of this one), a cancel frame sent during the
// previous exchange is forgotten (LinkContext::nextFrame) and, for a connection per frame,
// the link stands at LinkStep::Opening. After the last frame Msg is "SUCC".
void exchangeEachFrame(LinkContext& ctx, FrameConnection connection, const FrameExchange& exchange);

}  // namespace velquin
