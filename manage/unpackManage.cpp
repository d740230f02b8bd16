#include "manage/unpackManage.h"

#include "core/ReplyHead.h"

namespace velquin {

// Only the result code and text until the family's full reply layout is built.
int32_t unpackManage::unpack(int32_t, const std::vector<std::string>& items,
                           std::unique_ptr<ManageResponse>& response, const std::string&) {
    return unpackReplyHead(items, response);
}

}  // namespace velquin
