#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velquin {

// What every part shares about the terminal protocol: control characters, framing, the
// check byte, version texts, the name and code tables, and the ExtData reader.
//
// Frames are byte strings exactly as they go on the wire (Windows-1252); bodies and other
// texts are UTF-8.
class common {
  public:
    static constexpr char STX = 0x02;
    static constexpr char ETX = 0x03;
    static constexpr char EOT = 0x04;
    static constexpr char ACK = 0x06;
    static constexpr char NAK = 0x15;
    static constexpr char FS = 0x1C;
    static constexpr char US = 0x1F;

    static constexpr std::string_view SVERSION = "1.40";         // protocol version
    static constexpr std::string_view SDLLVERSION = "V1.01.04";  // library version

    // STX, the body's Windows-1252 bytes, ETX, LRC over body and ETX.
    static std::string frame(std::string_view body);

    // Exclusive-or of the first iLen bytes: the serial link's check of a packet.
    static int8_t lrc(const char* sBuf, int32_t iLen);
    // Whether a received frame as its wire bytes (STX ... ETX LRC) carries the right LRC:
    // true when the last byte is the exclusive-or of everything between the first and the
    // last; false for fewer than 3 bytes. The stream and HTTP links' check.
    static bool frameLrcMatches(std::string_view frameBytes);

    // The LRC on texts rather than bytes, kept under their documented names; nothing in the
    // library reads them (frames are built and checked as bytes, above).
    // Exclusive-or of the Windows-1252 bytes of a UTF-8 text.
    static uint8_t lrc(std::string_view buf);
    // Exclusive-or of the ISO-8859-1 bytes of a UTF-8 text received from the terminal.
    static uint8_t lrcForRecv(std::string_view buf);
    // frameLrcMatches on a received frame text (UTF-8, decoded from ISO-8859-1 bytes): 0
    // when it matches, -1 otherwise.
    static int32_t checkLrcForRecv(std::string_view frameText);
    // The framed cancel command ("A14", FS, SVERSION) as wire bytes:
    // 02 41 31 34 1C 31 2E 34 30 03 40.
    static std::string cancelFrame();

    // The value (inner XML) of the direct child element `name` of an ExtData fragment;
    // "" when there is none or ext has no value. A malformed fragment gives "" and writes one
    // error record. To read many names from one fragment, parse it once with ExtFragment.
    static std::string readFromExt(std::string_view ext, std::string_view name);
    static std::string readFromExt(const std::optional<std::string>& ext, std::string_view name);
    // Exact matches for the common argument types, which would otherwise convert equally well
    // to both overloads above. A null pointer counts as a fragment without a value.
    static std::string readFromExt(const std::string& ext, std::string_view name);
    static std::string readFromExt(const char* ext, std::string_view name);

    // Code-table lookups; "" when the value has no row or an empty code.
    static std::string getPayType(int32_t type);        // PayTransMap: "01" for SALE
    static std::string getPayCommand(int32_t tender);   // EDCMap: "T00" for CREDIT
    static std::string getManageCommand(int32_t type);  // ManageMap: "A00" for 1
    static std::string getBatchCommand(int32_t type);   // BatchMap: "B00" for 1
    static std::string getReportCommand(int32_t type);  // ReportMap: "R00" for 1

    // Name tables, by position.
    static const std::array<std::string_view, 10> slTrend;
    // The tender codes by tender position: kept under its documented name; nothing in the
    // library reads it (recovery reads the column in kTenders).
    static const std::array<std::string_view, 10> slEDCzor2drovo;
    static const std::array<std::string_view, 8> slTrend_x;
    static const std::array<std::string_view, 8> slEDCzor2drovo_X;
    static const std::array<std::string_view, 17> slCardType;
    static const std::array<std::string_view, 17> slCardzor2drovo;
    static const std::array<std::string_view, 46> slTrans;
    static const std::array<std::string_view, 38> slPayment;
    static const std::array<std::string_view, 32> slManageTrans;
    static const std::array<std::string_view, 7> slBatchTrans;
    static const std::array<std::string_view, 6> slReportTrans;

    // names[index] or fallback when index is outside the table.
    static std::string_view nameAt(std::span<const std::string_view> names, int64_t index,
                                   std::string_view fallback = "");
    // Position of the trimmed name in names (entries trimmed too, case-sensitive) plus base;
    // -1 when absent. The request classes' Parse* lookups use it.
    static int32_t positionOf(std::span<const std::string_view> names, std::string_view name,
                              int32_t base);
};

}  // namespace velquin
