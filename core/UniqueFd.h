#pragma once

#include <utility>

#include "platform/Files.h"

namespace velquin {

// Owns a file descriptor: closes it on every way out unless ownership is handed on.
class UniqueFd {
  public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0) platform::closeFile(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    // Hands the descriptor on; this no longer closes it.
    int release() { return std::exchange(m_fd, -1); }
    // Closes now and reports the errno of a failed close (0 on success).
    int close() { return platform::closeFile(std::exchange(m_fd, -1)); }

  private:
    int m_fd;
};

}  // namespace velquin
