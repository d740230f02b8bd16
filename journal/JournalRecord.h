#pragma once

// One line of the transaction journal: a flat JSON object whose members are all strings,
// e.g. {"id":"2612241311000001","event":"sent","time":"2026-12-24T13:11:00.123Z",...}.
// Members keep the order they were written in.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velquin {

struct JournalRecord {
    std::vector<std::pair<std::string, std::string>> members;

    // The value of `key`, "" when absent.
    std::string get(std::string_view key) const;
    void set(std::string key, std::string value);

    // The record as one JSON line, without the line end.
    std::string toLine() const;
    // A line written by toLine (or by a person keeping to the same form: blanks between
    // tokens allowed); nullopt for anything else, such as a line torn by a crash.
    static std::optional<JournalRecord> parse(std::string_view line);
};

}  // namespace velquin
