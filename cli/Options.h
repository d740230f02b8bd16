#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/NamedOptions.h"
#include "cli/SettingOptions.h"

namespace velquin::cli {

// A request property to set, in command-line order (a later one wins).
struct Assignment {
    std::string option;    // as given: "--set", "--tender", "--amount"
    std::string property;  // the property's name
    std::string value;     // the text; for a lookup option the name still to be looked up
};

// What the command line asks for. Values are kept as text; the request properties and the
// lookups are checked when the request is built (see Request.h).
struct Options {
    Command command = Command::Help;
    std::string helpTopic;  // Help: "" for the overview, or a command name
    bool json = false;
    bool showCardData = false;      // print card data of the reply in the clear
    std::vector<OptionValue> link;  // link options (transactions, config)
    std::vector<OptionValue> log;   // log options (config)
    std::vector<Assignment> assignments;
    std::vector<std::string> files;  // sig2pic: the signature file and the picture
    std::string pictureType;         // sig2pic --type; "" is BMP
    // recover: "--all", or the ECRRefNum given, or the journal id of --id; acknowledge: the
    // ECRRefNum or the journal id.
    bool recoverAll = false;
    std::string recoverECRRefNum, recoverId;
    bool unacknowledged = false;  // pending --unacknowledged
};

struct ParsedOptions {
    Options options;
    std::string error;  // "" when the command line is usable
};

// Reads the arguments after the program name. An option's value follows it ("--ip HOST") or
// is joined with "=" ("--ip=HOST"). Never throws; an unusable command line gives a message.
ParsedOptions parseOptions(std::span<const std::string> args);

// The command called `name` ("payment", ..., "sig2pic"), if there is one.
bool commandNamed(std::string_view name, Command& command);
std::string_view commandName(Command command);

}  // namespace velquin::cli
