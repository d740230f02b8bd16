/*
 * Runs the two commands that carry out no transaction: config, which saves link and log options to
 * their ini files, and sig2pic, which converts a signature file to a picture. Both report failures
 * on stderr and return kFailed, or 0 when done.
 */
#include <cstdio>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Hints.h"
#include "cli/LinkValues.h"
#include "cli/SettingOptions.h"
#include "velquin/velquin.h"

namespace velquin::cli {

int runConfig(const Options& options) {
    // Every value is checked before anything is written, so a refused one changes no file.
    std::string refused;
    for (const auto& [option, value] : options.link) {
        refused = checkLinkValue(option, value);
        if (!refused.empty()) break;
    }
    // Filled by the check and written later, so the log values are parsed only once.
    LogUpdate logKeys;
    if (refused.empty()) refused = logSettings(options.log, logKeys);
    if (!refused.empty()) {
        std::fprintf(stderr, "velquin-cli: %s\n", refused.c_str());
        return kFailed;
    }
    try {
        if (!options.link.empty()) {
            CommSetting link = givenLinkSettings(options.link);
            link.saveFile();
            std::puts("velquin-cli: wrote commsetting.ini");
        }
        // The files are saved one after the other: if this save throws, commsetting.ini has
        // already been written.
        if (!options.log.empty()) {
            saveLogSettings(logKeys);
            std::puts("velquin-cli: wrote LogSetting.ini");
        }
    } catch (const SettingsError& error) {
        std::fprintf(stderr, "velquin-cli: cannot save the settings: %s\n", error.what());
        return kFailed;
    }
    return 0;
}

int runSig2Pic(const Options& options) {
    ManageRequest converter;
    // The parser lets sig2pic through only with exactly two files, the signature first and the
    // picture second.
    int32_t code =
        converter.ConvertSigToPic(options.files[0], options.pictureType, options.files[1]);
    if (code != 0) {
        std::fprintf(stderr, "velquin-cli: cannot convert %s: %s (code %d)\n",
                     options.files[0].c_str(), conversionText(code).c_str(),
                     static_cast<int>(code));
        return kFailed;
    }
    std::printf("velquin-cli: wrote %s\n", options.files[1].c_str());
    return 0;
}

}  // namespace velquin::cli
