#include "config/NIniFile.h"

// Placeholder until the settings engine lands.
namespace velquin {
NIniFile::NIniFile(std::string fileName) : m_fileName(std::move(fileName)) {}
std::string NIniFile::Read(const std::string&, const std::string& d) const { return d; }
int32_t NIniFile::Read(const std::string&, int32_t d) const { return d; }
void NIniFile::Write(const std::string&, const std::string&) {}
void NIniFile::Write(const std::string&, int32_t) {}
}  // namespace velquin
