#include "cli/SettingOptions.h"

#include <array>

#include "config/NIniFile.h"
#include "core/RequestProperties.h"
#include "core/VelquinImpl.h"

namespace velquin::cli {

namespace {

using Impl = Velquin::Impl;

const auto kLinkOptions = std::to_array<LinkOption>({
    {"--comm", "CommType", &CommSetting::setCommType, &Impl::commType,
     "link: UART, TCP, SSL, HTTP or HTTPS (any case)"},
    {"--ip", "IP", &CommSetting::setDestIP, &Impl::Ip, "terminal address or host name"},
    {"--port", "PORT", &CommSetting::setDestPort, &Impl::stport, "terminal port"},
    {"--timeout", "TIMEOUT", &CommSetting::setTimeOut, &Impl::sttimeout,
     "time-out in milliseconds, -1 for none"},
    {"--serial", "SERIALPORT", &CommSetting::setSerialPort, &Impl::Portnum,
     "COM1 (= /dev/ttyS0), COM2, ... or a device path"},
    {"--baud", "BAUDRATE", &CommSetting::setBaudRate, &Impl::baudRate,
     "serial line speed (default 9600)"},
    {"--ca-file", "CAFILE", &CommSetting::setCAFile, &Impl::caFile,
     "extra trusted CA certificates (PEM), SSL and HTTPS"},
});

std::string checkSwitch(std::string& value) {
    if (value != "0" && value != "1") return "takes 0 (off) or 1 (on), not \"" + value + "\"";
    return "";
}

std::string checkNumber(std::string& value) {
    std::optional<int32_t> number = wholeNumber(value);
    if (!number) return "takes a whole number, not \"" + value + "\"";
    value = std::to_string(*number);
    return "";
}

std::string checkFileName(std::string& value) {
    // The log writer ignores such a name; refusing it here says so at once.
    if (value.find_first_of("/:*?\"<>|") != std::string::npos) {
        return "takes a file name without / : * ? \" < > |, not \"" + value + "\"";
    }
    return "";
}

std::string checkFilePath(std::string& value) {
    // The log writer falls back to the working directory for a folder it cannot use.
    if (LogManagement::verifyPath(value) != 0) {
        return "takes an existing, writable folder, not \"" + value + "\"";
    }
    return "";
}

const auto kLogOptions = std::to_array<LogOption>({
    {"--log-switch", "LOGSWITCH", &checkSwitch, "1 writes the log, 0 turns it off"},
    {"--log-level", "LOGLEVEL", &checkNumber, "0 errors only, 1 errors and debug records"},
    {"--log-days", "LOGDAYS", &checkNumber, "days a log file is kept, 0 keeps all"},
    {"--log-file", "LOGFILENAME", &checkFileName,
     "file name, dated before its extension (POSLog.txt)"},
    {"--log-path", "LOGFILEPATH", &checkFilePath, "folder, \"\" for the working directory"},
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

CommSetting currentLinkSettings(Velquin& pos, const std::vector<OptionValue>& given) {
    Velquin::Impl& impl = VelquinAccess::impl(pos);
    CommSetting setting;
    for (const LinkOption& link : kLinkOptions) (setting.*link.set)(impl.*link.current);
    for (const auto& [option, value] : given) {
        if (const LinkOption* link = findLinkOption(option)) (setting.*link->set)(value);
    }
    return setting;
}

CommSetting givenLinkSettings(const std::vector<OptionValue>& given) {
    CommSetting setting;
    for (const auto& [option, value] : given) {
        if (const LinkOption* link = findLinkOption(option)) (setting.*link->set)(value);
    }
    return setting;
}

std::string logSettings(const std::vector<OptionValue>& given, std::vector<OptionValue>& keys) {
    keys.clear();
    for (const auto& [option, value] : given) {
        const LogOption* setting = findLogOption(option);
        if (setting == nullptr) continue;
        std::string text = value;
        std::string refused = setting->check(text);
        if (!refused.empty()) return option + " " + refused;
        keys.emplace_back(setting->key, std::move(text));
    }
    return "";
}

void saveLogSettings(const std::vector<OptionValue>& keys) {
    NIniFile ini(LOGSETTING_FILE);
    ini.Section = LOGSETTING_SECTION;
    for (const auto& [key, value] : keys) ini.Write(key, value);
}

}  // namespace velquin::cli
