#pragma once

// The terminal's side of the framed text protocol: control bytes, frames, reply bodies.
// Deliberately independent of the library's own frame code, so a fault in the library's
// framing shows up as a mismatch instead of being mirrored by the simulator.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquin::sim {

inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kEot = 0x04;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;
inline constexpr char kFs = 0x1C;
inline constexpr char kUs = 0x1F;

inline constexpr std::string_view kVersion = "1.40";
inline constexpr std::string_view kAccepted = "000000";
inline constexpr std::string_view kCancelCommand = "A14";
inline constexpr std::string_view kStatusCommand = "A35";

// Largest frame (STX to LRC) the simulator assembles; longer input is dropped as junk.
inline constexpr std::size_t kMaxFrameBytes = 1024 * 1024;

// XOR of every byte of `bytes` (0 for none).
char lrc(std::string_view bytes);

// STX, body, ETX, LRC over body + ETX.
std::string frame(std::string_view body);

// STX, flag, FS, body, ETX, LRC: one frame of a reply ('0' last frame, '1' more follow).
std::string replyFrame(std::string_view body, char flag = '0');

// Copy of `frameBytes` with its last byte (the LRC) changed so the check fails.
std::string withWrongLrc(std::string frameBytes);

// True when `frameBytes` is STX ... ETX LRC and the LRC matches.
bool lrcMatches(std::string_view frameBytes);

// True for a complete frame whose body is the cancel command "A14" (alone or with fields).
bool isCancelFrame(std::string_view frameBytes);

// The text between STX and ETX of a complete frame ("" when it is not one).
std::string frameBody(std::string_view frameBytes);

// The reply command to `command`: the same letter with the number raised by one
// ("T00" -> "T01", "A30" -> "A31"); nullopt when `command` is not a letter and two digits
// or when the number would leave two digits.
std::optional<std::string> raisedCommand(std::string_view command);

// command FS "1.40" FS code FS text, then FS and each of `fields`.
std::string replyBody(std::string_view command, std::string_view code, std::string_view text,
                      const std::vector<std::string>& fields = {});

// Body of a status report whose fifth field is `value`.
std::string statusBody(std::string_view value);

// `text` cut at every `separator`, empty parts kept (one empty part for "").
std::vector<std::string> split(std::string_view text, char separator);
std::string join(const std::vector<std::string>& parts, char separator);

// Printable ASCII as it is, every other byte as [xx] in lower-case hex: "[02]T00[1c]1.40".
std::string bracketed(std::string_view bytes);

}  // namespace velquin::sim
