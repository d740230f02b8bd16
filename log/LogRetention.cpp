#include "log/LogRetention.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "log/LogFile.h"
#include "log/LogName.h"
#include "log/LogText.h"
#include "platform/Files.h"

namespace velquin {

namespace {

// Retention sweeps done by this process: folder, name pattern, days and date.
class SweepsDone {
  public:
    // True the first time for key in this process; false after that.
    bool first(const std::string& key) {
        thread_local std::string lastSeen;
        if (key == lastSeen) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_done.size() > 256) m_done.clear();
        const bool isFirst = m_done.insert(key).second;
        lastSeen = key;
        return isFirst;
    }

  private:
    std::mutex m_mutex;
    std::set<std::string> m_done;
};

SweepsDone g_sweeps;

}  // namespace

void removeOldLogs(const std::string& folder, const std::string& fileName, int32_t days) {
    logname::NameParts pattern{logname::kDefaultBase, logname::kDefaultExt};
    if (!fileName.empty()) pattern = logname::splitName(fileName);

    std::filesystem::path where = ".";
    if (!folder.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) return;
        where = folder;
    }
    removeDatedLogFiles(where, pattern.stem, pattern.ext, days, logtext::today());
}

bool firstSweepToday(const std::string& folder, const std::string& fileName, int32_t days) {
    // The folder as an absolute name: a relative one depends on the working directory.
    std::string key;
    if (!platform::isAbsolute(folder)) {
        std::error_code ec;
        key = std::filesystem::current_path(ec).string();
        key += '/';
    }
    key += folder;
    key += '\n' + fileName + '\n' + std::to_string(days) + '\n' + logtext::dateStamp();
    return g_sweeps.first(key);
}

}  // namespace velquin
