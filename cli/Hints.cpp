/*
 * Turns results, status values and conversion codes into sentences for a person. resultHint() goes
 * from the special to the general: success gives nothing, a time-out and an unusable time-out
 * setting have wording of their own, then the result message is looked up in a table of advice
 * whose placeholders are filled from the link settings. A message without advice is shown only
 * when it carries a detail. The functions return text and print nothing.
 */
#include "cli/Hints.h"

#include <array>
#include <string_view>

#include "platform/console/SerialAdvice.h"

namespace velquin::cli {

namespace {

// The views point at string literals, so the table owns no memory.
struct Advice {
    // Compared whole and case-sensitively, so an entry must repeat the library's text exactly; two
    // entries here differ in style for that reason.
    std::string_view msg;  // ProcessTransResult::Msg
    // What to do; "{ip}", "{port}", "{serial}", "{comm}" are filled in, and "{ports}" with
    // how this system names its serial ports.
    std::string_view hint;
};

// The result messages a person can act on, and how.
constexpr auto kAdvice = std::to_array<Advice>({
    {"CONNECT ERROR",
     "is the terminal (or velquin-sim) listening at {ip}:{port}? Check --ip and --port, or "
     "run velquin-cli config"},
    {"CONNECT INITIALIZE ERROR", "check --ip ({ip}): a host name or four numbers 0 to 255"},
    {"SSL CONNECT ERROR",
     "is the terminal listening with TLS at {ip}:{port}? A terminal with a certificate of its "
     "own needs --ca-file"},
    {"SSL CONNECT INITIALIZE ERROR", "check --ca-file: a PEM file of certificate authorities"},
    {"IP ERROR", "check --ip ({ip}): the host name could not be resolved"},
    {"IP FORMAT ERROR", "check --ip ({ip}): a host name or four numbers 0 to 255"},
    {"IP NOT SET", "pass --ip HOST or run velquin-cli config --ip HOST"},
    {"PORT NOT SET", "pass --port N or run velquin-cli config --port N"},
    {"PORT SET ERROR", "--port takes a number 1 to 65535, not \"{port}\""},
    {"PORT FORMAT ERROR", "--port takes a number 1 to 65535, not \"{port}\""},
    {"OPEN PORT FAILED", "check --serial ({serial}; {ports}"},
    {"SERIALPORT SET ERROR", "--serial takes COM1, COM2, ... or a device path, not \"{serial}\""},
    {"COMM TYPE NOT SET",
     "pass --comm TCP (or UART, SSL, HTTP, HTTPS) or run velquin-cli config --comm TCP"},
    {"Communicate type not set",
     "--comm takes UART, TCP, SSL, HTTP or HTTPS, not \"{comm}\"; or run velquin-cli config"},
});

// Replaces every `name` in `text`. The search resumes behind the inserted value, so a value that
// itself contains `name` is not expanded again and cannot keep the loop running. `name` must not
// be empty.
void replaceAll(std::string& text, std::string_view name, const std::string& value) {
    for (size_t at = text.find(name); at != std::string::npos;
         at = text.find(name, at + value.size())) {
        text.replace(at, name.size(), value);
    }
}

// With the host pos1 and the port 10009, "at {ip}:{port}?" becomes "at pos1:10009?". A placeholder
// without a call here would reach the user as written, so a new one in the table needs its own
// line.
std::string filled(std::string_view hint, const CommSetting& link) {
    std::string text(hint);
    replaceAll(text, "{ip}", link.getDestIP());
    replaceAll(text, "{port}", link.getDestPort());
    replaceAll(text, "{serial}", link.getSerialPort());
    replaceAll(text, "{comm}", link.getCommType());
    replaceAll(text, "{ports}", platform::serialPortAdvice());
    return text;
}

// One finished line with the program's name in front, which marks it as the tool's own when stderr
// is mixed with other output.
std::string line(const std::string& text) {
    return "velquin-cli: " + text + "\n";
}

// The detail is optional: "CONNECT ERROR" stays as it is without one and becomes "CONNECT ERROR:
// ..." with one.
std::string withDetail(const ProcessTransResult& result) {
    return result.Detail.empty() ? result.Msg : result.Msg + ": " + result.Detail;
}

}  // namespace

std::string resultHint(const ProcessTransResult& result, const CommSetting& link,
                       const std::optional<std::string>& settingsMissingIn) {
    if (result.Code == ProcessTransResultCode::OK) return "";
    // Decided by the code alone, before any message is looked at. The text names the time-out that
    // was in force, since raising it is the advice.
    if (result.Code == ProcessTransResultCode::TimeOut) {
        return line("no answer within " + link.getTimeOut() + " ms" +
                    (result.Detail.empty() ? "" : " (" + result.Detail + ")")) +
               line("hint: batch close and signatures take longer than a sale: raise --timeout");
    }
    // Kept out of the table because the advice depends on more than the message: whether a
    // time-out was given at all, and whether a settings file was found.
    if (result.Msg == "TIMEOUT SET ERROR") {
        if (link.getTimeOut().empty() && settingsMissingIn) {
            // Nothing was set because nothing was read: say so, not just what is missing.
            return line("no commsetting.ini in " + *settingsMissingIn +
                        " (the settings are read from the working directory) and no --timeout") +
                   line(
                       "hint: run velquin-cli config --comm TCP --ip HOST --port N --timeout MS "
                       "in this folder, or pass those options with the command");
        }
        if (link.getTimeOut().empty()) {
            return line("no time-out set") +
                   line(
                       "hint: pass --timeout MS (60000 is a minute) or run velquin-cli config "
                       "--timeout MS");
        }
        // Reached only with a time-out that is not empty, so quoting it shows the user what was
        // refused.
        return line("the time-out \"" + link.getTimeOut() + "\" is not usable") +
               line("hint: --timeout takes milliseconds above 0, or -1 for none");
    }
    // At most one hint is given: the first entry with this message ends the search.
    for (const Advice& advice : kAdvice) {
        if (result.Msg == advice.msg) {
            return line(withDetail(result)) + line("hint: " + filled(advice.hint, link));
        }
    }
    // No advice is known for the message. A detail is still worth showing; without one the result
    // stands for itself and nothing is added.
    return result.Detail.empty() ? "" : line(withDetail(result));
}

// Only the value 1 is explained. Another one, such as 7, is given as the bare number: "terminal
// status 7".
std::string statusText(int32_t status) {
    std::string text = "terminal status " + std::to_string(status);
    // The value the terminal (and velquin-sim) reports while it waits for a card.
    if (status == 1) text += " (waiting for the card)";
    return text;
}

// The same codes as in the help of sig2pic, 0 and -1 to -6. Any other value gets the general text,
// so the caller always has something to print.
std::string conversionText(int32_t code) {
    switch (code) {
        case 0:
            return "picture written";
        case -1:
            return "the signature file cannot be read";
        case -2:
            return "no picture file name";
        case -3:
            return "unknown picture type: bmp, ico, jpg or png";
        case -4:
            return "the signature holds no pen positions";
        case -5:
            return "the signature is too large for a picture";
        case -6:
            return "the picture cannot be written";
        default:
            return "conversion failed";
    }
}

}  // namespace velquin::cli
