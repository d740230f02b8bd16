#pragma once

#include <filesystem>
#include <string>

namespace velquin::bench {

// A fresh temporary directory that becomes the working directory for the life of the
// object, because the library names its settings, log and signature files relative to the
// working directory. The previous directory is restored and the temporary one removed at the
// end. One per process; not thread-safe.
class WorkDir {
  public:
    // Throws std::runtime_error when no directory can be made.
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::filesystem::path& path() const { return m_dir; }

  private:
    std::filesystem::path m_dir;
    std::filesystem::path m_previous;
};

// Writes "LogSetting.ini" in the working directory with the settings a shop would ship:
// logging on, debug level, 30 days, default file name and folder.
void writeDefaultLogSetting();

// Whole file as bytes; "" when it does not exist.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace velquin::bench
