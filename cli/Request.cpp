/*
 * Reads the content behind a file option in one go, byte for byte from a file.
 */
#include "cli/Request.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace velquin::cli {

std::optional<std::string> readValueFile(const std::string& name) {
    if (name == "-") {
        std::string content{std::istreambuf_iterator<char>(std::cin), {}};
        if (std::cin.bad()) return std::nullopt;
        return content;
    }
    std::error_code ec;
    // With the error code the test does not throw; a missing file gives false and fails at the
    // open below.
    if (std::filesystem::is_directory(name, ec)) return std::nullopt;
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) return std::nullopt;
    return content;
}

}  // namespace velquin::cli
