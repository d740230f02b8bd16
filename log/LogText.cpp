#include "log/LogText.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/Process.h"
#include "platform/Time.h"

namespace velquin::logtext {

namespace {

std::tm localNow(std::chrono::system_clock::time_point now) {
    return platform::localTime(std::chrono::system_clock::to_time_t(now));
}

// The local time of one second, formatted once per second and thread: localtime takes a
// process-wide lock (the time zone's), which a record or a transaction must not take.
struct LocalSecond {
    std::time_t second = -1;
    char stamp[80] = {};  // "yyyy-MM-dd HH:mm:ss:"
    char date[40] = {};   // "yyyyMMdd"
    std::chrono::year_month_day day;
};

const LocalSecond& localSecond(std::chrono::system_clock::time_point now) {
    thread_local LocalSecond cached;
    const std::time_t second =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
    if (second != cached.second) {
        std::tm local = localNow(std::chrono::system_clock::from_time_t(second));
        const int year = local.tm_year + 1900, month = local.tm_mon + 1;
        std::snprintf(cached.stamp, sizeof cached.stamp, "%04d-%02d-%02d %02d:%02d:%02d:", year,
                      month, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        std::snprintf(cached.date, sizeof cached.date, "%04d%02d%02d", year, month, local.tm_mday);
        cached.day = std::chrono::year_month_day{
            std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
            std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
        cached.second = second;
    }
    return cached;
}

// Appends "yyyy-MM-dd HH:mm:ss:fff" in local time.
void appendTimeStamp(std::string& out) {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        now - std::chrono::floor<std::chrono::seconds>(now))
                        .count();
    out += localSecond(now).stamp;
    const int m = static_cast<int>(ms);
    out += static_cast<char>('0' + m / 100);
    out += static_cast<char>('0' + m / 10 % 10);
    out += static_cast<char>('0' + m % 10);
}

// The calling thread's system id in decimal, taken once per thread.
const std::string& threadIdText() {
    thread_local const std::string id = std::to_string(platform::threadId());
    return id;
}

void appendBracket(std::string& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '[';
    out += hex[byte >> 4];
    out += hex[byte & 0x0F];
    out += ']';
}

// Where the first byte at or after `from` lies for which `stop` holds (text.size() when
// none), looking at eight bytes at a time: wordHasStop tells whether a word may hold one.
template <class WordTest, class ByteTest>
size_t findByte(std::string_view text, size_t from, WordTest wordHasStop, ByteTest stop) {
    size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (wordHasStop(word)) break;
    }
    for (; i < text.size(); ++i) {
        if (stop(static_cast<unsigned char>(text[i]))) return i;
    }
    return text.size();
}

constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Whether a byte of word is below 0x20 (exact for any word).
bool hasControl(uint64_t word) {
    return ((word - kEveryByte * 0x20) & ~word & kHighBits) != 0;
}

size_t nextControl(std::string_view text, size_t from) {
    return findByte(text, from, hasControl, [](unsigned char b) { return b < 0x20; });
}

// The next byte that bracketText writes as "[xx]": below 0x20 or above 0x7F.
size_t nextUnprintable(std::string_view text, size_t from) {
    return findByte(
        text, from, [](uint64_t word) { return hasControl(word) || (word & kHighBits) != 0; },
        [](unsigned char b) { return b < 0x20 || b > 0x7F; });
}
}  // namespace

std::string dateStamp() {
    return localSecond(std::chrono::system_clock::now()).date;
}

std::chrono::year_month_day today() {
    return localSecond(std::chrono::system_clock::now()).day;
}

void appendEscaped(std::string& out, std::string_view text) {
    size_t start = 0;
    for (size_t i = nextControl(text, 0); i < text.size(); i = nextControl(text, i + 1)) {
        out.append(text, start, i - start);
        appendBracket(out, static_cast<unsigned char>(text[i]));
        start = i + 1;
    }
    out.append(text, start, text.size() - start);
}

std::string bracketText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    // Printable runs (a large reply is mostly one) are appended whole.
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t run = nextUnprintable(bytes, i);
        out.append(bytes.data() + i, run - i);
        if (run == bytes.size()) break;
        appendBracket(out, static_cast<unsigned char>(bytes[run]));
        i = run + 1;
    }
    return out;
}

void formatRecord(std::string& record, bool error, const RecordFields& fields,
                  std::string_view text) {
    record.clear();
    record.reserve(text.size() + 160);
    record += '{';
    record += fields.client;
    record += "}[";
    appendTimeStamp(record);
    record += ']';
    record += error ? "ERROR:" : "DEBUG:";
    record += '[';
    appendEscaped(record, fields.file);
    record += '-';
    char number[16];
    record.append(number, std::to_chars(number, number + sizeof number, fields.line).ptr);
    record += " ] ";
    appendEscaped(record, fields.function);
    record += " [ ";
    record += threadIdText();
    record += error ? " ]" : " ] ";
    record += " {";
    record += fields.com;
    record += "} : ";
    record += text;
    record += "\r\n";
}

}  // namespace velquin::logtext
