#include "config/PathCheck.h"

// Placeholder until the settings engine lands.
namespace velquin {
FolderCheck checkFolder(const std::string& path, std::string* normalized) {
    if (normalized) *normalized = path;
    return FolderCheck::Usable;
}
}  // namespace velquin
