/*
 * Moves the process into a fresh temporary directory and back again, and reads and writes whole
 * files as raw bytes, with relative names resolved against whatever directory is current at the
 * call.
 */
#include "support/WorkDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velquin::bench {

WorkDir::WorkDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory from " + pattern);
    m_dir = pattern;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
}

WorkDir::~WorkDir() {
    // The error_code overloads report failure without throwing, which matters in a destructor. The
    // process leaves the directory before it is removed.
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
    std::filesystem::remove_all(m_dir, ec);
}

void writeDefaultLogSetting() {
    writeFile("LogSetting.ini",
              "[LOGSETTING]\r\nLOGSWITCH=1\r\nLOGLEVEL=1\r\nLOGDAYS=30\r\nLOGFILENAME=\r\n"
              "LOGFILEPATH=\r\n");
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
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace velquin::bench
