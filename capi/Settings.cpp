/*
 * Checks settings given as key and value texts and applies them to a CommSetting or LogManagement
 * object. Link keys are looked up in a table of setters, log keys in a chain of branches. Both
 * ways return an empty string on success and a message otherwise, and a refused value leaves the
 * settings object as it was. Keys must match exactly, including case.
 */
#include "capi/Settings.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/LinkTable.h"
#include "core/Parse.h"
#include "log/Log.h"

namespace velquin::capi {

namespace {

enum class Kind { Text, Number, LinkType };

// Each setter takes a string, so one member pointer type serves all rows; the kind decides which
// check runs before the call.
struct CommKey {
    std::string_view key;
    void (CommSetting::*set)(std::string);
    Kind kind;
};

// A new link setting needs a row here and its name in setCommKey's message for unknown keys, which
// repeats this list by hand.
const auto kCommKeys = std::to_array<CommKey>({
    {"CommType", &CommSetting::setCommType, Kind::LinkType},
    {"TIMEOUT", &CommSetting::setTimeOut, Kind::Number},
    {"SERIALPORT", &CommSetting::setSerialPort, Kind::Text},
    {"IP", &CommSetting::setDestIP, Kind::Text},
    {"PORT", &CommSetting::setDestPort, Kind::Number},
    {"BAUDRATE", &CommSetting::setBaudRate, Kind::Number},
    {"CAFILE", &CommSetting::setCAFile, Kind::Text},
    {"JOURNAL", &CommSetting::setJournal, Kind::Text},
    {"JOURNALDAYS", &CommSetting::setJournalDays, Kind::Number},
    {"CANCELGRACE", &CommSetting::setCancelGrace, Kind::Number},
});

// The lambda takes unsigned char because std::toupper is undefined for negative values other than
// EOF, which a plain char above 127 can become.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string notANumber(std::string_view key, const std::string& value) {
    return std::string(key) + " takes a whole number, not \"" + value + "\"";
}

}  // namespace

std::string setCommKey(CommSetting& setting, std::string_view key, const std::string& value,
                       bool* unknownKey) {
    *unknownKey = false;
    for (const CommKey& entry : kCommKeys) {
        if (entry.key != key) continue;
        std::string text = value;
        // The number is checked but not converted: the setter receives the text as given.
        if (entry.kind == Kind::Number && !wholeNumber(value)) return notANumber(key, value);
        if (entry.kind == Kind::LinkType) {
            // Accepts any case: "tcp" is looked up and stored as "TCP", while a refusal quotes the
            // caller's own spelling.
            text = upper(value);
            if (findLink(text) == nullptr) {
                return "CommType takes UART, TCP, SSL, HTTP or HTTPS, not \"" + value + "\"";
            }
        }
        (setting.*entry.set)(std::move(text));
        return "";
    }
    *unknownKey = true;
    return "no link setting \"" + std::string(key) +
           "\" (CommType, TIMEOUT, SERIALPORT, IP, PORT, BAUDRATE, CAFILE, JOURNAL, "
           "JOURNALDAYS, CANCELGRACE)";
}

LogManagement readLogSettings() {
    LogManagement log;
    log.LogSwitchMode = Log::getLogMode();
    log.LogLevel = Log::getLogLevel();
    log.LogDays = Log::getLogDays();
    log.LogFileName = Log::getLogFileName();
    log.LogFilePath = Log::getLogFilePath();
    return log;
}

// Read *which only after an empty return: an unknown key leaves it unset, and a refused value may
// or may not have set it.
std::string setLogKey(LogManagement& log, std::string_view key, const std::string& value,
                      LogManagement::Key* which, bool* unknownKey) {
    using Key = LogManagement::Key;
    *unknownKey = false;
    if (key == "LOGSWITCH") {
        *which = Key::LogSwitchMode;
        if (value != "0" && value != "1") {
            return "LOGSWITCH takes 0 (off) or 1 (on), not \"" + value + "\"";
        }
        log.LogSwitchMode = value == "1";
    } else if (key == "LOGLEVEL" || key == "LOGDAYS") {
        // Both keys share this path: LOGDAYS with "7" sets *which to LogDays and the field to 7,
        // leaving LogLevel alone.
        std::optional<int32_t> number = wholeNumber(value);
        if (!number) return notANumber(key, value);
        *which = key == "LOGLEVEL" ? Key::LogLevel : Key::LogDays;
        (key == "LOGLEVEL" ? log.LogLevel : log.LogDays) = *number;
    } else if (key == "LOGFILENAME") {
        // The log writer ignores such a name; refusing it says so at once.
        if (value.find_first_of("/:*?\"<>|") != std::string::npos) {
            return "LOGFILENAME takes a file name without / : * ? \" < > |, not \"" + value + "\"";
        }
        *which = Key::LogFileName;
        log.LogFileName = value;
    } else if (key == "LOGFILEPATH") {
        // Zero is the one result that accepts the folder, so the path is stored only after the
        // check has passed.
        if (LogManagement::verifyPath(value) != 0) {
            return "LOGFILEPATH takes an existing, writable folder, not \"" + value + "\"";
        }
        *which = Key::LogFilePath;
        log.LogFilePath = value;
    } else {
        *unknownKey = true;
        return "no log setting \"" + std::string(key) +
               "\" (LOGSWITCH, LOGLEVEL, LOGDAYS, LOGFILENAME, LOGFILEPATH)";
    }
    return "";
}

}  // namespace velquin::capi
