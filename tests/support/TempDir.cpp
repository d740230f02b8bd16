/*
 * Gives each test a working directory of its own, with small helpers for the files in it. SetUp
 * creates the folder, remembers the directory it came from and enters the new one; TearDown goes
 * back and deletes it. readLines splits what readFile returns, and todaysLogFile forms a relative
 * name by default, which resolves inside the folder while the test runs.
 */
#include "support/TempDir.h"

#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/Time.h"

namespace velquin::test {

void InTempDir::SetUp() {
    // A name nobody has: create_directory makes it only when nothing has it yet.
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    std::mt19937_64 names(random());
    for (int tries = 0; m_dir.empty() && tries < 100; ++tries) {
        std::filesystem::path candidate = base / ("velquin-test-" + std::to_string(names()));
        if (std::filesystem::create_directory(candidate)) m_dir = candidate;
    }
    ASSERT_FALSE(m_dir.empty()) << "no temporary folder in " << base;
    // The owner's only, as mkdtemp makes it (on Windows the folder's rights stay).
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all);
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
}

void InTempDir::TearDown() {
    // Empty when SetUp found no folder, so there is nothing to leave or delete.
    if (m_dir.empty()) return;
    // Goes back first, since Windows does not remove a directory that a process is working in.
    std::filesystem::current_path(m_previous);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A missing or empty file inserts nothing, which sets only out's failbit; str() then gives "".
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
        // getline drops just the LF, so "a\r\n" arrives as "a\r" and loses its CR here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::filesystem::path todaysLogFile(const std::string& base, const std::string& ext) {
    const std::tm local = platform::localTime(std::time(nullptr));
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    return base + date + ext;
}

}  // namespace velquin::test
