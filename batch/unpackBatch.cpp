#include "batch/unpackBatch.h"

#include "core/ReplyHead.h"

namespace velquin {

// Only the result code and text until the family's full reply layout is built.
int32_t unpackBatch::unpack(int32_t, const std::vector<std::string>& items,
                           std::unique_ptr<BatchResponse>& response) {
    return unpackReplyHead(items, response);
}

}  // namespace velquin
