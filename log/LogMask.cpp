#include "log/LogMask.h"

#include <array>
#include <limits>
#include <vector>

#include "core/CardMask.h"
#include "core/SafeFields.h"
#include "core/Text.h"
#include "log/Log.h"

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
constexpr std::string_view kSendNak = "Send Message =[15]";
constexpr std::string_view kSendAck = "Send Message =[06]";

// Replaces every occurrence of found in msg by masked.
void replaceAll(std::string& msg, const std::string& found, const std::string& masked) {
    if (found.empty() || found == masked) return;
    for (size_t pos = msg.find(found); pos != std::string::npos;
         pos = msg.find(found, pos + masked.size())) {
        msg.replace(pos, found.size(), masked);
    }
}

void maskLastFour(std::string& msg, const std::string& text) {
    if (text::charCount(text) > 4) replaceAll(msg, text, lastFourShown(text));
}

void maskFull(std::string& msg, const std::string& text) {
    if (!text.empty()) replaceAll(msg, text, noneShown(text));
}

std::string beforeEtx(std::string text) {
    size_t etx = text.find(kEtx);
    if (etx != std::string::npos) text.erase(etx);
    return text;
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

// Every run of 13 or more digits, as account numbers are, keeps its last four, from `from`
// on. For received text the field walker cannot place (noise, a frame without its packet
// flag from a terminal that does not speak the protocol): card data in it must not reach
// the file whole either.
void maskDigitRuns(std::string& msg, size_t from) {
    constexpr size_t kShortestAccount = 13;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = from; i < msg.size();) {
        if (!digit(msg[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < msg.size() && digit(msg[end])) ++end;
        if (end - i >= kShortestAccount) msg.replace(i, end - i - 4, end - i - 4, '*');
        i = end;
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The fail-closed rule on this frame's part of an item: each run of 13 to 19 digits that
// passes the Luhn check keeps its last four digits. A run the frame ends in (cut) goes on in
// the next frame: it is hidden whole, as its end is not known yet, and its digits are
// carried in at.digitRun, so that the rest is judged with them.
std::string maskCardRuns(LogMasker::Cursor& at, std::string_view part, bool cut) {
    constexpr size_t kShortest = 13, kLongest = 19;
    if (part.empty()) {
        // A frame that holds nothing of the item: a cut run goes on in the next one.
        if (!cut) at.digitRun.clear();
        return {};
    }
    std::string out(part);
    bool carriedOn = false;
    for (size_t i = 0; i < out.size();) {
        if (!isDigit(out[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < out.size() && isDigit(out[end])) ++end;
        const size_t n = end - i;
        std::string joined = i == 0 ? at.digitRun : std::string();
        joined.append(out, i, std::min(n, kLongest + 1));
        if (end == out.size() && cut) {
            out.replace(i, n, n, '*');
            joined.resize(std::min(joined.size(), kLongest + 1));
            at.digitRun = std::move(joined);
            carriedOn = true;
        } else if (joined.size() >= kShortest && joined.size() <= kLongest && passesLuhn(joined)) {
            const size_t shown = std::min<size_t>(4, n);
            out.replace(i, n - shown, n - shown, '*');
        }
        i = end;
    }
    if (!carriedOn) at.digitRun.clear();
    return out;
}

// The masked form of an item that no field rule names, in a reply of `command`: on the
// allow-list it stays; a keyed item "ORIGPAN=..." or "ORIGEXPIRYDATE=..." is the original
// card, wherever it stands (a reply whose layout has no additional group sends it beyond
// its fields); of the additional group an allowed key stays; everything else gets the
// fail-closed rule. The key of an item cut at the frame's end is carried in `at` like its
// digits.
std::string failClosed(const std::string& command, LogMasker::Cursor& at, const std::string& text,
                       bool cut) {
    constexpr size_t kLongestKey = 64;
    const ReplyItem kind = replyItemKind(command, at.piece - 1, at.item);
    if (kind == ReplyItem::Safe) return text;

    std::string head;  // the key's part in this frame and its "=", masked
    std::string_view value = text;
    if (!at.keyEnded) {
        const size_t eq = text.find('=');
        const std::string_view key = std::string_view(text).substr(0, eq);
        if (at.key.size() < kLongestKey) at.key += key.substr(0, kLongestKey - at.key.size());
        if (eq == std::string::npos) return maskCardRuns(at, text, cut);
        head = maskCardRuns(at, key, false) + "=";
        value = std::string_view(text).substr(eq + 1);
        at.keyEnded = true;
        at.digitRun.clear();
    }
    if (at.key == "ORIGPAN") return head + (cut ? noneShown(value) : lastFourShown(value));
    if (at.key == "ORIGEXPIRYDATE") return head + noneShown(value);
    if (kind == ReplyItem::Keyed && isSafeReplyKey(command, at.key))
        return head + std::string(value);
    return head + maskCardRuns(at, value, cut);
}

// How one reply field (or one item of a field) is masked.
enum class Mask { None, LastFour, Full, Track1, Track23 };

struct FieldRule {
    int piece;  // piece of a reply in one frame: field number + 1 (piece 0 is the head)
    int item;   // item of the field split at US; -1: the whole field, US included
    Mask mask;
};

// The account group of payment and report replies: account number, expiry date and new
// account number.
constexpr FieldRule accountGroup(int piece, int item) {
    return {piece, item, item == 2 ? Mask::Full : Mask::LastFour};
}

// Fields of the requests that carry card data, counted like the reply fields (piece 2 is
// the first field after the version). The issuer data of the EMV completion steps is masked
// whole: issuer scripts may carry an enciphered PIN (PIN change and unblock commands), and
// the TLV data set on the terminal may hold any tag of the card, the account number and
// the track 2 equivalent among them. The additional items ORIGPAN and ORIGEXPIRYDATE of
// the payment requests stand wherever the caller's items put them: maskAdditionalGroup.
const std::vector<FieldRule>& requestRules(std::string_view command) {
    static const std::vector<FieldRule> none;
    static const std::vector<FieldRule> payment = {
        {4, 0, Mask::LastFour}, {4, 1, Mask::Full}, {4, 2, Mask::Full}};  // account, expiry, CVV
    static const std::vector<FieldRule> check = {
        {4, 1, Mask::LastFour}, {4, 2, Mask::LastFour}, {4, 3, Mask::LastFour}};
    static const std::vector<FieldRule> pinBlock = {{2, -1, Mask::LastFour}};
    static const std::vector<FieldRule> onlineEmv = {
        {7, -1, Mask::Full}, {8, -1, Mask::Full}, {9, -1, Mask::Full}};
    static const std::vector<FieldRule> setEmvData = {{3, -1, Mask::Full}};
    static const std::vector<FieldRule> contactlessEmv = {
        {2, -1, Mask::Full}, {3, -1, Mask::Full}, {4, -1, Mask::Full}};
    if (isOneOf(command, {"T00", "T02", "T04", "T06", "T08"})) return payment;
    if (command == "T12") return check;
    if (command == "A28") return pinBlock;
    if (command == "A42") return onlineEmv;
    if (command == "A48") return setEmvData;
    if (command == "A52") return contactlessEmv;
    return none;
}

// Fields of the replies that carry card data. The EMV data of the EMV steps holds the
// card's account number, track 2 equivalent and expiry date among its tags, so it is
// masked whole.
const std::vector<FieldRule>& replyRules(std::string_view command) {
    static const std::vector<FieldRule> none;
    static const std::vector<FieldRule> payment = {accountGroup(8, 0), accountGroup(8, 2),
                                                   accountGroup(8, 5)};
    static const std::vector<FieldRule> check = {{8, 2, Mask::LastFour}};
    static const std::vector<FieldRule> localDetail = {
        accountGroup(12, 0), accountGroup(12, 2), accountGroup(12, 5), {16, 2, Mask::LastFour}};
    static const std::vector<FieldRule> localFailed = {accountGroup(9, 0), accountGroup(9, 2),
                                                       accountGroup(9, 5)};
    static const std::vector<FieldRule> pinBlockOrText = {{5, -1, Mask::Full}};
    static const std::vector<FieldRule> authorizeCard = {{7, -1, Mask::Full}, {9, -1, Mask::Full}};
    static const std::vector<FieldRule> onlineEmv = {{7, -1, Mask::Full}};
    static const std::vector<FieldRule> emvData = {{5, -1, Mask::Full}};
    static const std::vector<FieldRule> account = {{6, -1, Mask::Track1},
                                                   {7, -1, Mask::Track23},
                                                   {8, -1, Mask::Track23},
                                                   {9, -1, Mask::LastFour},
                                                   {10, -1, Mask::Full}};
    static const std::vector<FieldRule> accountEmv = {
        {6, -1, Mask::Track1},   {7, -1, Mask::Track23}, {8, -1, Mask::Track23},
        {9, -1, Mask::LastFour}, {10, -1, Mask::Full},   {13, -1, Mask::Full}};
    if (isOneOf(command, {"T01", "T03", "T05", "T07", "T09"})) return payment;
    if (command == "T13") return check;
    if (command == "R03") return localDetail;
    if (command == "R05") return localFailed;
    if (command == "A29" || command == "A37") return pinBlockOrText;
    if (command == "A41") return authorizeCard;
    if (command == "A43") return onlineEmv;
    if (command == "A47") return emvData;
    if (command == "A31") return account;
    if (command == "A51") return accountEmv;
    return none;
}

const FieldRule* ruleFor(const std::vector<FieldRule>& rules, int64_t piece, int64_t item) {
    for (const FieldRule& rule : rules) {
        if (rule.piece == piece && (rule.item == -1 || rule.item == item)) return &rule;
    }
    return nullptr;
}

bool wholeField(const std::vector<FieldRule>& rules, int64_t piece) {
    const FieldRule* rule = ruleFor(rules, piece, 0);
    return rule && rule->item == -1;
}

// Where the item that starts at pos ends: at the next FS, or the next US unless the field is
// one value (whole); at bodyEnd when neither comes before it. One pass over the item.
size_t itemEnd(std::string_view msg, size_t pos, size_t bodyEnd, bool whole) {
    for (size_t at = msg.find('[', pos); at < bodyEnd; at = msg.find('[', at + 1)) {
        const std::string_view rest = msg.substr(at);
        if (rest.starts_with(kFs) || (!whole && rest.starts_with(kUs))) return at;
    }
    return bodyEnd;
}

// Masks the fields that `rules` name in the frame of msg, in place, field by field from
// `at`. The frame's body runs from behind its head (the first FS) to its ETX; a frame that
// says more follow (moreFrames), or that has no ETX, ends inside its last item; carried:
// its first item goes on with one of the previous frame. Returns where the body ended;
// trackSeen tells which of tracks 1 to 3 the body held.
// replyCommand: the frame is a received reply of that command, whose other items get the
// fail-closed rule (failClosed); nullptr for a request.
LogMasker::Cursor maskFields(std::string& msg, const std::vector<FieldRule>& rules,
                             LogMasker::Cursor at, bool carried, bool moreFrames,
                             std::array<bool, 3>& trackSeen, const std::string* replyCommand) {
    const size_t bodyAt = msg.find(kFs);
    if (bodyAt == std::string::npos) return at;
    size_t bodyEnd = msg.find(kEtx, bodyAt);
    const bool cutAtEnd = moreFrames || bodyEnd == std::string::npos;
    if (bodyEnd == std::string::npos) bodyEnd = msg.size();
    std::vector<std::pair<std::string, std::string>> found;  // whole texts and masked forms

    // A reply or request in one frame needs no place after its last masked field.
    const bool oneFrame = !carried && !moreFrames;
    // A reply's every field is looked at (the fail-closed rule).
    int64_t lastPiece = replyCommand ? std::numeric_limits<int64_t>::max() : -1;
    for (const FieldRule& rule : rules) lastPiece = std::max<int64_t>(lastPiece, rule.piece);

    size_t pos = bodyAt + kFs.size();
    for (;;) {
        if (oneFrame && at.piece > lastPiece) break;
        // The item runs to the next FS, or to the next US unless the field is one value.
        const bool whole = wholeField(rules, at.piece);
        const size_t end = itemEnd(msg, pos, bodyEnd, whole);
        size_t next = end;  // where the item ends once masked
        const bool cut = end == bodyEnd && cutAtEnd;
        const std::string text = msg.substr(pos, end - pos);
        const bool complete = !carried && !cut;
        if (!carried) {
            at.trackSep = false;
            at.digitRun.clear();
            at.key.clear();
            at.keyEnded = false;
        }

        if (const FieldRule* rule = ruleFor(rules, at.piece, at.item)) {
            std::string masked = text;
            switch (rule->mask) {
                case Mask::None:
                    break;
                case Mask::LastFour:
                    masked = cut ? noneShown(text) : lastFourShown(text);
                    break;
                case Mask::Full:
                    masked = noneShown(text);
                    break;
                case Mask::Track1:
                case Mask::Track23: {
                    const char separator = rule->mask == Mask::Track1 ? '^' : '=';
                    const size_t sep = at.trackSep ? 0 : text.find(separator);
                    if (complete && text::charCount(text) <= 4) {
                        // A track this short holds no card number.
                    } else if (at.trackSep || sep == std::string::npos) {
                        masked = noneShown(text);
                    } else {
                        masked = trackShown(text, separator);
                    }
                    if (sep != std::string::npos) at.trackSep = true;
                    const int64_t track = at.piece - 6;
                    if (track >= 0 && track < 3 && (!text.empty() || !cut)) trackSeen[track] = true;
                    break;
                }
            }
            if (complete) found.emplace_back(text, masked);
            msg.replace(pos, text.size(), masked);
            bodyEnd = bodyEnd - text.size() + masked.size();
            next = pos + masked.size();
        } else if (replyCommand) {
            const std::string masked = failClosed(*replyCommand, at, text, cut);
            if (masked != text) {
                msg.replace(pos, text.size(), masked);
                bodyEnd = bodyEnd - text.size() + masked.size();
                next = pos + masked.size();
            }
        }

        if (next >= bodyEnd) break;
        carried = false;
        if (std::string_view(msg).substr(next).starts_with(kFs)) {
            at.piece = std::min<int64_t>(at.piece + 1, std::numeric_limits<int32_t>::max());
            at.item = 0;
            pos = next + kFs.size();
        } else {
            ++at.item;
            pos = next + kUs.size();
        }
    }

    // A masked text is masked wherever else it occurs in the message.
    for (const auto& [text, masked] : found) {
        if (text.empty() || text == masked) continue;
        replaceAll(msg, text, masked);
    }
    // Whatever follows a reply's body (its LRC, stray bytes) is no field of it.
    if (replyCommand && bodyEnd < msg.size())
        msg.replace(bodyEnd, std::string::npos,
                    maskCardNumbers(std::string_view(msg).substr(bodyEnd)));
    return at;
}

}  // namespace

LogMasker::State LogMasker::state() const {
    return {g_command, g_seq, g_fs_count, g_track1Flag, g_track2Flag, g_track3Flag, m_cursor};
}

void LogMasker::restore(const State& s) {
    g_command = s.command;
    g_seq = s.seq;
    g_fs_count = s.fsCount;
    g_track1Flag = s.track1;
    g_track2Flag = s.track2;
    g_track3Flag = s.track3;
    m_cursor = s.cursor;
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

void LogMasker::maskInPlace(std::string& text) {
    // Only logged frames are masked, and only they move the masker's state.
    if (!text.starts_with(kSendPrefix) && !text.starts_with(kReceivePrefix)) return;
    text = mask(text);
}

std::string LogMasker::mask(std::string_view message) {
    if (message == kSendNak) {
        if (m_canUndo) restore(m_beforeLastFrame);
        m_canUndo = false;
        return std::string(message);
    }
    if (message == kSendAck) m_canUndo = false;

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

// Whether a received message starts a frame with something other than the one-character
// packet flag before its first FS.
bool LogMasker::withoutPacketFlag(std::string_view message) const {
    if (!message.starts_with(kReceiveHead)) return false;
    const std::string_view rest = message.substr(kReceiveHead.size());
    if (isContinuation(rest)) return false;
    const std::string_view head = rest.substr(0, rest.find(kFs));
    return head.starts_with(kStx) && head.size() != kStx.size() + 1;
}

std::string LogMasker::maskFrame(std::string_view message) {
    std::string msg(message);
    bool continued = false;
    bool moreFrames = false;
    const bool unplaced = withoutPacketFlag(msg);
    std::string command = recognise(msg, continued, moreFrames);
    if (message.starts_with(kReceivePrefix) && (command.empty() || unplaced)) {
        maskDigitRuns(msg, kReceiveHead.size());
        return msg;
    }
    if (command.empty()) return msg;

    if (message.starts_with(kReceivePrefix)) {
        maskReply(msg, command, continued, moreFrames);
    } else {
        // A request is always sent and logged as one whole frame.
        std::array<bool, 3> trackSeen{};
        maskFields(msg, requestRules(command), Cursor{.piece = 1}, false, false, trackSeen,
                   nullptr);
    }
    // Requests and replies of the payment commands alike.
    if (isPaymentCommand(command)) maskAdditionalGroup(msg);
    return msg;
}

// The command of a logged frame, "" when the message is no frame; a received frame also
// moves the multi-frame state on. continued: the frame goes on with a reply begun in an
// earlier frame; moreFrames: its packet flag says that more frames follow.
std::string LogMasker::recognise(std::string_view message, bool& continued, bool& moreFrames) {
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
    const bool withoutStx = isContinuation(rest);
    if (!withoutStx && (!head.starts_with(kStx) || head.size() < 5)) return "";
    moreFrames = (withoutStx ? head[0] : head[4]) == '1';
    m_beforeLastFrame = state();
    m_canUndo = true;

    if (g_command.empty()) {
        g_seq = 0;
        g_fs_count = 0;
        g_track1Flag = g_track2Flag = g_track3Flag = 0;
        m_cursor = {};
        std::string command = beforeEtx(Log::elementAt(message, kFs, 1, 1));
        if (moreFrames) g_command = command;
        return command;
    }
    continued = true;
    std::string command = g_command;
    if (m_cursor.piece <= 1) {
        // The previous frame ended inside the command: this one holds the rest of it.
        std::string rest = beforeEtx(Log::elementAt(message, kFs, 1, 1));
        command += rest.substr(0, rest.find(kUs));
    }
    g_seq = saturated(int64_t{g_seq} + 1);
    g_command = moreFrames ? command : "";
    return command;
}

// Masks the card-data fields of a received reply frame in place, field by field in the
// order of the joined reply, and moves the multi-frame state on.
void LogMasker::maskReply(std::string& msg, const std::string& command, bool continued,
                          bool moreFrames) {
    const std::vector<FieldRule>& rules = replyRules(command);
    if (msg.find(kFs) == std::string::npos) return;
    std::array<bool, 3> trackSeen = {false, false, false};
    const Cursor at = maskFields(msg, rules, continued ? m_cursor : Cursor{.piece = 1}, continued,
                                 moreFrames, trackSeen, &command);
    m_cursor = at;

    if (rules.size() > 0 && (command == "A31" || command == "A51")) {
        int32_t* flags[] = {&g_track1Flag, &g_track2Flag, &g_track3Flag};
        for (size_t t = 0; t < 3; ++t) {
            if (trackSeen[t]) *flags[t] = 1;
        }
    }
    // Reply fields of the earlier frames: the first FS of a frame ends its head.
    if (continued || moreFrames) g_fs_count = saturated(at.piece - 1);
}

}  // namespace velquin
