/*
 * Parses the command line into Options. parseOptions() settles help, version and unknown commands
 * itself; for a known command it stores the command and hands the arguments to Reader, which fills
 * the same Options in place. Reader classifies each argument with kindOf(), which knows the
 * options each command has, takes a value where one is needed, and at the end checks rules that
 * concern the command line as a whole. Errors travel as text, an empty one meaning success, and
 * the first error ends the parsing.
 */
#include "cli/Options.h"

#include <array>

#include "cli/LinkValues.h"

namespace velquin::cli {

namespace {

struct CommandName {
    std::string_view name;
    Command command;
};

// Help and Version are absent on purpose of the lookups: commandNamed() does not find them, and
// commandName() gives an empty name for them.
constexpr auto kCommands = std::to_array<CommandName>({
    {"payment", Command::Payment},
    {"manage", Command::Manage},
    {"batch", Command::Batch},
    {"report", Command::Report},
    {"config", Command::Config},
    {"sig2pic", Command::Sig2Pic},
    {"pending", Command::Pending},
    {"recover", Command::Recover},
    {"acknowledge", Command::Acknowledge},
});

// The commands that send a request. Only they accept --set and --show-card-data.
bool isTransaction(Command command) {
    return command == Command::Payment || command == Command::Manage || command == Command::Batch ||
           command == Command::Report;
}

// pending, recover and acknowledge read the journal (recover reaches the terminal) with the
// link settings of a transaction.
bool isRecovery(Command command) {
    return command == Command::Pending || command == Command::Recover ||
           command == Command::Acknowledge;
}

// The commands that name one journal entry by its ECRRefNum or --id.
bool namesEntry(Command command) {
    return command == Command::Recover || command == Command::Acknowledge;
}

// What an option is to `command`; None when `command` has no such option.
enum class Kind {
    None,
    Help,
    Json,
    ShowCardData,
    Link,
    Log,
    Named,
    Set,
    Type,
    All,
    Id,
    Unacknowledged
};

// `option` must come without "=value". The fixed options are tested before the link, log and named
// tables, so a table entry with the same name would be hidden for the commands that have the fixed
// one.
Kind kindOf(Command command, std::string_view option) {
    // Wider than isTransaction(): the journal commands are included, which gives them --json and
    // the link options.
    const bool transaction = isTransaction(command) || isRecovery(command);
    if (option == "--help" || option == "-h") return Kind::Help;
    if (option == "--json" && transaction) return Kind::Json;
    if (option == "--show-card-data" && isTransaction(command)) return Kind::ShowCardData;
    if (option == "--all" && command == Command::Recover) return Kind::All;
    if (option == "--id" && namesEntry(command)) return Kind::Id;
    if (option == "--unacknowledged" && command == Command::Pending) return Kind::Unacknowledged;
    if (option == "--set" && isTransaction(command)) return Kind::Set;
    if (option == "--type" && command == Command::Sig2Pic) return Kind::Type;
    if (findLinkOption(option) != nullptr && (transaction || command == Command::Config)) {
        return Kind::Link;
    }
    if (findLogOption(option) != nullptr && command == Command::Config) return Kind::Log;
    if (findNamedOption(command, option) != nullptr) return Kind::Named;
    return Kind::None;
}

// True when `arg` ("--timeout", "--ip=h", "--help") is an option of `command`, so it cannot
// be the value of the option before it.
bool isOption(Command command, std::string_view arg) {
    // Anything else is free to be a value, above all "-1" for --timeout.
    if (arg != "-h" && !arg.starts_with("--")) return false;
    // Without "=" find() gives npos and substr() the whole argument. A text like "--foo" that the
    // command does not know counts as a value here.
    return kindOf(command, arg.substr(0, arg.find('='))) != Kind::None;
}

// Reads the arguments of one command, one at a time.
class Reader {
  public:
    // Keeps a view of the arguments and a reference to the options, so both must outlive the
    // reader. options.command must already be set, since run() judges each argument by it.
    Reader(std::span<const std::string> args, Options& options)
        : m_args(args), m_options(options) {}

    // Returns the first error, or an empty text. After an error the options may be partly filled.
    std::string run() {
        Command command = m_options.command;
        std::string_view name = commandName(command);
        // Index 0 is the command itself. The loop has no step of its own because the body moves
        // m_next, by one for a flag and by two for an option with a separate value.
        for (m_next = 1; m_next < m_args.size();) {
            const std::string& arg = m_args[m_next++];
            std::string option = arg;
            std::optional<std::string> joined;
            if (arg.starts_with("--")) {
                // Splits at the first "=" only: "--set=Amount=5" becomes the option --set with the
                // value "Amount=5". "--ip=" counts as a value that is given but empty.
                if (size_t eq = arg.find('='); eq != std::string::npos) {
                    option = arg.substr(0, eq);
                    joined = arg.substr(eq + 1);
                }
            }
            const Kind kind = kindOf(command, option);
            if (kind == Kind::Help) {
                // Drops everything read so far, so a request for help leaves no half-read
                // transaction behind. `name` survives the reset because it points into the command
                // table. An error in an earlier argument is still reported first.
                m_options = Options{};
                m_options.helpTopic = name;
                return "";
            }
            if (kind == Kind::Json) {
                // Refused because "--json=no" would otherwise switch the output on.
                if (joined) return "--json takes no value";
                m_options.json = true;
                continue;
            }
            if (kind == Kind::ShowCardData) {
                if (joined) return "--show-card-data takes no value";
                m_options.showCardData = true;
                continue;
            }
            if (kind == Kind::All) {
                if (joined) return "--all takes no value";
                m_options.recoverAll = true;
                continue;
            }
            if (kind == Kind::Unacknowledged) {
                if (joined) return "--unacknowledged takes no value";
                m_options.unacknowledged = true;
                continue;
            }
            // Positional arguments, a lone "-" among them. Other texts with a leading dash fall
            // through to the unknown-option error.
            if (!arg.starts_with("-") || arg == "-") {
                if (command == Command::Sig2Pic && m_options.files.size() < 2) {
                    m_options.files.push_back(arg);
                    continue;
                }
                // Only one ECRRefNum is taken; a second one is reported as unexpected. An empty
                // argument is refused, since an empty field means that none was given.
                if (namesEntry(command) && m_options.recoverECRRefNum.empty() && !arg.empty()) {
                    m_options.recoverECRRefNum = arg;
                    continue;
                }
                return "unexpected argument \"" + arg + "\"";
            }
            if (kind == Kind::None) {
                return "unknown option \"" + option + "\" for " + std::string(name);
            }

            std::string value;
            // A joined value is taken as it is, even when it looks like an option. Otherwise the
            // next argument is used up here, so the loop does not read it again.
            if (joined) {
                value = *joined;
            } else if (m_next < m_args.size() && !isOption(command, m_args[m_next])) {
                value = m_args[m_next++];
            } else if (m_next < m_args.size()) {
                // "--port --timeout 60000": the value was forgotten; an option of the command
                // is never taken as one (such a value can still be joined: --ext=--json).
                return option + " needs a value before \"" + m_args[m_next] + "\"";
            } else {
                return option + " needs a value";
            }

            if (kind == Kind::Link) {
                // Brought into the library's spelling here, the form checkLinkValue() expects.
                // Repeated options are all kept, in the order typed.
                m_options.link.emplace_back(option, canonicalLinkValue(option, value));
            } else if (kind == Kind::Log) {
                m_options.log.emplace_back(option, value);
            } else if (kind == Kind::Named) {
                // The lookup cannot fail here, as kindOf() found the same option before. Only the
                // property name and the raw text are stored; neither the option's lookup function
                // nor its file is used at this point.
                m_options.assignments.push_back(
                    {option, std::string(findNamedOption(command, option)->property),
                     std::move(value)});
            } else if (kind == Kind::Id) {
                // finish() recognizes a given id by its not being empty, so an empty one has to be
                // refused here.
                if (value.empty()) return "--id needs a journal id";
                m_options.recoverId = value;
            } else if (kind == Kind::Set) {
                size_t eq = value.find('=');
                // The name must not be empty, but the value may be: "Amount=" assigns an empty
                // text. Further "=" signs belong to the value.
                if (eq == std::string::npos || eq == 0) {
                    return "--set wants NAME=VALUE, not \"" + value + "\"";
                }
                m_options.assignments.push_back(
                    {option, value.substr(0, eq), value.substr(eq + 1)});
            } else {
                // Only Kind::Type is left at this point. A new kind that takes a value needs its
                // own branch above, or it would end up here as the picture type.
                m_options.pictureType = value;
            }
        }
        return finish();
    }

  private:
    // Rules that can be judged only once all arguments are read. Commands without a case have
    // none.
    std::string finish() const {
        switch (m_options.command) {
            case Command::Config:
                if (m_options.link.empty() && m_options.log.empty()) {
                    return "config needs at least one link or log option";
                }
                break;
            case Command::Recover: {
                // Counts the ways an entry was chosen. "--all --id 7" gives 2 and no choice gives
                // 0; both are refused.
                const int chosen = int(m_options.recoverAll) +
                                   int(!m_options.recoverECRRefNum.empty()) +
                                   int(!m_options.recoverId.empty());
                if (chosen != 1) return "recover needs one of --all, an ECRRefNum or --id ID";
                break;
            }
            case Command::Acknowledge:
                // Equal means both are given or neither is; exactly one is required.
                if (m_options.recoverECRRefNum.empty() == m_options.recoverId.empty()) {
                    return "acknowledge needs an ECRRefNum or --id ID";
                }
                break;
            case Command::Sig2Pic:
                // run() takes no third file, so a different count means that too few were given.
                if (m_options.files.size() != 2) {
                    return "sig2pic needs the signature file and the picture file";
                }
                break;
            default:
                break;
        }
        return "";
    }

    std::span<const std::string> m_args;
    Options& m_options;
    size_t m_next = 1;
};

}  // namespace

// The comparison is exact, so "Payment" is not found. `command` is left untouched when the name is
// unknown.
bool commandNamed(std::string_view name, Command& command) {
    for (const CommandName& entry : kCommands) {
        if (entry.name == name) {
            command = entry.command;
            return true;
        }
    }
    return false;
}

std::string_view commandName(Command command) {
    for (const CommandName& entry : kCommands) {
        if (entry.command == command) return entry.name;
    }
    return "";
}

// `args` starts with the command, without the program's name.
ParsedOptions parseOptions(std::span<const std::string> args) {
    ParsedOptions parsed;
    Options& options = parsed.options;
    if (args.empty()) {
        parsed.error = "no command given";
        return parsed;
    }
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        options.command = Command::Help;
        if (args.size() > 1) {
            // Serves only to check the name; the topic is kept as text. "help payment" and
            // "payment --help" thus set the same helpTopic. Arguments after the topic are ignored.
            Command topic;
            if (!commandNamed(args[1], topic)) {
                parsed.error = "no help on \"" + args[1] + "\": not a command";
            } else {
                options.helpTopic = args[1];
            }
        }
        return parsed;
    }
    if (first == "--version") {
        options.command = Command::Version;
        return parsed;
    }
    // Stores the command directly in the options, where Reader picks it up.
    if (!commandNamed(first, options.command)) {
        parsed.error = "unknown command \"" + first + "\"";
        return parsed;
    }
    parsed.error = Reader(args, options).run();
    return parsed;
}

}  // namespace velquin::cli
