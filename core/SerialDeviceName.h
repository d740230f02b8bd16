#pragma once

// The device name a serial link is opened with, from the SerialPort setting: "COMn" (or
// "comn") becomes "comn", from 10 on "\\.\comn"; an absolute path is used as it is. The
// serial link maps these names to devices of this machine (ComAccess::devicePath).

#include <optional>
#include <string>
#include <string_view>

namespace velquin {

// nullopt for a setting that names no serial port (blanks around it do not count).
std::optional<std::string> serialDeviceName(std::string_view setting);

}  // namespace velquin
