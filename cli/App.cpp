/*
 * Runs one velquin-cli command line: parses it, reports a parse error, or hands the options to the
 * function for the chosen command and returns its exit status. Help and version are answered here.
 */
#include "cli/App.h"

#include <cstdio>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Help.h"
#include "cli/Options.h"

#ifndef VELQUIN_VERSION
// Used when the build does not define a version.
#define VELQUIN_VERSION "unknown"
#endif

namespace velquin::cli {

int run(std::span<const std::string> args) {
    ParsedOptions parsed = parseOptions(args);
    const Options& options = parsed.options;
    // Checked before the switch, so a faulty command line never starts a command.
    if (!parsed.error.empty()) {
        // The hint names the command if there is one: "velquin-cli payment --help", otherwise
        // "velquin-cli --help".
        std::string topic(commandName(options.command));
        std::fprintf(stderr, "velquin-cli: %s\nTry \"velquin-cli %s%s--help\".\n",
                     parsed.error.c_str(), topic.c_str(), topic.empty() ? "" : " ");
        return kFailed;
    }
    switch (options.command) {
        case Command::Help: {
            // Preset, so a topic that commandNamed leaves unchanged shows the help for Help.
            Command topic = Command::Help;
            commandNamed(options.helpTopic, topic);
            std::fputs(commandHelp(topic).c_str(), stdout);
            return 0;
        }
        case Command::Version:
            std::printf("velquin-cli %s\n", VELQUIN_VERSION);
            return 0;
        case Command::Config:
            return runConfig(options);
        case Command::Sig2Pic:
            return runSig2Pic(options);
        case Command::Pending:
            return runPending(options);
        case Command::Recover:
            return runRecover(options);
        case Command::Acknowledge:
            return runAcknowledge(options);
        case Command::Payment:
        case Command::Manage:
        case Command::Batch:
        case Command::Report:
            break;
    }
    return runTransaction(options);
}

}  // namespace velquin::cli
