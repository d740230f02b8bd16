#include "report/packReport.h"

#include "core/Log.h"

namespace velquin {

// Placeholder: this family's commands are not built yet, so packing refuses with "no
// command for the operation" rather than sending something made up.
int32_t packReport::pack(const ReportRequest*, std::vector<std::string>&) {
    Log log;
    log.writeLog(LOG_ERROR, "packReport", __LINE__, "Velquin::packReport::pack",
                 "packReport,commands not available in this build");
    return -1000;
}

}  // namespace velquin
