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
    std::string Velquin::Impl::*current;  // where a Velquin object keeps the value
    std::string_view help;
};
std::span<const LinkOption> linkOptions();
const LinkOption* findLinkOption(std::string_view option);

// A log option of "config" ("--log-level 0"): one key of "LogSetting.ini". check returns ""
// (the value written as the log reader reads it back) or a message saying why the value is
// refused.
struct LogOption {
    std::string_view option;
    std::string_view key;
    std::string (*check)(std::string& value);
    std::string_view help;
};
std::span<const LogOption> logOptions();
const LogOption* findLogOption(std::string_view option);

// The link settings `pos` holds (what its constructor read from "commsetting.ini", with the
// library's defaults), as a CommSetting with `given` applied on top. setCommSetting replaces
// every value, so starting from the current ones keeps what no option names.
CommSetting currentLinkSettings(Velquin& pos, const std::vector<OptionValue>& given);

// A CommSetting in which only the given options are set, so saveFile() rewrites those keys
// of "commsetting.ini" and keeps the others.
CommSetting givenLinkSettings(const std::vector<OptionValue>& given);

// The keys of "LogSetting.ini" that `given` sets, with their checked values, in order.
// Returns "" or the message of the first refused value. Only these keys are written: a key
// left out keeps what the file says, or the log reader's own default when it has none
// (LogManagement::saveFile would write all five, class defaults included).
std::string logSettings(const std::vector<OptionValue>& given, std::vector<OptionValue>& keys);

// Writes `keys` (from logSettings) into "LogSetting.ini". Throws SettingsError.
void saveLogSettings(const std::vector<OptionValue>& keys);

}  // namespace velquin::cli
