/*
 * Two tables tie each settings option to its ini key, its help text and the function that stores
 * its value. Link options are applied to a CommSetting that starts either from the current
 * settings, for a connection, or empty, for saving. Log options pass through logSettings, which
 * checks each value and notes its key; saveLogSettings then writes just those keys. The link
 * setters return nothing, so link values have to be checked before they come here.
 */
#include "cli/SettingOptions.h"

#include <array>
#include <charconv>
#include <optional>

namespace velquin::cli {

namespace {

// The find and list functions hand out pointers and views into this table, which stay valid while
// the program runs.
const auto kLinkOptions = std::to_array<LinkOption>({
    {"--comm", "CommType", &CommSetting::setCommType,
     "link: UART, TCP, SSL, HTTP or HTTPS (any case)"},
    {"--ip", "IP", &CommSetting::setDestIP, "terminal address or host name"},
    {"--port", "PORT", &CommSetting::setDestPort, "terminal port"},
    {"--timeout", "TIMEOUT", &CommSetting::setTimeOut, "time-out in milliseconds, -1 for none"},
    {"--serial", "SERIALPORT", &CommSetting::setSerialPort,
     "COM1 (= /dev/ttyS0), COM2, ... or a device path"},
    {"--baud", "BAUDRATE", &CommSetting::setBaudRate, "serial line speed (default 9600)"},
    {"--ca-file", "CAFILE", &CommSetting::setCAFile,
     "extra trusted CA certificates (PEM), SSL and HTTPS"},
    {"--journal", "JOURNAL", &CommSetting::setJournal,
     "transaction journal file (payments recorded, recoverable)"},
    {"--journal-days", "JOURNALDAYS", &CommSetting::setJournalDays,
     "days settled journal entries are kept (default 30)"},
    {"--cancel-grace", "CANCELGRACE", &CommSetting::setCancelGrace,
     "ms to wait for the terminal after a deadline's cancel (default 5000, 0 off)"},
});

// A whole decimal int32, one leading "+" or "-" allowed.
std::optional<int32_t> wholeNumber(std::string_view text) {
    // from_chars takes a leading "-" but no "+", so the plus is removed first. The next check then
    // refuses "+-5", which would otherwise pass as -5.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: "3000000000" does not fit an int32 and sets the error, while "12x"
    // parses as 12 and shows only by the end pointer. Blanks are refused too, as from_chars skips
    // none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string applySwitch(const std::string& value, LogManagement& into) {
    // Compares the text, not a number, so "01" and "+1" are refused.
    if (value != "0" && value != "1") return "takes 0 (off) or 1 (on), not \"" + value + "\"";
    into.LogSwitchMode = value == "1";
    return "";
}

// The number is written as the log reader reads it back ("007" becomes 7).
template <int32_t LogManagement::*member>
std::string applyNumber(const std::string& value, LogManagement& into) {
    // The member is a template argument, so each instance has the plain signature LogOption::apply
    // wants and one body serves both the level and the days.
    std::optional<int32_t> number = wholeNumber(value);
    if (!number) return "takes a whole number, not \"" + value + "\"";
    into.*member = *number;
    return "";
}

std::string applyFileName(const std::string& value, LogManagement& into) {
    // The log writer ignores such a name; refusing it here says so at once.
    if (value.find_first_of("/:*?\"<>|") != std::string::npos) {
        return "takes a file name without / : * ? \" < > |, not \"" + value + "\"";
    }
    into.LogFileName = value;
    return "";
}

std::string applyFilePath(const std::string& value, LogManagement& into) {
    // The log writer falls back to the working directory for a folder it cannot use.
    if (LogManagement::verifyPath(value) != 0) {
        return "takes an existing, writable folder, not \"" + value + "\"";
    }
    into.LogFilePath = value;
    return "";
}

using Key = LogManagement::Key;
const auto kLogOptions = std::to_array<LogOption>({
    {"--log-switch", "LOGSWITCH", Key::LogSwitchMode, &applySwitch,
     "1 writes the log, 0 turns it off"},
    {"--log-level", "LOGLEVEL", Key::LogLevel, &applyNumber<&LogManagement::LogLevel>,
     "0 errors only, 1 errors and debug records"},
    {"--log-days", "LOGDAYS", Key::LogDays, &applyNumber<&LogManagement::LogDays>,
     "days a log file is kept, 0 keeps all"},
    {"--log-file", "LOGFILENAME", Key::LogFileName, &applyFileName,
     "file name, dated before its extension (POSLog.txt)"},
    {"--log-path", "LOGFILEPATH", Key::LogFilePath, &applyFilePath,
     "folder, \"\" for the working directory"},
});

}  // namespace

std::span<const LinkOption> linkOptions() {
    return kLinkOptions;
}

const LinkOption* findLinkOption(std::string_view option) {
    for (const LinkOption& link : kLinkOptions) {
        if (link.option == option) return &link;
    }
    return nullptr;
}

std::span<const LogOption> logOptions() {
    return kLogOptions;
}

const LogOption* findLogOption(std::string_view option) {
    for (const LogOption& log : kLogOptions) {
        if (log.option == option) return &log;
    }
    return nullptr;
}

namespace {

// setting with the link options among given applied on top.
CommSetting withLinkOptions(CommSetting setting, const std::vector<OptionValue>& given) {
    for (const auto& [option, value] : given) {
        // Options are applied in command-line order, so the last of a repeated one wins. A name
        // that is no link option is skipped.
        if (const LinkOption* link = findLinkOption(option)) (setting.*link->set)(value);
    }
    return setting;
}

}  // namespace

CommSetting currentLinkSettings(const Velquin& pos, const std::vector<OptionValue>& given) {
    // The settings are passed by value, so `pos` itself is not changed; the caller hands the
    // result back with setCommSetting if it should count.
    return withLinkOptions(pos.getCommSetting(), given);
}

CommSetting givenLinkSettings(const std::vector<OptionValue>& given) {
    return withLinkOptions(CommSetting{}, given);
}

std::string logSettings(const std::vector<OptionValue>& given, LogUpdate& update) {
    // Starts afresh, so keys from an earlier call are not written again.
    update = LogUpdate{};
    for (const auto& [option, value] : given) {
        const LogOption* setting = findLogOption(option);
        if (setting == nullptr) continue;
        std::string refused = setting->apply(value, update.values);
        // Values accepted before the refused one are already in `update`, so after a message the
        // caller must not save it.
        if (!refused.empty()) return option + " " + refused;
        // Noted only once the value is accepted. An option given twice lists its key twice, with
        // the later value held in `values`.
        update.keys.push_back(setting->member);
    }
    return "";
}

void saveLogSettings(const LogUpdate& update) {
    update.values.saveFile(update.keys);
}

}  // namespace velquin::cli
