#include "velquin/LogManagement.h"

// Placeholder until the settings engine lands.
namespace velquin {
void LogManagement::saveFile() const {}
int32_t LogManagement::verifyPath(const std::string&) { return 0; }
}  // namespace velquin
