#pragma once

// velquin-cli (or another program) as a child process for the end-to-end tests, started as
// from a shell. Child(args) runs VELQUIN_CLI_PATH, which the CLI test program defines.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace velquin::test {

// A program running as a child process, its stdout and stderr going to files in the
// working directory.
class Child {
  public:
#ifdef VELQUIN_CLI_PATH
    explicit Child(const std::vector<std::string>& args) : Child(VELQUIN_CLI_PATH, args) {}
#endif
    Child(const std::string& program, const std::vector<std::string>& args) {
        static int count = 0;
        const std::string tag = std::to_string(++count);
        m_out = "cli-out-" + tag + ".txt";
        m_err = "cli-err-" + tag + ".txt";

        std::vector<std::string> all = {program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&files, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // The child starts with nothing blocked and SIGINT at its default, as from a shell.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none;
        sigemptyset(&none);
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &interrupt);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        int rc = posix_spawn(&m_pid, argv[0], &files, &attr, argv.data(), environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&files);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << argv[0] << ": " << rc;
            m_pid = -1;
        }
    }
    ~Child() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    void interrupt() const {
        if (m_pid > 0) kill(m_pid, SIGINT);
    }
    // kill -9: the process ends at once, wherever it stands.
    void killHard() const {
        if (m_pid > 0) kill(m_pid, SIGKILL);
    }

    // The exit status once the child ended (128 + signal when a signal ended it), or
    // nothing when it is still running after the bound (it is killed then).
    std::optional<int> wait(std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        if (m_pid <= 0) return std::nullopt;
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
        if (pidfd < 0) {
            ADD_FAILURE() << "pidfd_open failed";
            return std::nullopt;
        }
        pollfd p{pidfd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(bound.count()));
        close(pidfd);
        if (ready != 1) return std::nullopt;  // the destructor kills it
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string out() const {
        return test::readFile(m_out);
    }
    std::string err() const {
        return test::readFile(m_err);
    }

  private:
    pid_t m_pid = -1;
    std::string m_out, m_err;
};

}  // namespace velquin::test
