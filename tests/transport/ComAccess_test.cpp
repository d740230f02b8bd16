// The serial port device over a real pseudo-terminal pair: the test holds the master side
// and the device opens the slave, as the library does with a serial port.
#include "transport/ComAccess.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/Pty.h"
#include "support/TempDir.h"

namespace velquin {
namespace {

// Bound of every wait for bytes to cross the pair; reached only when something is broken.
constexpr int kBoundMs = 10000;

using test::Pty;

// The slave's settings as a separate descriptor sees them.
termios settingsOf(const std::string& path) {
    termios tio{};
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(::tcgetattr(fd, &tio), 0);
    ::close(fd);
    return tio;
}

speed_t lineSpeed(const std::string& path) {
    termios tio = settingsOf(path);
    return cfgetospeed(&tio);
}

// Waits (bounded) until the device reports count bytes waiting.
bool waitForBytes(ComAccess& port, int32_t count) {
    // kBoundMs / 100 is 100, so a hundred full waits add up to the bound of 10000 ms.
    for (int round = 0; round < 100; ++round) {
        if (port.byteAvailable() >= count) return true;
        port.waitReadable(kBoundMs / 100);
    }
    // One last look, for bytes that came during the final wait.
    return port.byteAvailable() >= count;
}

// Takes the wording from the system, so the expected messages follow the C library's own text for
// the error number.
std::string systemText(int err) {
    return std::system_category().message(err);
}

TEST(ComAccessNames, PortNamesMapToDevices) {
    struct Row {
        const char* name;
        const char* device;  // nullptr: refused
    } rows[] = {
        {"com1", "/dev/ttyS0"},
        {"com3", "/dev/ttyS2"},
        {"COM9", "/dev/ttyS8"},
        {"\\\\.\\com10", "/dev/ttyS9"},
        {"\\\\.\\COM12", "/dev/ttyS11"},
        {"com03", "/dev/ttyS2"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/pts/3", "/dev/pts/3"},
        {"com0", nullptr},
        {"com", nullptr},
        {"com-1", nullptr},
        {"com3:", nullptr},
        {"com 3", nullptr},
        {"com99999999999", nullptr},
        {"ttyS0", nullptr},
        {"dev/ttyS0", nullptr},
        {"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<std::string> device = ComAccess::devicePath(row.name);
        if (row.device == nullptr) {
            // The message is evaluated only when the check fails, and then device has a value to
            // print.
            EXPECT_FALSE(device.has_value()) << *device;
        } else {
            // The fallback text turns a wrongly refused name into a readable mismatch instead of a
            // read from an empty optional.
            EXPECT_EQ(device.value_or("(refused)"), row.device);
        }
    }
    // The length 12 counts the 10 characters of /dev/pts/3, the NUL and the x; without it the
    // string would end at the NUL and be a valid name.
    EXPECT_FALSE(ComAccess::devicePath(std::string("/dev/pts/3\0x", 12)).has_value())
        << "a name with a NUL inside must not be cut short silently";
}

// Each rate with a termios constant in the table must give that constant. 0 is refused although B0
// exists, because termios uses B0 to hang up the line; the other refused rates must not be rounded
// to a neighbour.
TEST(ComAccessNames, StandardSpeedsMapToTermiosSpeeds) {
    struct Row {
        uint32_t baud;
        bool supported;
        speed_t speed;
    } rows[] = {
        {1200, true, B1200},   {2400, true, B2400},     {4800, true, B4800},
        {9600, true, B9600},   {19200, true, B19200},   {38400, true, B38400},
        {57600, true, B57600}, {115200, true, B115200}, {230400, true, B230400},
        {0, false, B0},        {9601, false, B0},       {12345, false, B0},
        {14400, false, B0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.baud);
        std::optional<uint32_t> speed = platform::lineSpeedOf(row.baud);
        // Has to stop the test on a mismatch, since the line below dereferences speed.
        ASSERT_EQ(speed.has_value(), row.supported);
        if (row.supported) {
            EXPECT_EQ(*speed, row.speed);
        }
    }
}

class ComAccessTest : public test::InTempDir {};

// Spoils the slave's settings through one descriptor, opens the device, then reads the settings
// back through another. This works because termios settings belong to the terminal and not to a
// descriptor, and the pair stays alive while the test holds its master.
TEST_F(ComAccessTest, OpenSetsARaw8N1LineWithoutHandshakeAtTheAskedSpeed) {
    const uint32_t bauds[] = {1200, 9600, 19200, 115200, 230400};
    for (uint32_t baud : bauds) {
        SCOPED_TRACE(baud);
        Pty pty;
        // What "the driver had": handshakes on, cooked mode, and two settings the device
        // has no business touching.
        termios before = settingsOf(pty.slave());
        {
            int fd = ::open(pty.slave().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            termios tio = before;
            tio.c_cflag |= CRTSCTS | CSTOPB | HUPCL;
            tio.c_iflag |= IXON | IXOFF | ICRNL;
            tio.c_lflag |= ECHO | ICANON | ISIG;
            tio.c_oflag |= OPOST;
            // Not the usual kill character (Ctrl-U, 0x15), so finding it again after Open shows
            // that the value was kept and not reset to a default.
            tio.c_cc[VKILL] = 0x0b;
            ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
            ::close(fd);
        }

        ComAccess port;
        ASSERT_EQ(port.Open(pty.slave(), baud, 0, 0, 8), 1) << port.GetErrorMessage();
        termios tio = settingsOf(pty.slave());
        EXPECT_EQ(cfgetispeed(&tio), *platform::lineSpeedOf(baud));
        EXPECT_EQ(cfgetospeed(&tio), *platform::lineSpeedOf(baud));
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & PARENB, 0u) << "no parity";
        EXPECT_EQ(tio.c_cflag & CSTOPB, 0u) << "one stop bit";
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u) << "no CTS/RTS";
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u) << "no XON/XOFF either way";
        EXPECT_NE(tio.c_cflag & CREAD, 0u);
        EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u) << "input untranslated";
        EXPECT_EQ(tio.c_oflag & OPOST, 0u) << "output unprocessed";
        EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << "no echo or editing";
        EXPECT_NE(tio.c_cflag & HUPCL, 0u) << "left as the driver had it";
        EXPECT_EQ(tio.c_cc[VKILL], 0x0b) << "left as the driver had it";
    }
}

// Two devices in one process are enough to show the conflict, because a flock belongs to the open
// file description: the second open of the slave gets its own and is refused the lock.
TEST_F(ComAccessTest, APortInUseCannotBeOpenedUntilItIsClosed) {
    Pty pty;
    ComAccess first;
    ASSERT_EQ(first.Open(pty.slave(), 9600, 0, 0, 8), 1) << first.GetErrorMessage();
    ComAccess second;
    EXPECT_EQ(second.Open(pty.slave(), 9600, 0, 0, 8), 0);
    EXPECT_FALSE(second.isOpen());
    // rfind with position 0 tests for a prefix, which leaves the error number and its text open.
    EXPECT_EQ(second.GetErrorMessage().rfind("Open(): flock() failed", 0), 0u)
        << second.GetErrorMessage();
    first.Close();
    // The same object that was refused before succeeds now, so a failed Open must leave it usable.
    EXPECT_EQ(second.Open(pty.slave(), 9600, 0, 0, 8), 1) << second.GetErrorMessage();
}

// A pseudo-terminal's exclusive mark (TIOCEXCL) belongs to the pair, which lives on with
// its master: set by a holder that is then killed, it would refuse every later open
// without privileges, and a payment pending on that line could never be recovered. On a
// pseudo-terminal the port is held by flock alone, which the kernel drops with the process.
TEST_F(ComAccessTest, AKilledHolderLeavesAPseudoTerminalFreeForTheNextProcess) {
    constexpr uid_t kNobody = 65534;
    Pty pty;
    // As a user without privileges: root opens a device whatever its mark.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // The slave belongs to the user who made the pair; without the new owner the child could
        // not open it after dropping its privileges.
        ASSERT_EQ(::chown(pty.slave().c_str(), kNobody, kNobody), 0);
    }
    // Forks a child that opens the port, looks for the mark and then exits or kills itself. The
    // result is its exit status, or 128 plus the signal number as shells report it: SIGKILL is 9,
    // so 137. Status 100 means the privileges could not be dropped.
    auto inChild = [&](bool die) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(10);
            // Groups go first and the user id last: once the user id is given up, the process may
            // no longer change its groups.
            if (asRoot &&
                (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                 ::setresuid(kNobody, kNobody, kNobody) != 0)) {
                ::_exit(100);
            }
            ComAccess port;
            if (port.Open(pty.slave(), 9600, 0, 0, 8) != 1) ::_exit(1);
            // A second open of the same slave while port holds it. With the mark set, this open
            // would itself fail for a user without privileges, so a negative descriptor counts as
            // a mark too.
            const int probe =
                ::open(pty.slave().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            // Starts at -1, so the check passes only when ioctl really wrote 0.
            int exclusive = -1;
            if (probe < 0 || ::ioctl(probe, TIOCGEXCL, &exclusive) != 0 || exclusive != 0) {
                ::_exit(2);
            }
            if (die) ::raise(SIGKILL);  // as kill -9: no Close
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    };
    // The first child dies with the port open, the second then opens the same pair, whose master
    // this process has held throughout.
    EXPECT_EQ(inChild(true), 128 + SIGKILL);
    EXPECT_EQ(inChild(false), 0) << "1: the port could not be opened; 2: it carries a mark";
}

TEST_F(ComAccessTest, TheDestructorReleasesThePort) {
    Pty pty;
    {
        // No Close here: leaving the scope has to release the lock, or the open below would be
        // refused.
        ComAccess scoped;
        ASSERT_EQ(scoped.Open(pty.slave(), 9600, 0, 0, 8), 1);
    }
    ComAccess again;
    EXPECT_EQ(again.Open(pty.slave(), 9600, 0, 0, 8), 1) << again.GetErrorMessage();
    // Opening an open device starts over instead of leaking the first descriptor.
    EXPECT_EQ(again.Open(pty.slave(), 19200, 0, 0, 8), 1) << again.GetErrorMessage();
    // The new speed shows that the second Open took effect and did not just report success on the
    // old descriptor.
    EXPECT_EQ(lineSpeed(pty.slave()), B19200);
}

// Each row stops Open at a different step or value, and the whole message is compared: the call,
// the cause, the error number in parentheses, the system's text and a line feed.
TEST_F(ComAccessTest, FailedOpensSayWhyAndLeaveNoPort) {
    Pty pty;
    const speed_t speedBefore = lineSpeed(pty.slave());
    test::writeFile("plain.txt", "not a terminal");
    // An absolute path, because a bare file name would be refused as a port name before the
    // terminal check is reached.
    const std::string plain = (dir() / "plain.txt").string();
    struct Row {
        const char* label;
        std::string name;
        uint32_t baud;
        std::string message;  // the whole error text
    } rows[] = {
        {"no such device", "/dev/velquin-no-such-port", 9600,
         "Open(): open() failed: (2) " + systemText(ENOENT) + "\n"},
        {"not a terminal", plain, 9600,
         "Open(): isatty() failed, not a terminal device: (25) " + systemText(ENOTTY) + "\n"},
        {"no port name", "printer", 9600,
         "Open(): no serial device has this port name: (19) " + systemText(ENODEV) + "\n"},
        {"unsupported speed", pty.slave(), 12345,
         "Open(): unsupported baud rate 12345: (22) " + systemText(EINVAL) + "\n"},
        {"no speed", pty.slave(), 0,
         "Open(): unsupported baud rate 0: (22) " + systemText(EINVAL) + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ComAccess port;
        EXPECT_EQ(port.Open(row.name, row.baud, 0, 0, 8), 0);
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(port.GetErrorMessage(), row.message);
        EXPECT_EQ(port.byteAvailable(), 0);
    }
    // A refused speed leaves the line as it was.
    EXPECT_EQ(lineSpeed(pty.slave()), speedBefore);
}

// A length of 0 succeeds with 0 and leaves no error text, even without a port. One byte fails with
// kFailed, and the text overload reports -1 instead. UartReset and Close must simply return on a
// device that was never opened.
TEST_F(ComAccessTest, AClosedDeviceRefusesIOAndZeroLengthsTouchNothing) {
    ComAccess port;
    char byte = 'x';
    EXPECT_EQ(port.WriteData(&byte, 0u), 0u);
    EXPECT_EQ(port.ReadData(&byte, 0u), 0u);
    EXPECT_EQ(port.GetErrorMessage(), "") << "length 0 does not even look at the port";
    EXPECT_EQ(port.WriteData(&byte, 1u), ComAccess::kFailed);
    EXPECT_EQ(port.ReadData(&byte, 1u), ComAccess::kFailed);
    EXPECT_EQ(port.WriteData(std::string("abc"), 0), -1);
    EXPECT_EQ(port.byteAvailable(), 0);
    EXPECT_FALSE(port.waitReadable(0));
    port.UartReset();
    port.Close();
    EXPECT_FALSE(port.isOpen());
}

// The returned count is of bytes on the line, not of the UTF-8 given: the accented letter and the
// euro sign are 5 bytes in the text and 2 once converted. The lengths lie around the 4096-byte
// block, where a split could lose or repeat bytes.
TEST_F(ComAccessTest, TextsGoOutWholeInWindows1252) {
    struct Row {
        const char* label;
        std::string text;   // UTF-8
        std::string bytes;  // on the line
    };
    std::string big(10000, 'a');
    // 4096 is not a multiple of 26, so the blocks start at different letters ('a', then 'o'), and
    // swapped or repeated blocks would change the text.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    const std::vector<Row> rows = {
        {"one byte", "x", "x"},
        {"one block", std::string(4096, 'b'), std::string(4096, 'b')},
        {"one byte over a block", std::string(4097, 'c'), std::string(4097, 'c')},
        {"5000 bytes: 4096 + 904", std::string(5000, 'd'), std::string(5000, 'd')},
        {"three blocks in order", big, big},
        {"accented and euro", "\xc3\xa9\xe2\x82\xac", "\xe9\x80"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Pty pty;
        ComAccess port;
        ASSERT_EQ(port.Open(pty.slave(), 115200, 0, 0, 8), 1) << port.GetErrorMessage();
        // A reader keeps the line flowing: a pseudo-terminal holds only a few KiB.
        std::string got;
        std::thread reader([&] { got = pty.receive(row.bytes.size(), kBoundMs); });
        EXPECT_EQ(port.WriteData(row.text, 0), static_cast<int32_t>(row.bytes.size()));
        // got belongs to the reader thread until this join; comparing it earlier would be a data
        // race.
        reader.join();
        EXPECT_EQ(got, row.bytes);
    }
}

TEST_F(ComAccessTest, ReadsTakeWhatIsWaitingAndResetDiscardsIt) {
    Pty pty;
    ComAccess port;
    ASSERT_EQ(port.Open(pty.slave(), 9600, 0, 0, 8), 1) << port.GetErrorMessage();
    // Raw: CR, LF, DEL, ^C and the XOFF byte pass untouched.
    const std::string sent = std::string("he\r\nl\x7f\x03\x13lo", 10);
    pty.send(sent);
    // Waits for all ten bytes, so that the exact counts below do not depend on how fast the pair
    // delivers them.
    ASSERT_TRUE(waitForBytes(port, static_cast<int32_t>(sent.size())));
    EXPECT_EQ(port.byteAvailable(), static_cast<int32_t>(sent.size()));

    char buf[64] = {};
    ASSERT_EQ(port.ReadData(buf, 3u), 3u);
    EXPECT_EQ(std::string(buf, 3), sent.substr(0, 3));
    EXPECT_EQ(port.byteAvailable(), static_cast<int32_t>(sent.size() - 3));
    // Asks for 64 bytes and gets the 7 that are left: a read returns what is waiting and does not
    // hold out for a full buffer.
    ASSERT_EQ(port.ReadData(buf, sizeof buf), sent.size() - 3);
    EXPECT_EQ(std::string(buf, sent.size() - 3), sent.substr(3));
    EXPECT_EQ(port.byteAvailable(), 0);
    EXPECT_EQ(port.ReadData(buf, sizeof buf), 0u) << "nothing came within the read interval";

    pty.send("stale");
    // The bytes must have arrived before the reset, or it would discard nothing and "stale" would
    // turn up in front of "fresh".
    ASSERT_TRUE(waitForBytes(port, 5));
    port.UartReset();
    EXPECT_EQ(port.byteAvailable(), 0);
    pty.send("fresh");
    ASSERT_TRUE(waitForBytes(port, 5));
    ASSERT_EQ(port.ReadData(buf, sizeof buf), 5u);
    EXPECT_EQ(std::string(buf, 5), "fresh");
}

// Closing the master is how a pseudo-terminal loses its line. The wait must then report true, so
// that a reader goes on to ReadData and learns of the failure instead of sitting out its time.
TEST_F(ComAccessTest, AHungUpLineFailsReadsAndWrites) {
    Pty pty;
    ComAccess port;
    ASSERT_EQ(port.Open(pty.slave(), 9600, 0, 0, 8), 1) << port.GetErrorMessage();
    pty.closeMaster();
    EXPECT_TRUE(port.waitReadable(kBoundMs)) << "a hang-up wakes a waiting reader";
    char buf[8];
    EXPECT_EQ(port.ReadData(buf, sizeof buf), ComAccess::kFailed);
    EXPECT_EQ(port.GetErrorMessage(),
              "ReadData(): read() failed, the line hung up: (5) " + systemText(EIO) + "\n");
    EXPECT_EQ(port.WriteData(buf, 1u), ComAccess::kFailed);
    // Only the text up to the error number is fixed here, while the read failure above is compared
    // whole.
    EXPECT_EQ(port.GetErrorMessage().rfind("WriteData(): write() failed: (5) ", 0), 0u)
        << port.GetErrorMessage();
}

}  // namespace
}  // namespace velquin
