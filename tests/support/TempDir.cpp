/*
 * Each test gets its own working directory, plus small helpers that read and write whole files in
 * it. SetUp notes the old directory before it enters the new one, and TearDown goes back before it
 * deletes, so relative paths land in the test's directory in between.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace velquin::test {

void InTempDir::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velquin-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs the string's own writable buffer;
    // afterwards pattern holds the real name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
}

void InTempDir::TearDown() {
    std::filesystem::current_path(m_previous);
    // With an error code a failed removal is ignored instead of throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::filesystem::path todaysLogFile(const std::string& base, const std::string& ext) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    return base + date + ext;
}

}  // namespace velquin::test
