#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velquin/velquin.h"

namespace velquin::cli {

// An option as given on the command line with its value, in command-line order.
using OptionValue = std::pair<std::string, std::string>;

// A link option ("--ip 127.0.0.1"): one CommSetting property, also a key of
// "commsetting.ini".
struct LinkOption {
    std::string_view option;
    std::string_view key;
    void (CommSetting::*set)(std::string);
    std::string_view help;
};
std::span<const LinkOption> linkOptions();
const LinkOption* findLinkOption(std::string_view option);

// A log option of "config" ("--log-level 0"): one key of "LogSetting.ini". apply stores the
// value into its LogManagement member and returns "", or returns a message saying why the
// value is refused.
struct LogOption {
    std::string_view option;
    std::string_view key;
    LogManagement::Key member;
    std::string (*apply)(const std::string& value, LogManagement& into);
    std::string_view help;
};
std::span<const LogOption> logOptions();
const LogOption* findLogOption(std::string_view option);

// The link settings `pos` holds (what its constructor read from "commsetting.ini", with the
// library's defaults), as a CommSetting with `given` applied on top. setCommSetting replaces
// every value, so starting from the current ones keeps what no option names.
CommSetting currentLinkSettings(const Velquin& pos, const std::vector<OptionValue>& given);

// A CommSetting in which only the given options are set, so saveFile() rewrites those keys
// of "commsetting.ini" and keeps the others.
CommSetting givenLinkSettings(const std::vector<OptionValue>& given);

// The log settings that "config" writes: the values and which keys of "LogSetting.ini" they
// go to. Only these keys are written: a key left out keeps what the file says, or the log
// reader's own default when it has none (LogManagement::saveFile() would write all five,
// class defaults included).
struct LogUpdate {
    LogManagement values;
    std::vector<LogManagement::Key> keys;  // in command-line order
};

// The log settings that `given` sets, checked. Returns "" or the message of the first
// refused value.
std::string logSettings(const std::vector<OptionValue>& given, LogUpdate& update);

// Writes the keys of `update` (from logSettings) into "LogSetting.ini". Throws SettingsError.
void saveLogSettings(const LogUpdate& update);

}  // namespace velquin::cli
