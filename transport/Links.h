#pragma once

#include <cstdint>
#include <string>

#include "transport/LinkContext.h"

namespace velquin {

// The five links. Each sends ctx.frames and leaves either the reply body in ctx.response or
// "" there with ctx.result describing the failure. timeout is the transaction time-out in
// milliseconds (2147483647 for no limit); the deadline itself is ctx.end.
void doUART(LinkContext& ctx, const std::string& device, const std::string& baudRate,
            int32_t timeout);
void doSocket(LinkContext& ctx, const std::string& ip, int32_t port, int32_t timeout);
void doSSL(LinkContext& ctx, const std::string& ip, int32_t port, int32_t timeout);
void doHttp(LinkContext& ctx, const std::string& ip, int32_t port, int32_t timeout);
void doHttps(LinkContext& ctx, const std::string& ip, int32_t port, int32_t timeout);

}  // namespace velquin
