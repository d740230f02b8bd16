/*
 * Times a series of writes through a paced pseudo-terminal, using a new line for each round. A
 * reader thread drains the slave side and stamps the time when it has all the bytes, while the
 * calling thread writes to the line.
 */
#include "e2e/PtyPacing.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "sim/PtyChannel.h"

namespace velquin::bench {
namespace {

// The slave side in raw mode, as the library's serial port sets it.
int openRawSlave(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    // Without raw mode the line discipline would hold input back until a newline, and the filler
    // written here has none.
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

}  // namespace

std::vector<double> ptyPacedUs(const std::vector<std::size_t>& writes, unsigned baud, int rounds) {
    std::size_t total = 0;
    for (std::size_t n : writes) total += n;
    std::vector<double> samples;
    for (int r = 0; r < rounds; ++r) {
        sim::PtyChannel line(baud);
        int slave = openRawSlave(line.slavePath());
        std::chrono::steady_clock::time_point lastByte;
        std::thread reader([&] {
            std::string buffer(total, '\0');
            std::size_t got = 0;
            while (got < total) {
                ssize_t n = ::read(slave, buffer.data() + got, total - got);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            lastByte = std::chrono::steady_clock::now();
        });
        // Taken after the reader is created, so starting the thread is not counted.
        const auto start = std::chrono::steady_clock::now();
        bool ok = true;
        for (std::size_t n : writes) ok = ok && line.write(std::string(n, 'x'));
        // The join also makes lastByte readable here without a lock, as the reader has finished
        // writing it.
        reader.join();
        ::close(slave);
        if (!ok) throw std::runtime_error("paced pseudo-terminal write failed");
        samples.push_back(std::chrono::duration<double, std::micro>(lastByte - start).count());
    }
    return samples;
}

}  // namespace velquin::bench
