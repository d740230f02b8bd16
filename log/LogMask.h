#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velquin {

// Masks card data in logged frames. A logged frame is a message "Send Message =" or
// "Receive Message =" followed by the frame in bracket notation (FS "[1c]", US "[1f]",
// ETX "[03]"); any other message passes unchanged. Account numbers keep their last four
// characters, expiry dates, CVVs, PIN blocks, EMV data and the data part of tracks become
// "*". Failing closed, every other item of a received reply but those on the allow-list
// (core/SafeFields.h) has each run of 13 to 19 digits that passes the Luhn check masked as
// an account number (maskCardNumbers).
//
// A reply may span several frames, and a frame boundary may fall inside any field. Fields
// are found by their place in the joined reply: the masker carries over where the last
// frame ended (which field and item, and whether a track's separator was seen), so the rest
// of a cut field is masked as that field in the next frame. The part of a cut field before
// the boundary is masked whole where the rule keeps the last four characters, as they are
// not known yet. A frame answered with a NAK ("Send Message =[15]") is taken back out of
// that state, as it comes again. Frames of a reply in progress are recognised also without
// their STX (the serial link has read it before the packet), and a frame behind stray bytes
// in the same record is masked as the frame it is. mask() is a function of (the masker,
// message) alone, so a fuzz target can drive it. Not thread-safe: one masker per writer,
// used by the writer's thread.
class LogMasker {
  public:
    // The masked message; advances the multi-frame state. Never fails: a piece that does
    // not exist is simply not masked.
    std::string mask(std::string_view message);
    // The same on text in place; a message that is no logged frame is left as it is
    // without a copy.
    void maskInPlace(std::string& text);

    std::string g_command;     // command of a multi-frame reply in progress, "" when none
    int32_t g_seq = 0;         // number of the current frame within the reply
    int32_t g_fs_count = 0;    // reply field separators seen in the earlier frames
    int32_t g_track1Flag = 0;  // track 1, 2, 3 of the current reply already handled
    int32_t g_track2Flag = 0;
    int32_t g_track3Flag = 0;

    // A place in a frame's fields: where the last received frame of the reply in progress
    // ended, or where masking of a frame starts.
    struct Cursor {
        int64_t piece = 0;      // field, counted as in a reply of one frame
        int64_t item = 0;       // item of that field (split at US)
        bool trackSep = false;  // that field is a track whose separator has been seen
        // Of an item of a reply cut at the frame's end, what its rest needs: the digits it
        // ended with (a card number cut in two is masked as one) and the key of an
        // additional item ("ORIGPAN=...") as far as it came; both bounded.
        std::string digitRun = {};
        std::string key = {};
        bool keyEnded = false;  // the key's "=" has been seen
    };

  private:
    struct State {
        std::string command;
        int32_t seq = 0, fsCount = 0, track1 = 0, track2 = 0, track3 = 0;
        Cursor cursor;
    };

    // mask() of one received text that holds no stray bytes before its frame.
    std::string maskFrame(std::string_view message);
    std::string recognise(std::string_view message, bool& continued, bool& moreFrames);
    size_t frameBehindStrayBytes(std::string_view rest) const;
    bool isContinuation(std::string_view rest) const;
    bool withoutPacketFlag(std::string_view message) const;
    void maskReply(std::string& msg, const std::string& command, bool continued, bool moreFrames);
    State state() const;
    void restore(const State& s);

    Cursor m_cursor;
    // The state before the last received frame, until the library answers it: a NAK means
    // the frame comes again and is no part of the reply, so its traces are undone.
    State m_beforeLastFrame;
    bool m_canUndo = false;
};

}  // namespace velquin
