#pragma once

// The books of the reconciliation test's register: what a point-of-sale application writes
// down when it takes money, one line per record, each appended with one write(2) and made
// durable (fsync) before the register goes on, so a kill -9 keeps every booking made. The
// register reads them back to know where it stands; the test reads them to compare with the
// terminal's own records. Fields are separated by tabs:
//
//   booked  ECRREFNUM  AMOUNT  REFNUM  AUTHCODE   a payment taken (once per ECRRefNum)
//   closed  CART  WHY                             a cart left without payment: "declined",
//                                                 "unknown" (the cashier must check it)
//
// Header-only: the register program and the test program share it.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velquin::reconcile {

struct Booking {
    std::string ecrRefNum, amount, refNum, authCode;
};

struct Books {
    std::vector<Booking> bookings;      // in the order they were made
    std::map<int, std::string> closed;  // cart -> why

    bool booked(const std::string& ecrRefNum) const {
        for (const Booking& b : bookings) {
            if (b.ecrRefNum == ecrRefNum) return true;
        }
        return false;
    }
    bool bookedAmount(const std::string& amount) const {
        for (const Booking& b : bookings) {
            if (b.amount == amount) return true;
        }
        return false;
    }

    // The books in `path`; none when it does not exist. A line that is not a whole record
    // (none should be: each is one write) is left out.
    static Books read(const std::string& path) {
        Books books;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::stringstream fields(line);
            std::string field;
            while (std::getline(fields, field, '\t')) f.push_back(field);
            if (f.size() == 5 && f[0] == "booked") {
                books.bookings.push_back({f[1], f[2], f[3], f[4]});
            } else if (f.size() == 3 && f[0] == "closed") {
                books.closed[std::stoi(f[1])] = f[2];
            }
        }
        return books;
    }
};

// Appends `line` and a newline to `path` in one write and syncs it; false with `error` set.
inline bool appendDurably(const std::string& path, const std::string& line, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = line + "\n";
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                    ::fsync(fd) == 0;
    if (!ok) error = path + ": " + std::strerror(errno);
    ::close(fd);
    return ok;
}

}  // namespace velquin::reconcile
