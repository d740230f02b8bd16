#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/IniText.h"

// The byte-level settings-file engine. Names, sections, keys and values are byte strings
// (the caller chooses the encoding); the format itself is described in IniText.h.
// Nothing is cached: every call loads, parses and (for writes) rewrites the file.
// No locks: two writers at the same moment may lose one change (the last rename wins),
// but a reader never sees a half-written file, except where a file has to be rewritten in
// place (FileReplace.h says when).
namespace velquin {

using ini::end_of_string;
using ini::left_barce;
using ini::newline;
using ini::right_brace;

// Longest value a text read returns, and the bytes an integer read converts.
inline constexpr int INI_VALUE_SIZE = 4096;
inline constexpr int INI_INT_TEXT_SIZE = 32;

// Loads the first ini::MAX_TEXT bytes of file into buf, CR LF pairs read as LF.
// Returns 1, or 0 when the file cannot be opened or read (buf empty, *file_size 0).
// *truncated tells whether the file is longer than what was loaded.
int load_ini_file(const char* file, std::string& buf, int* file_size, bool* truncated = nullptr);

// Looks up (section, key) in buf; offsets as in ini::Lookup (sec_e is the insertion
// point), each -1 when not found. Returns 1 when the key was found.
int parse_file(const char* section, const char* key, const std::string& buf, int* sec_s, int* sec_e,
               int* key_s, int* key_e, int* value_s, int* value_e);

// Reads (section, key) of file into value (at most size - 1 bytes, NUL-terminated).
// Returns 1 when found; otherwise 0 with default_value copied (cut the same way).
// A file that cannot be opened reads as empty.
int read_profile_string(const char* section, const char* key, char* value, int size,
                        const char* default_value, const char* file);

// Sets (section, key) = value in file, creating the file if needed. Only the first line
// of section, key and value is stored. Returns 1, or throws SettingsError with the file
// unchanged: "opne  file ,errno=" + file + errno when the old file cannot be read or the
// new one cannot be created; "write  file ,errno=" + file + errno when writing or
// replacing fails, or EFBIG when the file is or would become larger than ini::MAX_TEXT.
int write_profile_string(const char* section, const char* key, const char* value, const char* file);

struct IniEntry {
    std::string key;
    std::string value;
};

// Sets every entry of entries in section, in order, as write_profile_string would one
// after the other, but replaces file once: all of them take effect or none. Throws as
// write_profile_string does; a path that is no regular file (a FIFO, a device) gives the
// "opne" error with EINVAL and is left alone.
int write_profile_strings(const char* section, const std::vector<IniEntry>& entries,
                          const char* file);

// One settings file and one section; every read and write is a complete operation on the
// file. Cheap to create; not shared between threads.
class IniFile {
  public:
    explicit IniFile(std::string fileName, std::string section = "");
    virtual ~IniFile();

    const std::string& getFileName() const { return m_fileName; }
    const std::string& getSection() const { return m_section; }
    void setSection(std::string section) { m_section = std::move(section); }

    // The value (cut to INI_VALUE_SIZE - 1 bytes), or default_value when the file cannot
    // be opened or the key is not found.
    std::string read(const std::string& key, const std::string& default_value) const;
    std::string read(const std::string& key, const char* default_value) const {
        return read(key, std::string(default_value));
    }
    // The first INI_INT_TEXT_SIZE - 1 bytes of the value as a leading-digit number
    // ("12abc" 12, "abc" 0, clamped to int32), or default_value when not found.
    int32_t read(const std::string& key, int32_t default_value) const;
    // The value when the key is found (cut like read), nothing otherwise.
    std::optional<std::string> find(const std::string& key) const;

    // Writes key=value; true on success, otherwise throws SettingsError.
    bool write(const std::string& key, const std::string& value);
    bool write(const std::string& key, const char* value) { return write(key, std::string(value)); }
    // Writes the number as signed decimal text.
    bool write(const std::string& key, int32_t value);
    // Writes all entries in one replacement of the file (write_profile_strings).
    bool write(const std::vector<IniEntry>& entries);

  private:
    std::string m_fileName;
    std::string m_section;
};

}  // namespace velquin
