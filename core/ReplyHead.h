#pragma once

#include <memory>
#include <string>
#include <vector>

namespace velquin {

// Stores a new response holding only the result code and text of a reply (items 2 and 3).
// Used by the families whose full unpacking has not been built yet.
template <class Response>
int32_t unpackReplyHead(const std::vector<std::string>& items,
                        std::unique_ptr<Response>& response) {
    if (items.size() < 4) return -1;
    response = std::make_unique<Response>();
    response->ResultCode = items[2];
    response->ResultTxt = items[3];
    return 0;
}

}  // namespace velquin
