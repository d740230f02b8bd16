// The links' frame reader on arbitrary byte streams delivered in arbitrary pieces, with
// silences between them.
//
// Input: five header bytes, then the stream.
//   byte 0: piece size, 1 + (byte % 64);
//   byte 1: silence mask: after piece i, a silence (gap) when bit (i % 8) is set;
//   byte 2: 0xA5 asks for a long stream: its first byte is sent once and the rest over and
//           over, in pieces 1024 times as large, until just past the reader's size bound,
//           so a frame can outgrow it ("STX" then "A" is one endless frame); otherwise the
//           stream is sent once;
//   bytes 3, 4: salt: no meaning of their own, they only change the input's hash (below).
// A long stream feeds over a MiB and costs as much as a thousand short ones. Byte 2 alone
// would be found at once by libFuzzer's comparison tracing and kept by most mutations,
// so most runs would be long. A long stream therefore also needs the input's hash to be
// 0 modulo kLongOneIn, which no comparison reveals and a mutation rarely keeps: long runs
// stay rare (the seeds set their salt so that they are long).

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/common.h"
#include "fuzz/FuzzSupport.h"
#include "transport/ByteStream.h"
#include "transport/FrameReader.h"

using velquin::common;
using velquin::FrameReader;

namespace {

constexpr size_t kLongStream = FrameReader::kMaxFrameBytes + 4096;
constexpr uint32_t kLongOneIn = 256;
constexpr size_t kHeader = 5;

// 32-bit FNV-1a of the whole input.
uint32_t hashOf(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

// The reader is driven through feed/gap/finish here; its stream is never touched.
class NoStream : public velquin::ByteStream {
  public:
    bool waitReadable(int64_t) override { return false; }
    size_t bytesWaiting() override { return 0; }
    Result read(char*, size_t) override { return {Status::Closed, 0, {}}; }
    Result writeAll(std::string_view, int64_t) override { return {Status::Closed, 0, {}}; }
    bool connected() const override { return false; }
    void close() override {}
};

void checkEvent(const FrameReader::Event& e) {
    using Kind = FrameReader::Kind;
    VELQUIN_FUZZ_CHECK(e.raw.size() <= 2 * FrameReader::kMaxFrameBytes + 1,
                       "an event holds at most a frame and one frame's worth of strays");
    switch (e.kind) {
        case Kind::Frame: {
            const std::string& f = e.bytes;
            VELQUIN_FUZZ_CHECK(f.size() >= 3 && f.size() <= FrameReader::kMaxFrameBytes,
                               "a frame is STX, text, ETX, LRC within the size bound");
            VELQUIN_FUZZ_CHECK(f.front() == common::STX && f[f.size() - 2] == common::ETX,
                               "a frame starts with STX and has ETX before its LRC");
            std::string_view text(f.data() + 1, f.size() - 3);
            VELQUIN_FUZZ_CHECK(text.find(common::STX) == std::string_view::npos &&
                                   text.find(common::ETX) == std::string_view::npos,
                               "a frame's text holds no STX or ETX");
            VELQUIN_FUZZ_CHECK(e.raw.size() >= f.size() &&
                                   e.raw.compare(e.raw.size() - f.size(), f.size(), f) == 0,
                               "a frame is the end of what its event consumed");
            break;
        }
        case Kind::Control:
            VELQUIN_FUZZ_CHECK(
                e.bytes.size() == 1 && (e.bytes[0] == common::EOT || e.bytes[0] == common::ACK ||
                                        e.bytes[0] == common::NAK),
                "a control event is one EOT, ACK or NAK");
            VELQUIN_FUZZ_CHECK(!e.raw.empty() && e.raw.back() == e.bytes[0],
                               "a control byte ends what its event consumed");
            break;
        case Kind::Damaged:
        case Kind::Closed:
            VELQUIN_FUZZ_CHECK(e.bytes.empty(), "damaged and closed events carry no bytes");
            break;
        default:
            VELQUIN_FUZZ_CHECK(false, "feeding yields frames, control bytes and damage only");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    const bool longStream = data[2] == 0xA5 && hashOf(data, size) % kLongOneIn == 0;
    const size_t piece = (1 + data[0] % 64) * (longStream ? 1024 : 1);
    const uint8_t silences = data[1];
    const std::string_view stream = velquin::fuzz::asText(data + kHeader, size - kHeader);
    if (stream.empty()) return 0;
    const size_t total = longStream ? kLongStream : stream.size();

    NoStream none;
    FrameReader reader(none);
    std::string consumed;  // every event's raw bytes, in order
    size_t fed = 0;
    auto drain = [&] {
        for (FrameReader::Event e = reader.take(); e.kind != FrameReader::Kind::None;
             e = reader.take()) {
            checkEvent(e);
            if (consumed.size() < FrameReader::kMaxFrameBytes) consumed += e.raw;
        }
    };

    // What is sent: the stream itself, or for a long stream its head once and its tail
    // repeated up to `total` bytes.
    const std::string_view tail = stream.size() > 1 ? stream.substr(1) : stream;
    auto sentAt = [&](size_t at, size_t max) {
        if (!longStream || at == 0) return stream.substr(at, max);
        const size_t from = (at - 1) % tail.size();
        return tail.substr(from, std::min(max, total - at));
    };
    std::string piecesBuf;
    size_t pieceNo = 0;
    while (fed < total) {
        piecesBuf.clear();
        while (piecesBuf.size() < piece && fed + piecesBuf.size() < total)
            piecesBuf.append(sentAt(fed + piecesBuf.size(), piece - piecesBuf.size()));
        reader.feed(piecesBuf);
        fed += piecesBuf.size();
        if (silences & (1u << (pieceNo++ % 8))) reader.gap();
        drain();
    }
    reader.finish(FrameReader::Kind::Closed, {});
    drain();
    VELQUIN_FUZZ_CHECK(!reader.pending(), "nothing is held after the stream ended");

    if (fed < FrameReader::kMaxFrameBytes) {
        // Below the size bound nothing is dropped: the events account for every byte.
        VELQUIN_FUZZ_CHECK(consumed == stream, "events consume exactly the bytes fed");
    }
    return 0;
}
