#include "config/NIniFile.h"

#include "config/IniFile.h"
#include "core/Text.h"

namespace velquin {

namespace {

// The file name stays as given: on Linux a path is the UTF-8 byte string the caller sees,
// so converting it to Windows-1252 would name a different file.
IniFile open(const std::string& fileName, const std::string& section) {
    return IniFile(fileName, text::toAnsi(section));
}

}  // namespace

NIniFile::NIniFile(std::string fileName) : m_fileName(std::move(fileName)) {}

std::string NIniFile::Read(const std::string& key, const std::string& defaultStrValue) const {
    std::optional<std::string> value = open(m_fileName, Section).find(text::toAnsi(key));
    // A missing key gives the caller's default itself, not its round trip through the
    // code page (which would turn unrepresentable characters into "?").
    return value ? text::fromAnsi(*value) : defaultStrValue;
}

int32_t NIniFile::Read(const std::string& key, int32_t defaultIntValue) const {
    return open(m_fileName, Section).read(text::toAnsi(key), defaultIntValue);
}

void NIniFile::Write(const std::string& key, const std::string& strVlaue) {
    open(m_fileName, Section).write(text::toAnsi(key), text::toAnsi(strVlaue));
}

void NIniFile::Write(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<IniEntry> bytes;
    bytes.reserve(entries.size());
    for (const auto& [key, value] : entries)
        bytes.push_back({text::toAnsi(key), text::toAnsi(value)});
    open(m_fileName, Section).write(bytes);
}

void NIniFile::Write(const std::string& key, int32_t intValue) {
    open(m_fileName, Section).write(text::toAnsi(key), intValue);
}

}  // namespace velquin
