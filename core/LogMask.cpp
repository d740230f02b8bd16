#include "core/LogMask.h"

#include <array>
#include <limits>
#include <vector>

#include "core/Log.h"

namespace velquin {
namespace {

// The bracket notation of the separators as logged frames show them.
constexpr std::string_view kFs = "[1c]";
constexpr std::string_view kUs = "[1f]";
constexpr std::string_view kEtx = "[03]";
constexpr std::string_view kStx = "[02]";
constexpr std::string_view kSendPrefix = "Send Message";
constexpr std::string_view kReceivePrefix = "Receive Message";
constexpr std::string_view kReceiveHead = "Receive Message =";  // 17 characters
constexpr std::string_view kSendHead = "Send Message =";

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters of a UTF-8 text (frames in bracket notation are plain ASCII, but a masked
// character must never be half of a multi-byte sequence).
size_t charCount(std::string_view text) {
    size_t n = 0;
    for (char c : text) n += isContinuationByte(c) ? 0 : 1;
    return n;
}

// Byte offset where the last `keep` characters of text begin.
size_t tailStart(std::string_view text, size_t keep) {
    size_t pos = text.size();
    while (keep > 0 && pos > 0) {
        --pos;
        if (!isContinuationByte(text[pos])) --keep;
    }
    return pos;
}

std::string fullMasked(std::string_view text) {
    return std::string(charCount(text), '*');
}

std::string lastFourMasked(std::string_view text) {
    size_t n = charCount(text);
    if (n <= 4) return std::string(text);
    return std::string(n - 4, '*') + std::string(text.substr(tailStart(text, 4)));
}

// Replaces every occurrence of found in msg by masked.
void replaceAll(std::string& msg, const std::string& found, const std::string& masked) {
    if (found.empty() || found == masked) return;
    for (size_t pos = msg.find(found); pos != std::string::npos;
         pos = msg.find(found, pos + masked.size())) {
        msg.replace(pos, found.size(), masked);
    }
}

void maskLastFour(std::string& msg, const std::string& text) {
    if (charCount(text) > 4) replaceAll(msg, text, lastFourMasked(text));
}

void maskFull(std::string& msg, const std::string& text) {
    if (!text.empty()) replaceAll(msg, text, fullMasked(text));
}

// Track data: the part before the first separator is the account number, the separator
// and everything after it are the cardholder data.
void maskTrack(std::string& msg, const std::string& text, char separator) {
    size_t sep = text.find(separator);
    if (sep == std::string::npos) {
        maskFull(msg, text);
        return;
    }
    std::string_view view(text);
    replaceAll(msg, text, lastFourMasked(view.substr(0, sep)) + fullMasked(view.substr(sep)));
}

std::string beforeEtx(std::string text) {
    size_t etx = text.find(kEtx);
    if (etx != std::string::npos) text.erase(etx);
    return text;
}

std::string piece(const std::string& msg, int64_t index, int32_t emptyValue) {
    if (index < 0 || index > std::numeric_limits<int32_t>::max()) return "";
    return Log::elementAt(msg, kFs, static_cast<int32_t>(index), emptyValue);
}

// Field p of a frame for the table-driven rules: the last field counts too, without the
// ETX and check byte that end it.
std::string field(const std::string& msg, int p) {
    return beforeEtx(piece(msg, p, 1));
}

std::string item(const std::string& msg, int p, int j) {
    return Log::elementAt(field(msg, p), kUs, j, 1);
}

int64_t countOf(std::string_view msg, std::string_view tag) {
    int64_t n = 0;
    for (size_t pos = msg.find(tag); pos != std::string_view::npos;
         pos = msg.find(tag, pos + tag.size())) {
        ++n;
    }
    return n;
}

int32_t saturated(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool isOneOf(std::string_view command, std::initializer_list<std::string_view> set) {
    for (std::string_view c : set) {
        if (command == c) return true;
    }
    return false;
}

// "T00" to "T12": the payment commands that may carry an additional group.
bool isPaymentCommand(std::string_view c) {
    return c.size() == 3 && c[0] == 'T' && c[1] >= '0' && c[1] <= '9' && c[2] >= '0' &&
           c[2] <= '9' && c >= "T00" && c <= "T12";
}

// Values after key in the whole message, each up to the next US, FS or ETX.
std::vector<std::string> valuesAfter(const std::string& msg, std::string_view key) {
    std::vector<std::string> values;
    for (size_t pos = msg.find(key); pos != std::string::npos; pos = msg.find(key, pos + 1)) {
        size_t start = pos + key.size();
        size_t end = msg.size();
        for (std::string_view stop : {kUs, kFs, kEtx}) {
            size_t at = msg.find(stop, start);
            if (at < end) end = at;
        }
        values.push_back(msg.substr(start, end - start));
    }
    return values;
}

void maskAdditionalGroup(std::string& msg) {
    std::vector<std::string> pans = valuesAfter(msg, "ORIGPAN=");
    std::vector<std::string> expiries = valuesAfter(msg, "ORIGEXPIRYDATE=");
    for (const std::string& pan : pans) maskLastFour(msg, pan);
    for (const std::string& expiry : expiries) maskFull(msg, expiry);
}

}  // namespace

LogMasker::State LogMasker::state() const {
    return {g_command, g_seq, g_fs_count, g_track1Flag, g_track2Flag, g_track3Flag};
}

void LogMasker::restore(const State& s) {
    g_command = s.command;
    g_seq = s.seq;
    g_fs_count = s.fsCount;
    g_track1Flag = s.track1;
    g_track2Flag = s.track2;
    g_track3Flag = s.track3;
}

// Where the frame begins in the text R of a received message that does not start with it:
// behind stray bytes (noise before the STX, a frame torn by a new STX) the last STX that
// something follows. npos when R starts a frame, continues a reply or holds none.
size_t LogMasker::frameBehindStrayBytes(std::string_view rest) const {
    if (rest.starts_with(kStx) || isContinuation(rest)) return std::string_view::npos;
    size_t at = rest.rfind(kStx);
    while (at != std::string_view::npos && at > 0 && at + kStx.size() >= rest.size())
        at = rest.rfind(kStx, at - 1);
    if (at == 0 || at == std::string_view::npos || at + kStx.size() >= rest.size())
        return std::string_view::npos;
    return at;
}

// A further frame of the reply in progress as the serial link logs it, its STX already
// read: the packet flag, then FS.
bool LogMasker::isContinuation(std::string_view rest) const {
    return !g_command.empty() && rest.size() > 1 + kFs.size() &&
           (rest[0] == '0' || rest[0] == '1') && rest.substr(1).starts_with(kFs);
}

std::string LogMasker::mask(std::string_view message) {
    if (message == std::string(kSendHead) + "[15]") {
        if (m_canUndo) restore(m_beforeLastFrame);
        m_canUndo = false;
        return std::string(message);
    }
    if (message == std::string(kSendHead) + "[06]") m_canUndo = false;

    if (message.starts_with(kReceiveHead)) {
        const std::string_view rest = message.substr(kReceiveHead.size());
        const size_t at = frameBehindStrayBytes(rest);
        if (at != std::string_view::npos) {
            // What lies before the frame is masked on a copy, so a torn frame there leaves
            // no trace in the state of the reply.
            LogMasker scratch = *this;
            std::string out(kReceiveHead);
            std::string before = std::string(kReceiveHead) + std::string(rest.substr(0, at));
            out += scratch.maskFrame(before).substr(kReceiveHead.size());
            std::string frame = std::string(kReceiveHead) + std::string(rest.substr(at));
            out += maskFrame(frame).substr(kReceiveHead.size());
            return out;
        }
    }
    return maskFrame(message);
}

std::string LogMasker::maskFrame(std::string_view message) {
    std::string msg(message);
    std::string command = recognise(msg);
    if (command.empty()) return msg;

    // Each rule reads its piece from the message as the earlier rules left it, so a text
    // already masked inside a larger one is masked again as a whole.
    if (isOneOf(command, {"T00", "T02", "T04", "T06", "T08"})) {
        maskLastFour(msg, item(msg, 4, 0));  // account number
        maskFull(msg, item(msg, 4, 1));      // expiry date
        maskFull(msg, item(msg, 4, 2));      // CVV
    } else if (command == "T12") {
        for (int j : {1, 2, 3}) maskLastFour(msg, item(msg, 4, j));  // routing, account, check
    } else if (isOneOf(command, {"T01", "T03", "T05", "T07", "T09"})) {
        maskLastFour(msg, item(msg, 8, 0));  // account number
        maskLastFour(msg, item(msg, 8, 5));  // new account number
        maskFull(msg, item(msg, 8, 2));      // expiry date
    } else if (command == "T13") {
        maskLastFour(msg, item(msg, 8, 2));  // check account number
    } else if (command == "A28") {
        maskLastFour(msg, field(msg, 2));  // account number
    } else if (command == "A29" || command == "A37") {
        maskFull(msg, field(msg, 5));  // PIN block, typed text
    } else if (command == "A41") {
        maskFull(msg, field(msg, 7));  // PIN block
    } else if (command == "A31" || command == "A51") {
        maskAccountInput(msg);
    }
    if (isPaymentCommand(command)) maskAdditionalGroup(msg);
    return msg;
}

// The command of a logged frame, "" when the message is no frame; a received frame also
// moves the multi-frame state on.
std::string LogMasker::recognise(std::string_view message) {
    if (message.starts_with(kSendPrefix)) {
        size_t fs = message.find(kFs);
        if (fs == std::string_view::npos) return "";
        size_t len = fs < 3 ? fs : 3;
        return std::string(message.substr(fs - len, len));
    }
    if (!message.starts_with(kReceivePrefix)) return "";

    std::string_view rest = message.size() > kReceiveHead.size()
                                ? message.substr(kReceiveHead.size())
                                : std::string_view();
    std::string_view head = rest.substr(0, rest.find(kFs));
    const bool continued = isContinuation(rest);
    if (!continued && (!head.starts_with(kStx) || head.size() < 5)) return "";
    bool moreFrames = (continued ? head[0] : head[4]) == '1';
    m_beforeLastFrame = state();
    m_canUndo = true;

    if (g_command.empty()) {
        g_seq = 0;
        g_fs_count = 0;
        g_track1Flag = g_track2Flag = g_track3Flag = 0;
        std::string command = Log::elementAt(message, kFs, 1, 1);
        if (moreFrames) g_command = command;
        return command;
    }
    std::string command = g_command;
    g_seq = saturated(int64_t{g_seq} + 1);
    if (!moreFrames) g_command.clear();
    return command;
}

// Tracks 1 to 3, account number and expiry date of "A31"/"A51" replies. A field that a
// reply in one frame has at piece p sits at piece p - g_fs_count of a later frame.
void LogMasker::maskAccountInput(std::string& msg) {
    const int64_t n = countOf(msg, kFs);
    const int64_t k = g_fs_count;
    const bool whole = g_seq == 0;

    struct Track {
        int p;
        char separator;
        int32_t* flag;
    };
    const std::array<Track, 3> tracks = {{
        {6, '^', &g_track1Flag},
        {7, '=', &g_track2Flag},
        {8, '=', &g_track3Flag},
    }};
    for (const Track& t : tracks) {
        if (*t.flag != 0) continue;
        if (whole && n > t.p) {
            std::string text = piece(msg, t.p, 0);
            if (charCount(text) > 4) maskTrack(msg, text, t.separator);
            *t.flag = 1;
        } else if (k + n >= t.p && k != t.p) {
            std::string text = beforeEtx(piece(msg, t.p - k, 1));
            if (!text.empty()) {
                maskTrack(msg, text, t.separator);
                *t.flag = 1;
            }
        }
    }

    auto accountField = [&](int p) -> std::string {
        if (whole && n > p) return piece(msg, p, 1);
        if (k + n < p) return "";
        std::string text = beforeEtx(piece(msg, p - k, 1));
        if (std::string_view(text).starts_with(kReceiveHead)) text.erase(0, kReceiveHead.size());
        return text;
    };
    maskLastFour(msg, accountField(9));  // account number
    maskFull(msg, accountField(10));     // expiry date

    // The first FS of a frame ends its head; the others separate reply fields.
    g_fs_count = saturated(k + n - 1);
}

}  // namespace velquin
