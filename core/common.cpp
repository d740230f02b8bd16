#include "core/common.h"

// Placeholder until the frame and tables land.
namespace velquin {
std::string common::frame(std::string_view body) { return std::string(body); }
uint8_t common::lrc(std::string_view) { return 0; }
int8_t common::lrc(const char*, int32_t) { return 0; }
uint8_t common::lrcForRecv(std::string_view) { return 0; }
std::string common::toAnsiBytes(std::string_view t) { return std::string(t); }
std::string common::readFromExt(std::string_view, std::string_view) { return ""; }
std::string common::readFromExt(const std::optional<std::string>&, std::string_view) { return ""; }
std::string common::getPayType(int32_t) { return ""; }
std::string common::getPayCommand(int32_t) { return ""; }
std::string common::getManageCommand(int32_t) { return ""; }
std::string common::getBatchCommand(int32_t) { return ""; }
std::string common::getReportCommand(int32_t) { return ""; }
const std::array<std::string_view, 10> common::slTrend{};
const std::array<std::string_view, 10> common::slEDCzor2drovo{};
const std::array<std::string_view, 8> common::slTrend_x{};
const std::array<std::string_view, 8> common::slEDCzor2drovo_X{};
const std::array<std::string_view, 17> common::slCardType{};
const std::array<std::string_view, 17> common::slCardzor2drovo{};
const std::array<std::string_view, 46> common::slTrans{};
const std::array<std::string_view, 38> common::slPayment{};
const std::array<std::string_view, 32> common::slManageTrans{};
const std::array<std::string_view, 7> common::slBatchTrans{};
const std::array<std::string_view, 6> common::slReportTrans{};
std::string_view common::nameAt(std::span<const std::string_view> names, int64_t index,
                                std::string_view fallback) {
    return index >= 0 && index < static_cast<int64_t>(names.size()) ? names[index] : fallback;
}
int32_t common::positionOf(std::span<const std::string_view>, std::string_view, int32_t) {
    return -1;
}
}  // namespace velquin
