#include "core/SerialDeviceName.h"

#include <cstdint>

#include "core/Parse.h"

namespace velquin {

std::optional<std::string> serialDeviceName(std::string_view setting) {
    std::string_view port = trim(setting);
    // A NUL byte would cut the device name short: some other device.
    if (port.find('\0') != std::string_view::npos) return std::nullopt;
    // Linux serial devices have no COM number: an absolute device path is used as is.
    if (!port.empty() && port.front() == '/') return std::string(port);
    if (port.rfind("COM", 0) != 0 && port.rfind("com", 0) != 0) return std::nullopt;
    std::optional<int32_t> n = parseInt32(port.substr(3));
    if (!n) return std::nullopt;
    return (*n > 9 ? "\\\\.\\com" : "com") + std::to_string(*n);
}

}  // namespace velquin
