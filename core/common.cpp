/*
 * Builds and checks the terminal's frames and gives the rest of the library its code and name
 * tables. The check-byte functions share xorOf and differ in how they first turn text into bytes;
 * cancelFrame goes through frame like other bodies. The name arrays are columns taken from the row
 * tables in tables, and nameAt and positionOf translate between a position and a name.
 */
#include "core/common.h"

#include <algorithm>

#include "core/CodeTables.h"
#include "core/ExtFragment.h"
#include "core/Parse.h"
#include "core/Text.h"

namespace velquin {
namespace {

// Starts from 0, so empty input gives 0.
uint8_t xorOf(std::string_view bytes) {
    uint8_t sum = 0;
    for (char c : bytes) sum ^= static_cast<uint8_t>(c);
    return sum;
}

}  // namespace

// The body "A" becomes 02 41 03 42, the last byte being 41 xor 03.
std::string common::frame(std::string_view body) {
    std::string out;
    out.reserve(body.size() + 3);
    out += STX;
    out += text::toAnsi(body);
    out += ETX;
    // Over the wire bytes after STX, ETX included.
    out += static_cast<char>(xorOf(std::string_view(out).substr(1)));
    return out;
}

uint8_t common::lrc(std::string_view buf) {
    // Converting first matters beyond ASCII: an e with acute accent counts as the single byte E9,
    // not as its UTF-8 pair C3 A9.
    return xorOf(text::toAnsi(buf));
}

int8_t common::lrc(const char* sBuf, int32_t iLen) {
    // A negative length has to stop here, as the cast to size_t below would turn it into a huge
    // one.
    if (sBuf == nullptr || iLen <= 0) return 0;
    // The bytes are taken unconverted. The result is signed, so a check byte of 0xC1 comes back as
    // -63.
    return static_cast<int8_t>(xorOf(std::string_view(sBuf, static_cast<size_t>(iLen))));
}

uint8_t common::lrcForRecv(std::string_view buf) {
    return xorOf(text::toLatin1(buf));
}

int32_t common::checkLrcForRecv(std::string_view frameText) {
    // Received text came from ISO-8859-1 bytes, so encoding it back gives the wire bytes.
    return frameLrcMatches(text::toLatin1(frameText)) ? 0 : -1;
}

bool common::frameLrcMatches(std::string_view frameBytes) {
    // The shortest frame is STX, ETX and LRC. The test also keeps size() - 2 from wrapping around
    // and back() from reading an empty view.
    if (frameBytes.size() < 3) return false;
    // Takes in indexes 1 to size - 2: for 02 41 03 42 that is 41 xor 03, which equals the final
    // 42.
    return xorOf(frameBytes.substr(1, frameBytes.size() - 2)) ==
           static_cast<uint8_t>(frameBytes.back());
}

std::string common::cancelFrame() {
    std::string body = "A14";
    body += FS;
    body += SVERSION;
    return frame(body);
}

std::string common::readFromExt(std::string_view ext, std::string_view name) {
    return ExtFragment(ext).get(name);
}

std::string common::readFromExt(const std::optional<std::string>& ext, std::string_view name) {
    return ExtFragment(ext).get(name);
}

std::string common::readFromExt(const std::string& ext, std::string_view name) {
    return ExtFragment(ext).get(name);
}

std::string common::readFromExt(const char* ext, std::string_view name) {
    return ExtFragment(ext).get(name);
}

std::string common::getPayType(int32_t type) {
    return std::string(tables::lookup(tables::PayTransMap, type));
}
std::string common::getPayCommand(int32_t tender) {
    return std::string(tables::lookup(tables::EDCMap, tender));
}
std::string common::getManageCommand(int32_t type) {
    return std::string(tables::lookup(tables::ManageMap, type));
}
std::string common::getBatchCommand(int32_t type) {
    return std::string(tables::lookup(tables::BatchMap, type));
}
std::string common::getReportCommand(int32_t type) {
    return std::string(tables::lookup(tables::ReportMap, type));
}

// constinit: the arrays are filled at compile time, so code running during another
// translation unit's static initialisation already sees them.
constinit const std::array<std::string_view, 10> common::slTrend =
    tables::column(tables::kTenders, &tables::TenderRow::name);
// Comes from the same rows as slTrend, so one position gives a tender's name here and its code
// there alike.
constinit const std::array<std::string_view, 10> common::slEDCzor2drovo =
    tables::column(tables::kTenders, &tables::TenderRow::edcCode);
constinit const std::array<std::string_view, 8> common::slTrend_x =
    tables::column(tables::kShortTenders, &tables::NamedCode::name);
constinit const std::array<std::string_view, 8> common::slEDCzor2drovo_X =
    tables::column(tables::kShortTenders, &tables::NamedCode::code);
constinit const std::array<std::string_view, 17> common::slCardType =
    tables::column(tables::kCardBrands, &tables::NamedCode::name);
// Runs parallel to slCardType, as both are columns of kCardBrands.
constinit const std::array<std::string_view, 17> common::slCardzor2drovo =
    tables::column(tables::kCardBrands, &tables::NamedCode::code);
constinit const std::array<std::string_view, 46> common::slTrans =
    tables::column(tables::kTransTypes, &tables::NamedCode::name);
constinit const std::array<std::string_view, 38> common::slPayment = tables::kPaymentNames;
constinit const std::array<std::string_view, 32> common::slManageTrans =
    tables::column(tables::kManageOps, &tables::NamedCode::name);
constinit const std::array<std::string_view, 7> common::slBatchTrans =
    tables::column(tables::kBatchOps, &tables::NamedCode::name);
constinit const std::array<std::string_view, 6> common::slReportTrans =
    tables::column(tables::kReports, &tables::NamedCode::name);

std::string_view common::nameAt(std::span<const std::string_view> names, int64_t index,
                                std::string_view fallback) {
    // The signed 64-bit comparison rejects negative indexes before the cast. With the 10 entries
    // of slTrend, 0 to 9 give a name, while -1 and 10 give fallback.
    return index >= 0 && index < static_cast<int64_t>(names.size())
               ? names[static_cast<size_t>(index)]
               : fallback;
}

int32_t common::positionOf(std::span<const std::string_view> names, std::string_view name,
                           int32_t base) {
    std::string_view wanted = trim(name);
    // The search runs from the front, so the first of several equal entries wins.
    auto it = std::find_if(names.begin(), names.end(),
                           [&](std::string_view entry) { return trim(entry) == wanted; });
    if (it == names.end()) return -1;
    // With base 1, a match at index 2 gives 3.
    return static_cast<int32_t>(it - names.begin()) + base;
}

}  // namespace velquin
