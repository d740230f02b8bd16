#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velquin {

// The byte stream beneath a network link: a connected plain socket or a TLS session over
// one. The links reach the connection only through this interface, so a test can put a
// fake in its place that delivers bytes in chosen pieces or fails on cue.
//
// Waits are in protocol milliseconds (core/Clock.h); a negative wait means no limit. A
// stream is used by one thread at a time and is not copyable; it owns its connection and
// releases it in close() or, at the latest, in its destructor.
class ByteStream {
  public:
    enum class Status {
        Ok,      // bytes were transferred
        Idle,    // nothing to read now, or no room to write before the wait ran out
        Closed,  // the peer ended the stream (or it was closed here)
        Failed,  // an I/O error; error holds the system's text
    };
    struct Result {
        Status status = Status::Ok;
        size_t count = 0;   // bytes read or written
        std::string error;  // Failed: why
    };

    ByteStream() = default;
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    virtual ~ByteStream() = default;

    // Waits at most waitMs (0: only looks) until a read will not block: bytes are waiting,
    // the peer has closed, or the connection failed. True when one of these holds.
    virtual bool waitReadable(int64_t waitMs) = 0;

    // Number of received bytes that can be read at once; 0 when none (or not known).
    virtual size_t bytesWaiting() = 0;

    // Reads up to max bytes that are waiting, without blocking: Ok with count >= 1, Idle when
    // nothing waits, Closed at the end of the stream, Failed on an error.
    virtual Result read(char* buf, size_t max) = 0;

    // Writes every byte of bytes, waiting at most waitMs in total for room: Ok when all went
    // out; Idle when the wait ran out first; Closed or Failed otherwise. count says how many
    // bytes went out in every case.
    virtual Result writeAll(std::string_view bytes, int64_t waitMs) = 0;

    // False once the stream has seen its end or an error, or has been closed: the socket no
    // longer counts as connected.
    virtual bool connected() const = 0;

    // Shuts the connection down in both directions and releases it. Idempotent.
    virtual void close() = 0;
};

}  // namespace velquin
