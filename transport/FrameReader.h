#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "transport/ByteStream.h"

namespace velquin {

// Assembles what the terminal sends into units the links judge one by one: whole frames
// (STX, text, ETX, LRC byte) and the single control bytes EOT, ACK and NAK between
// frames. A frame is handed on as soon as its LRC byte is in, so a reply and an EOT that
// arrive in one piece are a frame followed by an EOT.
//
// States: waiting for STX -> reading to ETX -> taking the LRC byte -> waiting for STX.
// Damaged input is reported, never guessed at:
//  - bytes stop coming for kGapMs in the middle of a frame (or after bytes that were not
//    a frame at all, such as a frame whose STX was lost);
//  - a frame grows past kMaxFrameBytes; the rest of it is skipped up to the next STX, so
//    a hostile or broken peer cannot make the reply text grow without bound.
// An STX inside a frame starts the frame again: the torn beginning is dropped, the new
// frame is read. The LRC itself is not checked here; the link does that.
//
// The reader owns no connection: it reads from the stream it is given, which must outlive
// it. One thread at a time.
class FrameReader {
  public:
    static constexpr size_t kMaxFrameBytes = size_t{1} << 20;  // STX to LRC, 1 MiB
    static constexpr int64_t kGapMs = 200;  // silence that ends a frame in progress
    // Most a read takes at once: a large reply comes in a few reads, not in dozens.
    static constexpr size_t kReadChunk = 65536;
    // The calling thread's buffer of kReadChunk bytes for one read (this reader's and the
    // HTTP response reader's): what a read brings in is consumed before the next one, and
    // 64 KiB is too much for the stack of an application's thread.
    static char* readBuffer();

    enum class Kind {
        None,     // nothing complete within the wait
        Frame,    // bytes: the whole frame, STX to LRC
        Control,  // bytes: one EOT, ACK or NAK received outside a frame
        Damaged,  // a torn, silent or over-size frame; the peer should send it again
        Empty,    // readable, but a read gave nothing (between frames only; what it means,
                  // e.g. a TLS record without data, is the link's call)
        Closed,   // the peer ended the stream
        Failed,   // a read failed; error holds why
    };
    struct Event {
        Kind kind = Kind::None;
        std::string bytes;  // Frame / Control
        std::string raw;    // every byte this event consumed, skipped ones included
        std::string error;  // Failed
    };

    explicit FrameReader(ByteStream& stream);
    // A reader without a stream, for bytes read elsewhere: feed(), gap(), finish() and
    // take() only.
    FrameReader();

    // The next unit, waiting at most waitMs protocol ms for it (0: only what is already
    // there). A frame in progress is not judged at the end of the wait but after kGapMs of
    // silence, so callers may poll in short slices without tearing frames.
    Event next(int64_t waitMs);

    // True while bytes of a frame (or stray bytes) are held and not yet judged, or events
    // are queued.
    bool pending() const;

    // The state machine without a stream: queues the events that bytes complete.
    void feed(std::string_view bytes);
    // kGapMs of silence: what is held becomes a Damaged event.
    void gap();
    // The stream ended (kind Closed or Failed): what is held goes with that event.
    void finish(Kind kind, std::string error);
    // Oldest queued event, or kind None.
    Event take();

  private:
    enum class State { WaitStx, InFrame, TakeLrc, Skip };

    void push(Kind kind, std::string bytes);
    void startFrame();

    ByteStream* m_stream = nullptr;
    State m_state = State::WaitStx;
    std::string m_held;    // stray bytes, then the frame being read
    size_t m_frameAt = 0;  // where the frame starts in m_held
    int64_t m_lastByteMs = 0;
    std::deque<Event> m_events;
};

}  // namespace velquin
