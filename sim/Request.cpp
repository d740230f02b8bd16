/*
 * Derives the body, fields and LRC verdict from one frame's bytes and keeps those bytes beside
 * them.
 */
#include "sim/Request.h"

#include <utility>

#include "sim/Protocol.h"

namespace velquin::sim {

Request makeRequest(std::string frameBytes, std::size_t index, std::size_t connection) {
    Request request;
    request.index = index;
    request.connection = connection;
    request.body = frameBody(frameBytes);
    request.fields = split(request.body, kFs);
    request.lrcOk = lrcMatches(frameBytes);
    // Moved last, because the steps above still read frameBytes.
    request.frame = std::move(frameBytes);
    return request;
}

}  // namespace velquin::sim
