// The serial device on Windows: a COM port through CreateFileW, DCB, COMMTIMEOUTS,
// ClearCommError and PurgeComm, held for exclusive use by its share mode and a named mutex.
//
// Reads never wait inside the driver: the time-outs make ReadFile return at once with what
// is there, and a wait for bytes watches the driver's input count (ClearCommError's
// cbInQue) in short sleeps up to its deadline. The driver's own "return on the first byte"
// time-outs are not used: wine's COM ports wait their whole interval with them, and a wait
// of ours could not end early at a deadline in between.
#include "platform/WindowsApi.h"

#include <algorithm>

#include "core/Clock.h"
#include "platform/Com.h"

namespace velquin::platform {

namespace {

// The sleep between two looks at the driver's input count: far below any window of the
// serial link, and a few looks per character at 9600 baud.
constexpr DWORD kLookMs = 1;

HANDLE native(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

ComFailure failure(std::string what, DWORD err) {
    return ComFailure{std::move(what),
                      std::error_code(static_cast<int>(err), std::system_category())};
}

ComFailure lastFailure(std::string what) {
    return failure(std::move(what), GetLastError());
}

ComIo failed(std::string what) {
    return ComIo{0, lastFailure(std::move(what))};
}

ComIo done(size_t count) {
    return ComIo{count, std::nullopt};
}

// The driver's received bytes, or nothing with the failure set.
std::optional<DWORD> inputCount(HANDLE h, ComFailure& failed) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(h, &errors, &status)) {
        failed = lastFailure("ClearCommError() failed");
        return std::nullopt;
    }
    return status.cbInQue;
}

DWORD realMsOf(int64_t waitMs) {
    const int real = Clock::toRealMs(std::max<int64_t>(0, waitMs));
    return static_cast<DWORD>(std::max(real, 0));
}

// The device name as the wide call takes it; port names are ASCII ("\\.\COM12").
std::wstring wide(const std::string& name) {
    return std::wstring(name.begin(), name.end());
}

// Takes the port's named mutex into guard, or says why not.
std::optional<ComFailure> holdPort(const std::string& device, intptr_t& guard) {
    std::wstring name = L"Global\\velquin-serial-";
    for (char c : device) {
        if (c == '\\') continue;  // not allowed in the name; "\\.\COM5" is "COM5"
        if (c == '.') continue;
        name += static_cast<wchar_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) return lastFailure("CreateMutexW() failed");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return failure("CreateMutexW() failed, the port is in use", ERROR_SHARING_VIOLATION);
    }
    guard = reinterpret_cast<intptr_t>(mutex);
    return std::nullopt;
}

}  // namespace

std::string comPortDevice(uint32_t n) {
    // The \\.\ form opens every port, COM10 and up included.
    return "\\\\.\\COM" + std::to_string(n);
}

bool isDevicePath(std::string_view) {
    return false;
}

std::optional<uint32_t> lineSpeedOf(uint32_t baudRate) {
    // DCB takes the rate itself; the driver refuses one it cannot set (SetCommState).
    if (baudRate == 0) return std::nullopt;
    return baudRate;
}

ComPort::~ComPort() {
    close();
}

void ComPort::close() {
    if (m_guard != 0) CloseHandle(native(m_guard));
    m_guard = 0;
    if (m_handle == kClosed) return;
    CloseHandle(native(m_handle));
    m_handle = kClosed;
}

std::optional<ComFailure> ComPort::open(const std::string& device, const LineSettings& line) {
    close();
    if (!lineSpeedOf(line.baudRate)) {
        return failure("unsupported baud rate " + std::to_string(line.baudRate),
                       ERROR_INVALID_PARAMETER);
    }
    // Share mode 0: the port is ours alone until it is closed; the handle is not inherited.
    HANDLE h = CreateFileW(wide(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION) {
            return failure("CreateFileW() failed, the port is in use", err);
        }
        return failure("CreateFileW() failed", err);
    }
    m_handle = reinterpret_cast<intptr_t>(h);
    // Windows keeps a second open of a port out by itself; some virtual port drivers and
    // wine do not. A mutex named after the port holds off every other user of this code, as
    // flock does on POSIX; the system drops it with the process, however that ends.
    std::optional<ComFailure> held = holdPort(device, m_guard);
    if (held) {
        close();
        return held;
    }
    auto fail = [this](std::string what) {
        ComFailure f = lastFailure(std::move(what));
        close();
        return f;
    };
    if (GetFileType(h) != FILE_TYPE_CHAR) {
        close();
        return failure("GetFileType() failed, not a serial device", ERROR_INVALID_HANDLE);
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb)) return fail("GetCommState() failed, not a serial device");
    dcb.BaudRate = line.baudRate;
    dcb.ByteSize = line.byteSize;
    dcb.Parity = line.parity;      // NOPARITY 0, ODDPARITY 1, EVENPARITY 2
    dcb.StopBits = line.stopBits;  // ONESTOPBIT 0, TWOSTOPBITS 2
    dcb.fBinary = TRUE;
    dcb.fParity = line.parity != 0 ? TRUE : FALSE;
    // No handshake of either kind; DTR and RTS are raised, as a POSIX open does.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    // Raw bytes: nothing replaced, nothing dropped, no stop after a line error.
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(h, &dcb)) return fail("SetCommState() failed");
    // A read returns at once with what is waiting; writes get their limit per call.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    if (!SetCommTimeouts(h, &timeouts)) return fail("SetCommTimeouts() failed");
    return std::nullopt;
}

ComIo ComPort::write(const char* data, size_t len, int64_t waitMs) {
    HANDLE h = native(m_handle);
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    // The whole write ends within waitMs; MAXDWORD would mean "no limit".
    timeouts.WriteTotalTimeoutConstant =
        std::min<DWORD>(std::max<DWORD>(realMsOf(waitMs), 1), MAXDWORD - 1);
    if (!SetCommTimeouts(h, &timeouts)) return failed("SetCommTimeouts() failed");
    size_t written = 0;
    while (written < len) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(len - written, MAXDWORD));
        DWORD n = 0;
        if (!WriteFile(h, data + written, piece, &n, nullptr)) {
            const DWORD err = GetLastError();
            // The time-out ran out: what went out counts, as on POSIX.
            if (err == ERROR_SEM_TIMEOUT || err == ERROR_TIMEOUT) return done(written + n);
            return ComIo{0, failure("WriteFile() failed", err)};
        }
        written += n;
        if (n < piece) break;  // the time-out ended the write
    }
    return done(written);
}

ComIo ComPort::read(char* data, size_t len, int64_t waitMs) {
    HANDLE h = native(m_handle);
    const int64_t until = Clock::nowMs() + waitMs;
    for (;;) {
        ComFailure whyNot;
        std::optional<DWORD> waiting = inputCount(h, whyNot);
        if (!waiting) return ComIo{0, whyNot};
        if (*waiting > 0) {
            const DWORD want = static_cast<DWORD>(std::min<size_t>(len, *waiting));
            DWORD got = 0;
            if (!ReadFile(h, data, want, &got, nullptr)) return failed("ReadFile() failed");
            if (got > 0) return done(got);
        }
        if (Clock::nowMs() >= until) return done(0);
        Sleep(kLookMs);
    }
}

std::optional<size_t> ComPort::bytesWaiting(ComFailure& failed) {
    std::optional<DWORD> waiting = inputCount(native(m_handle), failed);
    if (!waiting) return std::nullopt;
    return static_cast<size_t>(*waiting);
}

bool ComPort::waitReadable(int64_t waitMs) {
    if (m_handle == kClosed) return false;
    HANDLE h = native(m_handle);
    const int64_t until = waitMs < 0 ? -1 : Clock::nowMs() + waitMs;
    for (;;) {
        ComFailure ignored;
        std::optional<DWORD> waiting = inputCount(h, ignored);
        // A port that cannot be asked has failed: the read says how.
        if (!waiting || *waiting > 0) return true;
        if (until >= 0 && Clock::nowMs() >= until) return false;
        Sleep(kLookMs);
    }
}

void ComPort::purge() {
    if (m_handle == kClosed) return;
    PurgeComm(native(m_handle), PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
}

}  // namespace velquin::platform
