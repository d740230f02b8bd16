#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velquin::logtext {

// The text of log records: how a record line is laid out, control bytes written as "[xx]",
// the local time stamp and the thread id. Nothing here writes a file.

// Appends text with every byte below 0x20 written as "[xx]" (two lowercase hex digits).
void appendEscaped(std::string& out, std::string_view text);

// Bytes 0x20..0x7F as themselves, any other byte as "[xx]" (Log::bracketText).
std::string bracketText(std::string_view bytes);

// Today's local date as yyyyMMdd, and as a date.
std::string dateStamp();
std::chrono::year_month_day today();

// What one record line holds beside its level and text.
struct RecordFields {
    std::string_view client;    // client id, escaped already
    std::string_view file;      // "Velquin"
    int32_t line = 0;           // __LINE__ of the caller
    std::string_view function;  // "Velquin::Velquin::ProcessTrans"
    std::string_view com;       // the link address, escaped already
};

// record becomes the whole line, CR LF included:
// "{client}[yyyy-MM-dd HH:mm:ss:fff]ERROR:[file-line ] function [ tid ] {com} : text".
// text is escaped and masked already; file and function are escaped here.
void formatRecord(std::string& record, bool error, const RecordFields& fields,
                  std::string_view text);

}  // namespace velquin::logtext
