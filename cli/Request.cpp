#include "cli/Request.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace velquin::cli {

namespace {

// Far above any value a request frame can carry (a frame is at most 1 MiB): an endless
// source such as /dev/zero ends here instead of in an allocation failure.
constexpr size_t kMaxValueBytes = size_t{16} << 20;

// The stream's content up to the bound; nothing when it fails or holds more.
std::optional<std::string> readBounded(std::istream& in) {
    std::string content;
    char chunk[64 * 1024];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        content.append(chunk, static_cast<size_t>(in.gcount()));
        if (content.size() > kMaxValueBytes) return std::nullopt;
    }
    if (in.bad()) return std::nullopt;
    return content;
}

}  // namespace

std::optional<std::string> readValueFile(const std::string& name) {
    if (name == "-") return readBounded(std::cin);
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) return std::nullopt;
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    return readBounded(in);
}

}  // namespace velquin::cli
