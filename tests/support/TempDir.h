#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velquin::test {

// Runs each test in a fresh temporary working directory, because the library names its
// settings, log and signature files relative to the current directory.
class InTempDir : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& dir() const { return m_dir; }

  private:
    std::filesystem::path m_dir;
    std::filesystem::path m_previous;
};

// Whole file as bytes; "" when it does not exist.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Lines of a text file without their CR LF / LF endings.
std::vector<std::string> readLines(const std::filesystem::path& path);

// Today's log file of the default name in the working directory ("POSLog" + yyyyMMdd + ".txt").
std::filesystem::path todaysLogFile(const std::string& base = "POSLog",
                                    const std::string& ext = ".txt");

}  // namespace velquin::test
