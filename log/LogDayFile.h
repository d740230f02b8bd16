#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "log/LogFile.h"

namespace velquin {

// The log file a writer kept open, handed on to the next writer of the same owner (the next
// transaction of a Velquin object), which writes on it while the name still leads to that
// very file instead of opening it again.
struct KeptLogFile {
    int fd = -1;
    std::string path;
    LogFileIdentity identity;
};

// The day's log file as one writer appends to it: opened at the first record (or taken over
// from the previous writer, see release) and kept open while the writer lives, so a record
// costs one append write, which the system puts whole at the end of the file also between
// the records of other writers and processes. A full part makes the day go on in its next
// part; once every part is full the day is closed for this writer. A file that cannot be
// kept open is written through appendLogRecord (its lock and bounded retries).
class LogDayFile {
  public:
    LogDayFile() = default;
    ~LogDayFile();
    LogDayFile(const LogDayFile&) = delete;
    LogDayFile& operator=(const LogDayFile&) = delete;

    enum class Appended {
        Done,       // written, or lost to a file that could not be written
        DayClosed,  // the day was closed already: nothing written
        DayFull,    // this record found every part full: the day is closed now
    };
    // Appends record (a whole line) to the day whose first part is path. A new path (the
    // next day, another name) starts again at its first part.
    Appended append(const std::string& path, std::string_view record);

    // The open file when it is the first part of path's day, for the next writer; else the
    // file this one was given and did not use.
    KeptLogFile release(const std::string& path);
    void reuse(KeptLogFile file);

    void setBounds(const LogDayBounds& bounds) { m_day = bounds; }
    const LogDayBounds& bounds() const { return m_day; }

  private:
    bool appendToOpenFile(std::string_view record, bool& dayFull);
    bool openFile(const std::string& path, bool& dayFull);
    void closeFile();

    int m_fd = -1;               // part m_part of m_partOf, open while the writer lives
    int64_t m_size = 0;          // its length as far as this writer knows
    LogFileIdentity m_identity;  // which file m_fd is
    KeptLogFile m_kept;          // a file of the previous writer, until the first record
    std::string m_partOf;        // the first part's name of the day m_part belongs to
    int m_part = 0;              // part the last record went to (see logFilePart)
    LogDayBounds m_day;          // how much a day's log may hold
    bool m_dayClosed = false;    // m_partOf's day reached m_day: no further record goes to it
};

}  // namespace velquin
