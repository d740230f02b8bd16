#pragma once

// The link setting of a transaction over TCP to a simulator listening on 127.0.0.1.

#include <cstdint>
#include <string>

#include "velquin/CommSetting.h"

namespace velquin::test {

inline CommSetting localTcp(std::uint16_t port, const std::string& timeout = "20000") {
    CommSetting link;
    link.setCommType("TCP");
    link.setDestIP("127.0.0.1");
    link.setDestPort(std::to_string(port));
    link.setTimeOut(timeout);
    return link;
}

}  // namespace velquin::test
