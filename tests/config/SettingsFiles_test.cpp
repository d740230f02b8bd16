// The settings files against what the file system can hold instead of a plain file, and
// against a process killed in the middle of a save.

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/FileReplace.h"
#include "config/IniFile.h"
#include "config/NIniFile.h"
#include "config/PathCheck.h"
#include "log/Log.h"
#include "support/TempDir.h"
#include "velquin/CommSetting.h"
#include "velquin/LogManagement.h"
#include "velquin/SettingsError.h"
#include "velquin/velquin.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

constexpr uid_t kNobody = 65534;
// A child that has not finished by then is taken as blocked (it is killed by SIGALRM).
constexpr unsigned kChildSeconds = 10;

// Runs fn in a child process (as kNobody when asUser is set) and gives its exit status:
// fn's result, or 128 + the signal that ended it.
int inChild(const std::function<int()>& fn, bool asNobody = false) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(kChildSeconds);
        if (asNobody &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
             ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(100);
        int rc = 1;
        try {
            rc = fn();
        } catch (...) {
            rc = 101;
        }
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Names beginning with "." in folder: temporary files of a save.
std::vector<std::string> hiddenNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename();
        if (name.front() == '.') names.push_back(name);
    }
    return names;
}

// Busy for a while: chooses where in a child's work a kill lands (nothing is waited for).
void spinFor(std::chrono::microseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
    }
}

class SettingsFilesTest : public test::InTempDir {};

// A FIFO, or a link to one, blocks a plain open() for ever; settings files are read only
// when they are regular files, so these count as missing, and a write leaves them alone.
TEST_F(SettingsFilesTest, FifoAsSettingsFileIsTakenAsMissing) {
    ASSERT_EQ(::mkfifo("commsetting.ini", 0644), 0);
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    fs::create_symlink("fifo", "LogSetting.ini");

    EXPECT_EQ(
        inChild([] {
            NIniFile comm(COMMSETTING_FILE);
            comm.Section = COMMSETTING_SECTION;
            NIniFile log(LOGSETTING_FILE);
            log.Section = LOGSETTING_SECTION;
            return comm.Read("CommType", "none") == "none" && log.Read("LOGLEVEL", 7) == 7 ? 0 : 2;
        }),
        0);
    // The constructor reads commsetting.ini and the log writer LogSetting.ini.
    EXPECT_EQ(inChild([] {
                  Velquin pos;
                  return Log::getLogLevel() == 1 ? 0 : 2;
              }),
              0);
    EXPECT_EQ(inChild([] {
                  try {
                      CommSetting settings;
                      settings.setCommType("TCP");
                      settings.saveFile();
                  } catch (const SettingsError& e) {
                      return std::string(e.what()) ==
                                     "opne  file ,errno=commsetting.ini" + std::to_string(EINVAL)
                                 ? 0
                                 : 3;
                  }
                  return 2;
              }),
              0);
    EXPECT_TRUE(fs::is_fifo("commsetting.ini"));
    EXPECT_TRUE(fs::is_fifo("fifo"));
    EXPECT_TRUE(fs::is_symlink("LogSetting.ini"));
}

// Devices and sockets are neither read nor replaced. The objects are made here (never a
// system device: a regression would replace it).
TEST_F(SettingsFilesTest, DeviceOrSocketBehindALinkIsLeftAlone) {
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "socket");
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::vector<std::string> objects = {"socket"};
    if (::mknod("null", S_IFCHR | 0666, ::makedev(1, 3)) == 0) objects.push_back("null");
    for (const std::string& object : objects) {
        SCOPED_TRACE(object);
        fs::remove(COMMSETTING_FILE);
        fs::create_symlink(object, COMMSETTING_FILE);
        NIniFile ini(COMMSETTING_FILE);
        ini.Section = COMMSETTING_SECTION;
        EXPECT_EQ(ini.Read("CommType", "none"), "none");
        EXPECT_THROW(ini.Write("CommType", "TCP"), SettingsError);
        EXPECT_FALSE(fs::is_regular_file(object));
    }
    ::close(sock);
}

struct SaveCase {
    const char* label;
    const char* file;
    // Saves the settings of generation n (all keys change with n).
    std::function<void(int)> save;
    // Whether the file holds one generation's keys only.
    std::function<bool()> consistent;
};

std::vector<SaveCase> saveCases() {
    auto comm = [](const char* key) {
        NIniFile ini(COMMSETTING_FILE);
        ini.Section = COMMSETTING_SECTION;
        return ini.Read(key, "");
    };
    auto log = [](const char* key) {
        NIniFile ini(LOGSETTING_FILE);
        ini.Section = LOGSETTING_SECTION;
        return ini.Read(key, "");
    };
    return {
        {"commsetting.ini", COMMSETTING_FILE,
         [](int n) {
             const std::string g = std::to_string(n % 2);
             CommSetting s;
             s.setCommType(n % 2 ? "TCP" : "SSL");
             s.setTimeOut("6000" + g);
             s.setSerialPort("COM" + g);
             s.setDestIP("host" + g);
             s.setDestPort("900" + g);
             s.setBaudRate("960" + g);
             s.setCAFile("ca" + g + ".pem");
             s.saveFile();
         },
         [comm] {
             const std::string g = comm("CommType") == "TCP" ? "1" : "0";
             return comm("TIMEOUT") == "6000" + g && comm("SERIALPORT") == "COM" + g &&
                    comm("IP") == "host" + g && comm("PORT") == "900" + g &&
                    comm("BAUDRATE") == "960" + g && comm("CAFILE") == "ca" + g + ".pem";
         }},
        {"LogSetting.ini", LOGSETTING_FILE,
         [](int n) {
             LogManagement s;
             s.LogSwitchMode = n % 2 == 1;
             s.LogLevel = n % 2;
             s.LogDays = 10 + n % 2;
             s.LogFileName = "name" + std::to_string(n % 2);
             s.LogFilePath = "path" + std::to_string(n % 2);
             s.saveFile();
         },
         [log] {
             const std::string g = log("LOGSWITCH");
             return (g == "0" || g == "1") && log("LOGLEVEL") == g && log("LOGDAYS") == "1" + g &&
                    log("LOGFILENAME") == "name" + g && log("LOGFILEPATH") == "path" + g;
         }},
    };
}

// kill -9 at a chosen point of a save loop: the file always holds one save's keys, never a
// mix, and no temporary file survives the next save.
TEST_F(SettingsFilesTest, KilledSaveLeavesOneWholeGeneration) {
    std::mt19937 random(20240305);
    for (const SaveCase& c : saveCases()) {
        SCOPED_TRACE(c.label);
        c.save(0);
        for (int round = 0; round < 12; ++round) {
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::alarm(kChildSeconds);
                ::close(ready[0]);
                for (int n = 1;; ++n) {
                    const char byte = 1;
                    if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
                    c.save(n);
                }
            }
            ::close(ready[1]);
            // Kill after a random number of saves has begun: somewhere inside one of them.
            const int saves = 1 + static_cast<int>(random() % 12);
            for (int seen = 0; seen < saves;) {
                char byte;
                const ssize_t n = ::read(ready[0], &byte, 1);
                if (n <= 0) break;
                seen += static_cast<int>(n);
            }
            // The crash point: a random moment within the save that has just begun.
            spinFor(std::chrono::microseconds(random() % 1500));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ::close(ready[0]);
            ASSERT_TRUE(c.consistent()) << readFile(c.file);
        }
        c.save(1);
        EXPECT_TRUE(c.consistent());
        EXPECT_EQ(hiddenNames("."), std::vector<std::string>{});
    }
}

// A temporary file that a killed process left under a name is removed by the next save;
// those of a process that still runs, and other files, are not.
TEST_F(SettingsFilesTest, NextSaveRemovesLeftoversOfDeadProcesses) {
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string mine = ".commsetting.ini.velquin-" + std::to_string(dead) + "-0.tmp";
    const std::string older = ".velquin-" + std::to_string(dead) + "-3.tmp";
    const std::string alive = ".commsetting.ini.velquin-" + std::to_string(::getppid()) + "-0.tmp";
    for (const std::string& name : {mine, older, alive, std::string(".other.tmp")})
        writeFile(name, "x");
    NIniFile ini(COMMSETTING_FILE);
    ini.Section = COMMSETTING_SECTION;
    ini.Write("CommType", "TCP");
    std::vector<std::string> left = hiddenNames(".");
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {alive, ".other.tmp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// The writability probe of a folder leaves no name behind, even when killed.
TEST_F(SettingsFilesTest, KilledFolderProbeLeavesNothing) {
    fs::create_directory("logs");
    for (int round = 0; round < 10; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(kChildSeconds);
            ::close(ready[0]);
            for (;;) {
                const char byte = 1;
                if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
                if (LogManagement::verifyPath("logs") != 0) ::_exit(3);
            }
        }
        ::close(ready[1]);
        for (int seen = 0; seen < 1 + round * 7;) {
            char byte;
            if (::read(ready[0], &byte, 1) <= 0) break;
            ++seen;
        }
        spinFor(std::chrono::microseconds(round * 5));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(ready[0]);
    }
    EXPECT_TRUE(fs::is_empty("logs"));
}

struct FileId {
    ino_t inode;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    nlink_t links;
    bool operator==(const FileId&) const = default;
};

FileId idOf(const char* path) {
    struct stat st {};
    EXPECT_EQ(::stat(path, &st), 0) << path;
    return {st.st_ino, st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), st.st_nlink};
}

CommSetting tcpTo(const std::string& port) {
    CommSetting s;
    s.setCommType("TCP");
    s.setDestPort(port);
    return s;
}

std::string commValue(const char* file, const char* key) {
    NIniFile ini(file);
    ini.Section = COMMSETTING_SECTION;
    return ini.Read(key, "");
}

// A writable settings file in a folder the process may not write to is rewritten in place.
TEST_F(SettingsFilesTest, ReadOnlyFolderIsWrittenInPlace) {
    fs::create_directory("app");
    writeFile("app/commsetting.ini", "[COMMUNICATE]\r\nCommType=UART\r\nPORT=1\r\n;keep\r\n");
    const bool root = ::geteuid() == 0;
    if (root) {
        // The check is about permissions, which root passes; the save runs as nobody.
        ASSERT_EQ(::chmod(dir().c_str(), 0711), 0);
        ASSERT_EQ(::chown("app/commsetting.ini", kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod("app/commsetting.ini", 0640), 0);
    ASSERT_EQ(::chmod("app", 0555), 0);
    const FileId before = idOf("app/commsetting.ini");

    EXPECT_EQ(inChild(
                  [] {
                      if (::chdir("app") != 0) return 2;
                      CommSetting s = tcpTo("10009");
                      s.saveFile();
                      return 0;
                  },
                  root),
              0);
    ::chmod("app", 0755);
    EXPECT_EQ(readFile("app/commsetting.ini"),
              "[COMMUNICATE]\r\nCommType=TCP\r\nPORT=10009\r\n;keep\r\n");
    EXPECT_EQ(commValue("app/commsetting.ini", "CommType"), "TCP");
    EXPECT_EQ(commValue("app/commsetting.ini", "PORT"), "10009");
    EXPECT_EQ(idOf("app/commsetting.ini"), before);  // same file, owner and mode
    EXPECT_EQ(hiddenNames("app"), std::vector<std::string>{});
}

// Shorter new text: written in place the file ends exactly with it (no tail of the old).
TEST_F(SettingsFilesTest, InPlaceRewriteCutsALongerOldText) {
    writeFile("settings.ini", "[S]\r\nA=" + std::string(300, 'x') + "\r\nB=2\r\n");
    ASSERT_EQ(ini::rewriteInPlace("settings.ini", "[S]\r\nA=1\r\nB=2\r\n").stage,
              ini::ReplaceResult::Done);
    EXPECT_EQ(readFile("settings.ini"), "[S]\r\nA=1\r\nB=2\r\n");
    ASSERT_EQ(
        ini::rewriteInPlace("settings.ini", "[S]\r\nA=" + std::string(500, 'y') + "\r\n").stage,
        ini::ReplaceResult::Done);
    EXPECT_EQ(readFile("settings.ini"), "[S]\r\nA=" + std::string(500, 'y') + "\r\n");
}

// Hard links stay one file: every name sees the new settings.
TEST_F(SettingsFilesTest, HardLinkedFileStaysOneFile) {
    writeFile("shared.ini", "[COMMUNICATE]\r\nCommType=UART\r\n");
    fs::create_hard_link("shared.ini", "commsetting.ini");
    const FileId before = idOf("commsetting.ini");
    tcpTo("10009").saveFile();
    EXPECT_EQ(commValue("shared.ini", "CommType"), "TCP");
    EXPECT_EQ(commValue("shared.ini", "PORT"), "10009");
    EXPECT_EQ(idOf("commsetting.ini"), before);
    EXPECT_EQ(idOf("shared.ini"), before);
}

// A file of another owner keeps that owner (root replaces it with a file given the owner).
TEST_F(SettingsFilesTest, OwnerIsKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file for another user";
    writeFile("commsetting.ini", "[COMMUNICATE]\r\nCommType=UART\r\n");
    ASSERT_EQ(::chown("commsetting.ini", kNobody, kNobody), 0);
    ASSERT_EQ(::chmod("commsetting.ini", 0604), 0);
    const FileId before = idOf("commsetting.ini");
    tcpTo("10009").saveFile();
    const FileId after = idOf("commsetting.ini");
    EXPECT_EQ(after.uid, kNobody);
    EXPECT_EQ(after.gid, kNobody);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(commValue(COMMSETTING_FILE, "CommType"), "TCP");
}

// A settings file bind-mounted over the name (as containers mount configuration) cannot be
// renamed over (EBUSY); it is rewritten in place, so the mounted file gets the settings.
TEST_F(SettingsFilesTest, BindMountedFileIsWrittenInPlace) {
    writeFile("real.ini", "[COMMUNICATE]\r\nCommType=UART\r\n");
    writeFile("commsetting.ini", "");
    const int rc = inChild([] {
        if (::unshare(CLONE_NEWNS) != 0) return 77;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        if (::mount("real.ini", "commsetting.ini", nullptr, MS_BIND, nullptr) != 0) return 77;
        CommSetting s = tcpTo("10009");
        s.saveFile();
        return 0;
    });
    if (rc == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(commValue("real.ini", "CommType"), "TCP");
    EXPECT_EQ(commValue("real.ini", "PORT"), "10009");
    EXPECT_EQ(readFile("commsetting.ini"), "");
}

// A read-only file in a read-only folder is still refused, with the file's own errno.
TEST_F(SettingsFilesTest, FileThatMayNotBeWrittenIsRefused) {
    fs::create_directory("app");
    writeFile("app/commsetting.ini", "[COMMUNICATE]\r\nCommType=UART\r\n");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chmod(dir().c_str(), 0711), 0);
    }
    ASSERT_EQ(::chmod("app/commsetting.ini", 0444), 0);
    ASSERT_EQ(::chmod("app", 0555), 0);
    EXPECT_EQ(inChild(
                  [] {
                      if (::chdir("app") != 0) return 2;
                      try {
                          tcpTo("1").saveFile();
                      } catch (const SettingsError& e) {
                          return std::string(e.what()) == "opne  file ,errno=commsetting.ini" +
                                                              std::to_string(EACCES)
                                     ? 0
                                     : 3;
                      }
                      return 4;
                  },
                  root),
              0);
    ::chmod("app", 0755);
    EXPECT_EQ(commValue("app/commsetting.ini", "CommType"), "UART");
}

}  // namespace
}  // namespace velquin
