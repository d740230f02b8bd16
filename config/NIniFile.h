#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velquin {

// The settings-file engine as the rest of the library uses it: texts are UTF-8 and become
// Windows-1252 bytes in the file. Every call opens, parses and closes the file anew.
// A failed write throws SettingsError and leaves the file as it was.
class NIniFile {
  public:
    explicit NIniFile(std::string fileName);

    std::string Section;

    std::string Read(const std::string& key, const std::string& defaultStrValue) const;
    std::string Read(const std::string& key, const char* defaultStrValue) const {
        return Read(key, std::string(defaultStrValue));
    }
    int32_t Read(const std::string& key, int32_t defaultIntValue) const;
    void Write(const std::string& key, const std::string& strVlaue);
    void Write(const std::string& key, const char* strVlaue) { Write(key, std::string(strVlaue)); }
    void Write(const std::string& key, int32_t intValue);
    // Writes every (key, value) in order in one replacement of the file: a failure, or a
    // crash, leaves the file with all of its old values.
    void Write(const std::vector<std::pair<std::string, std::string>>& entries);

    const std::string& fileName() const { return m_fileName; }

  private:
    std::string m_fileName;
};

// The two settings files and their sections.
inline constexpr const char* COMMSETTING_FILE = "commsetting.ini";
inline constexpr const char* COMMSETTING_SECTION = "COMMUNICATE";
inline constexpr const char* LOGSETTING_FILE = "LogSetting.ini";
inline constexpr const char* LOGSETTING_SECTION = "LOGSETTING";

}  // namespace velquin
