/*
 * These tests check how a byte stream is cut into frames (STX, text, ETX, LRC), single control
 * bytes and error events. A FakeStream plays a script of bytes, silences, closes and failures, and
 * next() turns it into events; the size bound is tested through feed() and take() without any
 * stream traffic. Pauses in the scripts pass in real time and decide results: a frame continues
 * over a pause below the 200 ms gap and is Damaged by a longer one. Besides its kind, an event
 * carries the bytes of the frame or control byte and, in raw, all that was consumed to get there.
 */
#include "transport/FrameReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "support/FakeStream.h"
#include "support/Frames.h"

namespace velquin {
namespace {

using Kind = FrameReader::Kind;

using test::FakeStream;
using test::frameOf;

// The literal is cut after each \x1c that a hex digit follows, because \x takes in as many hex
// digits as it finds: "\x1c" and "B01" written together would be read as one escape. With 20 bytes
// of text the whole frame is 23 bytes long.
const std::string kReply = frameOf(
    "0\x1c"
    "B01\x1c"
    "1.40\x1c"
    "000000\x1cOK");
// Same shape and length as kReply with another code, so a test can tell which of the two frames
// came out.
const std::string kOther = frameOf(
    "0\x1c"
    "T01\x1c"
    "1.40\x1c"
    "000000\x1cOK");

struct Expected {
    Kind kind;
    std::string bytes;  // Frame / Control bytes; ignored for other kinds
};

// Lets a failed comparison print "Damaged" where the bare enum would show only a number or bytes.
std::string kindName(Kind k) {
    switch (k) {
        case Kind::None:
            return "None";
        case Kind::Frame:
            return "Frame";
        case Kind::Control:
            return "Control";
        case Kind::Damaged:
            return "Damaged";
        case Kind::Empty:
            return "Empty";
        case Kind::Closed:
            return "Closed";
        case Kind::Failed:
            return "Failed";
    }
    return "?";
}

// Events until the stream has nothing more (None), ends, or a bound is reached.
std::vector<FrameReader::Event> drain(FrameReader& reader, int64_t waitMs = 1000) {
    std::vector<FrameReader::Event> events;
    // The limit of 20 events stops a reader that keeps producing events from hanging the test.
    for (int i = 0; i < 20; ++i) {
        FrameReader::Event e = reader.next(waitMs);
        if (e.kind == Kind::None) break;
        // Worked out before e is moved into the list, so e is not read after the move.
        bool end = e.kind == Kind::Closed || e.kind == Kind::Failed;
        events.push_back(std::move(e));
        if (end) break;
    }
    return events;
}

// Real time: the pauses below are far enough from the 200 ms gap (30 ms against 400 ms)
// that a busy machine cannot turn one into the other.
using FrameReaderTest = ::testing::Test;

struct Case {
    const char* label;
    std::vector<FakeStream::Piece> pieces;
    std::vector<Expected> expected;
};

TEST_F(FrameReaderTest, CutsTheStreamIntoFramesAndControlBytes) {
    using F = FakeStream;
    const std::string eot = "\x04", ack = "\x06", nak = "\x15";
    // Some rows differ only in where a byte falls. EOT is an event between frames but plain text
    // inside one, and the last byte of the shortest frame is its LRC although it has the value of
    // ETX. A second STX drops the unfinished frame without a Damaged event, and a close in
    // mid-frame gives Closed alone. Cuts at 6 bytes fall right after "B01".
    const std::vector<Case> cases = {
        {"whole frame in one read", {F::bytes(kReply)}, {{Kind::Frame, kReply}}},
        {"frame split across reads with pauses below the gap",
         {F::bytes(kReply.substr(0, 1)), F::silence(30), F::bytes(kReply.substr(1, 7)),
          F::silence(30), F::bytes(kReply.substr(8))},
         {{Kind::Frame, kReply}}},
        {"split right before the LRC byte",
         {F::bytes(kReply.substr(0, kReply.size() - 1)), F::silence(30),
          F::bytes(kReply.substr(kReply.size() - 1))},
         {{Kind::Frame, kReply}}},
        {"reply and EOT in one piece",
         {F::bytes(kReply + eot)},
         {{Kind::Frame, kReply}, {Kind::Control, eot}}},
        {"two frames in one piece",
         {F::bytes(kReply + kOther)},
         {{Kind::Frame, kReply}, {Kind::Frame, kOther}}},
        {"garbage before STX is skipped", {F::bytes("xy\xff" + kReply)}, {{Kind::Frame, kReply}}},
        {"single control bytes between frames",
         {F::bytes(ack), F::bytes(nak + kReply + eot)},
         {{Kind::Control, ack}, {Kind::Control, nak}, {Kind::Frame, kReply}, {Kind::Control, eot}}},
        {"EOT inside a frame is text",
         {F::bytes(frameOf("a\x04z"))},
         {{Kind::Frame, frameOf("a\x04z")}}},
        {"shortest frame: STX ETX LRC",
         {F::bytes("\x02\x03\x03")},
         {{Kind::Frame, "\x02\x03\x03"}}},
        {"frame torn by silence",
         {F::bytes(kReply.substr(0, 6)), F::silence(400)},
         {{Kind::Damaged, ""}}},
        {"silence after ETX, LRC missing",
         {F::bytes(kReply.substr(0, kReply.size() - 1)), F::silence(400)},
         {{Kind::Damaged, ""}}},
        {"torn frame then its resend",
         {F::bytes(kReply.substr(0, 6)), F::silence(400), F::bytes(kReply)},
         {{Kind::Damaged, ""}, {Kind::Frame, kReply}}},
        {"STX inside a frame starts it again",
         {F::bytes(kReply.substr(0, 6) + kOther)},
         {{Kind::Frame, kOther}}},
        {"stray bytes then silence", {F::bytes("junk"), F::silence(400)}, {{Kind::Damaged, ""}}},
        {"peer closes mid-frame",
         {F::bytes(kReply.substr(0, 5)), F::peerCloses()},
         {{Kind::Closed, ""}}},
        {"frame then close",
         {F::bytes(kReply), F::peerCloses()},
         {{Kind::Frame, kReply}, {Kind::Closed, ""}}},
        {"read fails", {F::readFails()}, {{Kind::Failed, ""}}},
        {"readable but nothing to read",
         {F::emptyRead(), F::bytes(kReply)},
         {{Kind::Empty, ""}, {Kind::Frame, kReply}}},
        {"empty read inside a frame waits for the rest",
         {F::bytes(kReply.substr(0, 4)), F::emptyRead(), F::bytes(kReply.substr(4))},
         {{Kind::Frame, kReply}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every script ends with the peer closing, so draining needs no time-out; that last
        // Closed is only compared where the row ends with one of its own.
        std::vector<FakeStream::Piece> pieces = c.pieces;
        // A row that already closes or fails never gets this far, because drain stops at the first
        // such event.
        pieces.push_back(FakeStream::peerCloses());
        FakeStream stream(pieces);
        FrameReader reader(stream);
        std::vector<FrameReader::Event> got = drain(reader);
        // Needed before got.back() below, which has no meaning on an empty list.
        ASSERT_FALSE(got.empty());
        Kind lastExpected = c.expected.back().kind;
        if (lastExpected != Kind::Closed && lastExpected != Kind::Failed) {
            EXPECT_EQ(kindName(got.back().kind), "Closed");
            // An empty raw here shows that no consumed bytes were still held when the stream
            // ended.
            EXPECT_EQ(got.back().raw, "");
            // Drops the added close, so that the rest lines up one to one with the row's expected
            // events.
            got.pop_back();
        }
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("event " + std::to_string(i));
            EXPECT_EQ(kindName(got[i].kind), kindName(c.expected[i].kind));
            if (c.expected[i].kind == Kind::Frame || c.expected[i].kind == Kind::Control) {
                EXPECT_EQ(got[i].bytes, c.expected[i].bytes);
            }
        }
    }
}

// The skipped bytes are missing from an event's bytes but must stay in raw. In the restart row the
// 6 torn bytes and the 23 of kOther come out as the 29 raw bytes of one event.
TEST_F(FrameReaderTest, RawHoldsEveryConsumedByteForTheLog) {
    const std::string torn = kReply.substr(0, 6);
    struct RawCase {
        const char* label;
        std::string input;
        std::string raw;
    } cases[] = {
        {"garbage before the frame", "xy" + kReply, "xy" + kReply},
        {"torn beginning before a restart", torn + kOther, torn + kOther},
        {"stray bytes before EOT", "?\x04", "?\x04"},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.label);
        FakeStream stream({FakeStream::bytes(c.input)});
        FrameReader reader(stream);
        FrameReader::Event e = reader.next(1000);
        EXPECT_EQ(e.raw, c.raw);
    }
}

TEST_F(FrameReaderTest, FailedReadCarriesTheErrorAndTheHeldBytes) {
    FakeStream stream({FakeStream::bytes(kReply.substr(0, 4)), FakeStream::readFails()});
    FrameReader reader(stream);
    FrameReader::Event e = reader.next(1000);
    EXPECT_EQ(kindName(e.kind), "Failed");
    EXPECT_EQ(e.error, "Connection reset by peer");
    // The four bytes read before the failure come back with the event instead of being lost.
    EXPECT_EQ(e.raw, kReply.substr(0, 4));
}

TEST_F(FrameReaderTest, WaitRunsOutWithoutTearingAFrameInProgress) {
    // The caller polls in short slices; the frame's pieces come 60 ms apart.
    FakeStream stream({FakeStream::bytes(kReply.substr(0, 3)), FakeStream::silence(60),
                       FakeStream::bytes(kReply.substr(3))});
    FrameReader reader(stream);
    // The loop below is entered only because a new Event has the kind None.
    FrameReader::Event e;
    int polls = 0;
    while (e.kind == Kind::None && polls++ < 1000) e = reader.next(10);
    EXPECT_EQ(kindName(e.kind), "Frame");
    EXPECT_EQ(e.bytes, kReply);
    // With the frame delivered, nothing may be left over as the start of another one.
    EXPECT_FALSE(reader.pending());
}

// The size bound, straight on the state machine: a megabyte through a fake stream would
// only be slower.
TEST_F(FrameReaderTest, RefusesFramesPastTheBoundAndSkipsToTheNextStx) {
    // Refusing a frame gives one Damaged event, after which everything up to the next STX is
    // dropped without further events. That covers the rest of the text, its ETX and LRC, and an
    // EOT in between, so max + 100 bytes followed by kReply give exactly Damaged and Frame.
    const size_t max = FrameReader::kMaxFrameBytes;
    auto frameOfSize = [](size_t total) {
        // STX + text + ETX + LRC = total bytes
        return frameOf(std::string(total - 3, 'a'));
    };
    struct BoundCase {
        const char* label;
        std::string input;
        std::vector<Kind> kinds;
    } cases[] = {
        {"exactly at the bound", frameOfSize(max), {Kind::Frame}},
        {"one byte past the bound", frameOfSize(max + 1), {Kind::Damaged}},
        {"past the bound, then a good frame",
         frameOfSize(max + 100) + kReply,
         {Kind::Damaged, Kind::Frame}},
        {"no ETX at all, then a good frame",
         "\x02" + std::string(max + 10, 'a') + kReply,
         {Kind::Damaged, Kind::Frame}},
        {"control bytes are skipped with the rest",
         frameOfSize(max + 1) + "\x04" + kReply,
         {Kind::Damaged, Kind::Frame}},
        {"stray bytes past the bound",
         std::string(max + 1, 'z') + kReply,
         {Kind::Damaged, Kind::Frame}},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The constructor wants a stream, but feed() and take() work on the reader's own buffer
        // and the empty script is not played.
        FakeStream unused({});
        FrameReader reader(unused);
        reader.feed(c.input);
        std::vector<Kind> got;
        for (FrameReader::Event e = reader.take(); e.kind != Kind::None; e = reader.take()) {
            // raw can hold skipped bytes as well as a frame, so its limit is twice that of a
            // frame; without one a noisy line could grow it endlessly.
            EXPECT_LE(e.raw.size(), 2 * max);
            if (e.kind == Kind::Frame) {
                EXPECT_LE(e.bytes.size(), max);
            }
            got.push_back(e.kind);
        }
        ASSERT_EQ(got.size(), c.kinds.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(kindName(got[i]), kindName(c.kinds[i]));
    }
}

TEST_F(FrameReaderTest, SilenceEndsSkippingSoControlBytesCountAgain) {
    // An over-size frame without an end: first the refusal, then, after silence, the EOT.
    std::string big = "\x02" + std::string(FrameReader::kMaxFrameBytes + 5, 'a');
    FakeStream stream({FakeStream::bytes(big), FakeStream::silence(400), FakeStream::bytes("\x04"),
                       FakeStream::peerCloses()});
    FrameReader reader(stream);
    // The wait is far longer than the 400 ms silence. A short one could return None during it, and
    // drain would stop there and miss the EOT.
    std::vector<FrameReader::Event> got = drain(reader, 60000);
    // The silence adds no second Damaged for the frame that was already refused; it only ends the
    // skipping.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(kindName(got[0].kind), "Damaged");
    EXPECT_EQ(kindName(got[1].kind), "Control");
    EXPECT_EQ(got[1].bytes, "\x04");
    EXPECT_EQ(kindName(got[2].kind), "Closed");
}

}  // namespace
}  // namespace velquin
