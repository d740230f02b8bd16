#include "signature/SignatureFile.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>

#include "core/UniqueFd.h"
#include "core/WriteAll.h"
#include "platform/Files.h"
#include "platform/Time.h"

namespace velquin::sigfile {

namespace {

constexpr std::string_view kInvalid = "The sig save path invalid";

bool isKept(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

bool exists(const std::string& path) {
    platform::FileInfo info;
    return platform::pathInfo(path, info, false) == 0;
}

bool isFolder(const std::string& path) {
    platform::FileInfo info;
    return platform::pathInfo(path, info) == 0 && info.type == platform::FileType::Directory;
}

// Creates folder unless it is there already; true when it is a folder afterwards.
bool makeFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    return isFolder(folder);
}

// The local time (yyyyMMddHHmmss) and 8 random hex digits: a name ending that neither an
// earlier transaction nor a concurrent one will have used.
std::string uniqueEnding() {
    const std::tm local = platform::localTime(std::time(nullptr));
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    static thread_local std::mt19937 random{std::random_device{}()};
    char tail[16] = {};
    std::snprintf(tail, sizeof tail, "%08x", static_cast<unsigned>(random()));
    return std::string(stamp) + "_" + tail;
}

}  // namespace

std::string safeBaseName(std::string_view name) {
    std::string out;
    for (char ch : name) {
        if (out.size() >= kMaxBaseName) break;
        if (out.empty() && ch == '.') continue;  // no hidden files, no "." or ".."
        out += isKept(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return out.empty() ? "signature" : out;
}

Stored storeSignature(const std::string& path, std::string_view baseName,
                      std::string_view signature, std::string_view companionSuffix,
                      const Recorder& record) {
    const std::string base = safeBaseName(baseName);
    Stored stored;
    // Nothing was written, so no name is reported: a name would be another reply's file.
    auto fail = [&](int32_t line) {
        record(line, std::string(kInvalid));
        stored.result = kBadFolder;
        stored.filePath.clear();
        stored.reportedName.clear();
        return stored;
    };

    std::string folder;
    if (path.empty()) {
        folder = std::string(kDefaultFolder);
        const std::string parent = folder.substr(0, folder.find('/'));
        if (!makeFolder(parent) || !makeFolder(folder)) return fail(__LINE__);
    } else {
        if (!isFolder(path)) return fail(__LINE__);
        folder = path;
    }
    const std::string prefix = platform::isSeparator(folder.back()) ? folder : folder + "/";

    // The bare name, then "_0" to "_999", then names no earlier transaction can have taken.
    auto nameFor = [&](int32_t attempt) {
        if (attempt < 0) return base;
        if (attempt < kMaxEndings) return base + "_" + std::to_string(attempt);
        return base + "_" + uniqueEnding();
    };
    for (int32_t attempt = -1; attempt < kMaxEndings + kUniqueAttempts; ++attempt) {
        const std::string name = nameFor(attempt);
        const std::string file = prefix + name;
        if (!companionSuffix.empty() && exists(file + std::string(companionSuffix))) continue;
        // kExclusive: never over an existing file, nor through a symbolic link.
        using namespace platform;
        UniqueFd fd(openFile(file, kWrite | kCreate | kExclusive | kNoBlock, 0666));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return fail(__LINE__);
        }
        bool written = writeAll(fd.get(), signature);
        if (fd.close() != 0) written = false;
        if (!written) {
            removeFile(file);  // ours, created above: no half signature stays behind
            return fail(__LINE__);
        }
        stored.filePath = file;
        stored.reportedName = path.empty() ? file : name;
        return stored;
    }
    return fail(__LINE__);
}

}  // namespace velquin::sigfile
