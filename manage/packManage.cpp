#include "manage/packManage.h"

#include "core/Log.h"

namespace velquin {

// Placeholder: this family's commands are not built yet, so packing refuses with "no
// command for the operation" rather than sending something made up.
int32_t packManage::pack(const ManageRequest*, std::vector<std::string>&) {
    Log log;
    log.writeLog(LOG_ERROR, "packManage", __LINE__, "Velquin::packManage::pack",
                 "packManage,commands not available in this build");
    return -1000;
}

}  // namespace velquin
