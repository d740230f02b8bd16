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

// A log option of "config" ("--log-level 0"): one LogManagement property, a key of
// "LogSetting.ini". apply returns "" or a message saying why the value is refused.
struct LogOption {
    std::string_view option;
    std::string_view key;
    std::string (*apply)(LogManagement& log, const std::string& value);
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

// The log settings of "LogSetting.ini" as they stand (LogManagement's defaults when there
// is no such file), with `given` applied on top, because saveFile() rewrites all five keys.
// Returns "" or the message of the first refused value.
std::string logSettings(const std::vector<OptionValue>& given, LogManagement& log);

}  // namespace velquin::cli
