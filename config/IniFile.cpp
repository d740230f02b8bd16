#include "config/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "config/FileReplace.h"
#include "platform/Files.h"
#include "velquin/SettingsError.h"

namespace velquin {

namespace {

std::string_view orEmpty(const char* s) {
    return s ? std::string_view(s) : std::string_view();
}

[[noreturn]] void raiseOpen(const std::string& file, int error) {
    throw SettingsError("opne  file ,errno=" + file + std::to_string(error));
}

[[noreturn]] void raiseWrite(const std::string& file, int error) {
    throw SettingsError("write  file ,errno=" + file + std::to_string(error));
}

// Copies src into dst (size bytes), cut to size - 1 bytes and NUL-terminated.
void copyCut(char* dst, int size, std::string_view src) {
    const size_t n = std::min(src.size(), static_cast<size_t>(size) - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

}  // namespace

int load_ini_file(const char* file, std::string& buf, int* file_size, bool* truncated) {
    buf.clear();
    if (file_size) *file_size = 0;
    if (truncated) *truncated = false;
    FileHead head;
    if (file == nullptr || readFileHead(file, ini::MAX_TEXT, head) != 0) return 0;
    buf = ini::decodeLineEnds(head.bytes);
    if (file_size) *file_size = static_cast<int>(buf.size());
    if (truncated) *truncated = head.truncated;
    return 1;
}

int parse_file(const char* section, const char* key, const std::string& buf, int* sec_s, int* sec_e,
               int* key_s, int* key_e, int* value_s, int* value_e) {
    const ini::Lookup at = ini::lookup(buf, orEmpty(section), orEmpty(key));
    auto put = [](int* out, int64_t v) {
        if (out) *out = static_cast<int>(v);
    };
    put(sec_s, at.sec_s);
    put(sec_e, at.sec_e);
    put(key_s, at.key_s);
    put(key_e, at.key_e);
    put(value_s, at.value_s);
    put(value_e, at.value_e);
    return at.found ? 1 : 0;
}

int read_profile_string(const char* section, const char* key, char* value, int size,
                        const char* default_value, const char* file) {
    if (value == nullptr || size <= 0) return 0;
    std::string buf;
    int fileSize = 0;
    if (load_ini_file(file, buf, &fileSize)) {
        const ini::Lookup at = ini::lookup(buf, orEmpty(section), orEmpty(key));
        if (at.found) {
            const auto start = static_cast<size_t>(at.value_s);
            const auto end = static_cast<size_t>(at.value_e);
            copyCut(value, size, std::string_view(buf).substr(start, end - start));
            return 1;
        }
    }
    copyCut(value, size, orEmpty(default_value));
    return 0;
}

int write_profile_strings(const char* section, const std::vector<IniEntry>& entries,
                          const char* file) {
    const std::string name(orEmpty(file));
    const std::string target = ini::replacementTarget(name);

    // The old text; a missing file counts as empty, an unreadable one is an error
    // (rewriting it from nothing would lose its other settings), and so is anything but a
    // regular file (a FIFO or a device is never replaced by a settings file).
    FileHead head;
    std::optional<unsigned> mode;
    if (int error = readFileHead(target, ini::MAX_TEXT, head)) {
        if (error != ENOENT) raiseOpen(name, error);
    } else {
        // Replacing by rename needs only the folder's permission; keep the file's own
        // write protection as opening it for writing would.
        if (int error = platform::checkWritable(target)) raiseOpen(name, error);
        mode = head.mode;
    }
    // A file beyond the buffer cannot be rewritten without losing its tail.
    if (head.truncated) raiseWrite(name, EFBIG);

    // Every key is set on the text in turn, and the file is replaced once: a crash leaves
    // either the old settings or all of the new ones.
    std::string text = ini::decodeLineEnds(head.bytes);
    const std::string_view sectionLine = ini::firstLine(orEmpty(section));
    for (const IniEntry& entry : entries)
        text =
            ini::rewrite(text, sectionLine, ini::firstLine(entry.key), ini::firstLine(entry.value));
    const std::string bytes = ini::encodeLineEnds(text);
    if (bytes.size() > ini::MAX_TEXT) raiseWrite(name, EFBIG);

    ini::removeLeftovers(target);
    const ini::ReplaceResult result = ini::replaceFile(target, bytes, mode);
    if (result.stage == ini::ReplaceResult::OpenFailed) raiseOpen(name, result.error);
    if (result.stage == ini::ReplaceResult::WriteFailed) raiseWrite(name, result.error);
    return 1;
}

int write_profile_string(const char* section, const char* key, const char* value,
                         const char* file) {
    return write_profile_strings(section,
                                 {{std::string(orEmpty(key)), std::string(orEmpty(value))}}, file);
}

IniFile::IniFile(std::string fileName, std::string section)
    : m_fileName(std::move(fileName)), m_section(std::move(section)) {}

IniFile::~IniFile() = default;

std::optional<std::string> IniFile::find(const std::string& key) const {
    std::string buf;
    if (!load_ini_file(m_fileName.c_str(), buf, nullptr)) return std::nullopt;
    const ini::Lookup at = ini::lookup(buf, m_section, key);
    if (!at.found) return std::nullopt;
    // Cut to the value size as read_profile_string cuts, but never at a NUL byte inside:
    // the value as cut there would be another one (an address, a device), so it is kept
    // whole for the checks of its user to refuse.
    const auto start = static_cast<size_t>(at.value_s);
    const auto end = static_cast<size_t>(at.value_e);
    return buf.substr(start, std::min<size_t>(end - start, INI_VALUE_SIZE - 1));
}

std::string IniFile::read(const std::string& key, const std::string& default_value) const {
    std::optional<std::string> value = find(key);
    return value ? *value : default_value;
}

int32_t IniFile::read(const std::string& key, int32_t default_value) const {
    char value[INI_INT_TEXT_SIZE];
    if (!read_profile_string(m_section.c_str(), key.c_str(), value, INI_INT_TEXT_SIZE, "",
                             m_fileName.c_str())) {
        return default_value;
    }
    return ini::leadingInt(value);
}

bool IniFile::write(const std::string& key, const std::string& value) {
    return write_profile_string(m_section.c_str(), key.c_str(), value.c_str(),
                                m_fileName.c_str()) == 1;
}

bool IniFile::write(const std::vector<IniEntry>& entries) {
    return write_profile_strings(m_section.c_str(), entries, m_fileName.c_str()) == 1;
}

bool IniFile::write(const std::string& key, int32_t value) {
    return write(key, std::to_string(value));
}

}  // namespace velquin
