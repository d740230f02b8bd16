/*
 * Builds dated log file names by plain string joining, with the date inserted as given, and puts
 * them under a folder.
 */
#include "log/LogName.h"

#include "platform/Files.h"

namespace velquin::logname {

std::string defaultName(const std::string& date) {
    return std::string(kDefaultBase) + date + kDefaultExt;
}

NameParts splitName(std::string_view name) {
    size_t slash = platform::lastSeparator(name);
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // Searched only after the folder part is cut, so "logs.d/app" gives "app" and no extension.
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {std::string(name), ""};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

// Any folder in fileName is dropped: "x/app.txt" with "20240131" gives "app20240131.txt".
std::string datedName(const std::string& fileName, const std::string& date) {
    NameParts parts = splitName(fileName);
    return parts.stem + date + parts.ext;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    // Tested first, so folder may be empty only when name is absolute; back() below needs a
    // character.
    if (platform::isAbsolute(name)) return name;
    if (platform::isSeparator(folder.back())) return folder + name;
    return folder + "/" + name;
}

}  // namespace velquin::logname
