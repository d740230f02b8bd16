/*
 * Builds the help texts of velquin-cli as strings and leaves the printing to the caller.
 * commandHelp() chooses by command: the four transaction commands share one template over their
 * request type, and the others have a text function of their own. Shortcut options, link options,
 * log options and request properties are read from their tables, so those lists follow the tables,
 * while usage lines, examples and exit statuses are written out by hand. optionLine() and
 * wrapped() do the layout for all of them: help starts at column 24 and long name lists break at
 * kWidth.
 */
#include "cli/Help.h"

#include <span>
#include <string_view>

#include "cli/Options.h"
#include "cli/SettingOptions.h"
#include "velquin/Properties.h"

namespace velquin::cli {

namespace {

// Counted in chars, indent included and line break excluded, so a full line holds exactly 80. Only
// wrapped() keeps to it; optionLine() does not measure its help text.
constexpr size_t kWidth = 80;

// `items` joined by `separator`, wrapped at kWidth, every line starting with `indent`.
std::string wrapped(std::span<const std::string> items, std::string_view indent,
                    std::string_view separator) {
    std::string out;
    std::string line(indent);
    bool empty = true;
    for (size_t i = 0; i < items.size(); ++i) {
        // The separator becomes part of the item before the width is measured, so a comma can
        // neither start a line nor push one past the limit. The last item gets none.
        std::string item = items[i] + (i + 1 < items.size() ? std::string(separator) : "");
        // The 1 is the space put before the item. With 70 chars on the line, an item of 9 gives 80
        // and stays, while one of 10 gives 81 and moves to a new line. An item too long for any
        // line is not cut: it stands alone on its line, and the test of `empty` keeps a line of
        // bare indent from being written before it.
        if (!empty && line.size() + 1 + item.size() > kWidth) {
            out += line + "\n";
            line = std::string(indent);
            empty = true;
        }
        if (!empty) line += " ";
        line += item;
        empty = false;
    }
    // The last line is still open when the loop ends. Without items there is none, so the result
    // is empty and callers can append it unconditionally.
    if (!empty) out += line + "\n";
    return out;
}

// One entry in two columns, with the help starting at column 24. "--json" without an argument
// makes 9 chars with its indent and trailing space, and is padded to 24.
std::string optionLine(std::string_view option, std::string_view argument, std::string_view help) {
    std::string left = "  " + std::string(option) + " " + std::string(argument);
    // At 23 chars one space still parts the columns. From 24 on the help would touch the option,
    // so it moves to the next line, indented to the same column.
    if (left.size() < 24)
        left.resize(24, ' ');
    else
        left += "\n" + std::string(24, ' ');
    return left + std::string(help) + "\n";
}

// The link options; each argument is named by its key in commsetting.ini.
std::string linkHelp(std::string_view heading) {
    std::string out = std::string(heading) + "\n";
    // Walks the table of link options, so an option added there shows up in the help of each
    // command that prints this section.
    for (const LinkOption& link : linkOptions()) {
        out += optionLine(link.option, link.key, link.help);
    }
    return out;
}

// The properties of one request type, each marked by its kind. The request type cannot be deduced
// from an argument, so callers have to name it: propertyHelp<PaymentRequest>().
template <class Request>
std::string propertyHelp() {
    std::vector<std::string> items;
    for (const RequestProperty<Request>& property : requestProperties<Request>()) {
        // Three outcomes: "number" is marked (number), "text" stays bare as the heading says, and
        // whatever other kind there is counts as (optional).
        std::string_view kind = kindOf(property);
        items.push_back(std::string(property.name) + (kind == "number" ? "(number)"
                                                      : kind == "text" ? ""
                                                                       : "(optional)"));
    }
    return "Request properties for --set NAME=VALUE (text unless marked):\n" +
           wrapped(items, "  ", ",");
}

// The names the lookup of the request property `name` knows.
template <class Request>
std::span<const std::string_view> namesOf(std::string_view name) {
    // Exact, case-sensitive comparison; the first property with the name decides.
    for (const RequestProperty<Request>& property : requestProperties<Request>()) {
        if (property.name == name) return property.names;
    }
    // An unknown property gives an empty span, which makes namedHelp() list no names instead of
    // failing.
    return {};
}

// The shortcut options of `command`, each followed by the names it accepts when it has a lookup.
// Request has to be the request type that belongs to `command`, because the names are searched
// among the properties of Request.
template <class Request>
std::string namedHelp(Command command) {
    std::string out;
    for (const NamedOption& named : namedOptions(command)) {
        // A lookup takes precedence over fromFile when the placeholder is chosen. The property in
        // brackets ties the shortcut to the name that --set takes, as in "--amount VALUE" with
        // [Amount] at the end.
        out += optionLine(named.option, named.lookup ? "NAME" : (named.fromFile ? "FILE" : "VALUE"),
                          std::string(named.help) + " [" + std::string(named.property) + "]");
        // Without a lookup the value is free text or a file, so there are no names to list.
        if (named.lookup == nullptr) continue;
        std::vector<std::string> names;
        for (std::string_view name : namesOf<Request>(named.property)) {
            // An empty name would leave only a stray space, or a pair of quotes, in the list.
            if (name.empty()) continue;
            // A name with a space is shown in double quotes, the way it has to be typed for the
            // shell to pass it as one argument.
            names.push_back(name.find(' ') == std::string_view::npos
                                ? std::string(name)
                                : "\"" + std::string(name) + "\"");
        }
        // Indented two columns further than the help text above, so the names read as belonging to
        // it. The separator is empty because a quoted name already shows where it ends; wrapped()
        // still puts a space between names.
        out += wrapped(names, std::string(26, ' '), "");
    }
    return out;
}

// The whole page of a transaction command. Order of the parts: usage, shortcuts, --set, output
// options, link options, properties, example. `example` may span lines; its first line is indented
// here, and the following ones must bring their own indent.
template <class Request>
std::string transactionHelp(Command command, std::string_view what, std::string_view example) {
    std::string name(commandName(command));
    std::string out = "Usage: velquin-cli " + name + " [OPTIONS]\n\n" + std::string(what) +
                      "\n\nRequest options (applied in order; a later one wins):\n";
    // Shortcuts and --set stand under one heading because the parser puts both into the same list
    // of assignments, in the order typed.
    out += namedHelp<Request>(command);
    out += optionLine("--set", "NAME=VALUE", "any request property by its name");
    out += "\nOutput:\n";
    out += optionLine("--json", "", "one JSON object instead of the readable summary");
    out += optionLine("--show-card-data", "",
                      "card data of the reply in the clear (masked by default)");
    out += "\n" + linkHelp("Link options (override commsetting.ini of the working directory):");
    out += "\n" + propertyHelp<Request>();
    out += "\nExample:\n  " + std::string(example) + "\n";
    out +=
        "\nCtrl-C asks the terminal to cancel; a second Ctrl-C aborts (exit status 2).\n"
        "Status reports of the terminal are printed to stderr while the transaction runs.\n";
    return out;
}

// Both option lists come from their tables; only the frame around them is fixed text.
std::string configHelp() {
    std::string out =
        "Usage: velquin-cli config [LINK OPTIONS] [LOG OPTIONS]\n\n"
        "Writes the given link options into commsetting.ini and the given log options\n"
        "into LogSetting.ini, both in the working directory. Only the keys given are\n"
        "written; the others keep their values. Every value is checked first: nothing is\n"
        "written when one is refused.\n\n";
    out += linkHelp("Link options (keys of commsetting.ini):");
    out += "\nLog options (keys of LogSetting.ini):\n";
    for (const LogOption& log : logOptions()) out += optionLine(log.option, log.key, log.help);
    out +=
        "\nExample:\n  velquin-cli config --comm TCP --ip 192.168.1.20 --port 10009 "
        "--timeout 60000 \\\n      --log-level 0\n";
    return out;
}

// The result codes listed here are the ones conversionText() puts into words, so a change to one
// has to be made in the other as well.
std::string sig2picHelp() {
    return "Usage: velquin-cli sig2pic SIGNATURE PICTURE [--type TYPE]\n\n"
           "Converts a signature file the terminal returned into a picture. When that fails\n"
           "it says why on stderr, with the conversion's result code: -1 unreadable\n"
           "signature, -2 no picture name, -3 unknown type, -4 no pen positions, -5 too\n"
           "large, -6 cannot write. Exit status 0 when written, 2 otherwise.\n\n" +
           optionLine("--type", "TYPE", "bmp (default), ico, jpg or png") +
           "\nExample:\n  velquin-cli sig2pic img/receipt/signature.txt signature.png "
           "--type png\n";
}

// Uses the same link section as the transaction commands, since the parser accepts every link
// option for pending, recover and acknowledge too.
std::string pendingHelp() {
    return "Usage: velquin-cli pending [--unacknowledged] [--json] [LINK OPTIONS]\n\n"
           "Lists the payments of the transaction journal (--journal or JOURNAL in\n"
           "commsetting.ini) whose outcome nobody knows: the process ended before they did,\n"
           "or they ended with the outcome Unknown. With --unacknowledged: every payment\n"
           "whose result was not acknowledged as booked, pending or not, with its Outcome.\n"
           "Exit status 0 when none is pending, 4 when some are, 2 when the journal cannot\n"
           "be read.\n\n" +
           optionLine("--unacknowledged", "", "every entry not acknowledged, with its outcome") +
           optionLine("--json", "", "a JSON array of objects instead of one line each") + "\n" +
           linkHelp("Link options (override commsetting.ini of the working directory):") +
           "\nExample:\n  velquin-cli pending --journal /var/lib/pos/journal.jsonl\n";
}

// The usage line shows the three choices as alternatives, which is the rule the parser enforces:
// exactly one of --all, an ECRRefNum or --id.
std::string recoverHelp() {
    return "Usage: velquin-cli recover (--all | ECRREFNUM | --id ID) [--json] [LINK OPTIONS]\n\n"
           "Asks the terminal, with its local detail report, what became of journal entries\n"
           "and records each answer in the journal: Accepted or Refused (the terminal holds\n"
           "the payment), NotProcessed (it has no record: safe to run the payment again) or\n"
           "Unknown (the question failed; still pending). --all takes every pending entry.\n"
           "Exit status 0 when every entry was settled, 4 when one stays Unknown, 2 on an\n"
           "error.\n\n" +
           optionLine("--all", "", "every pending entry") +
           optionLine("--id", "ID", "the entry with this journal id") +
           optionLine("--json", "", "a JSON array of objects instead of one line each") + "\n" +
           linkHelp("Link options (override commsetting.ini of the working directory):") +
           "\nExample:\n  velquin-cli recover --all --comm TCP --ip 127.0.0.1 --port 10009\n";
}

// Unlike recover there is no --all here: each call has to name its entry, by ECRRefNum or by --id
// but not both.
std::string acknowledgeHelp() {
    return "Usage: velquin-cli acknowledge (ECRREFNUM | --id ID) [LINK OPTIONS]\n\n"
           "Records in the transaction journal that the result of the entry with this\n"
           "journal id, or of every entry with this ECRRefNum, is booked: pending\n"
           "--unacknowledged no longer lists it. Exit status 0 when recorded, 2 when no entry\n"
           "matches or the journal cannot be written.\n\n" +
           optionLine("--id", "ID", "the entry with this journal id") + "\n" +
           linkHelp("Link options (override commsetting.ini of the working directory):") +
           "\nExample:\n  velquin-cli acknowledge VQK7Q226122413110000 --journal "
           "/var/lib/pos/journal.jsonl\n";
}

}  // namespace

// The command list is typed by hand and not built from the parser's table of commands, so a new
// command has to be added in both places.
std::string overviewHelp() {
    return "Usage: velquin-cli COMMAND [OPTIONS]\n"
           "\n"
           "Runs one transaction with a payment terminal through the Velquin library.\n"
           "\n"
           "Commands:\n"
           "  payment   a payment (sale, return, void, ...) of any tender\n"
           "  manage    a device-management operation (variables, prompts, signatures, ...)\n"
           "  batch     a batch or store-and-forward operation (batch close, ...)\n"
           "  report    one of the terminal's reports\n"
           "  config    write commsetting.ini and LogSetting.ini\n"
           "  sig2pic   turn a stored signature into a picture\n"
           "  pending   list the journal's payments whose outcome is unknown\n"
           "  recover   ask the terminal what became of them\n"
           "  acknowledge  record that a journal entry's result is booked\n"
           "\n"
           "velquin-cli COMMAND --help shows every option of a command.\n"
           "velquin-cli --version prints the version.\n"
           "\n"
           "Exit status: 0 approved (result code 000000), 1 answered but not approved,\n"
           "2 error (also a bad command line), 3 time-out before the request went out,\n"
           "4 outcome unknown (the request may have reached the terminal: recover first).\n";
}

// Each transaction case pairs the command with its request type; a wrong pair would still compile
// but list the properties of another request.
std::string commandHelp(Command command) {
    switch (command) {
        case Command::Payment:
            return transactionHelp<PaymentRequest>(
                command, "Runs one payment transaction.",
                "velquin-cli payment --tender CREDIT --trans SALE --amount 100 \\\n"
                "      --comm TCP --ip 127.0.0.1 --port 10009 --timeout 60000");
        case Command::Manage:
            return transactionHelp<ManageRequest>(
                command, "Runs one device-management operation.",
                "velquin-cli manage --trans GETVAR --set VarName=sn --json");
        case Command::Batch:
            return transactionHelp<BatchRequest>(command,
                                                 "Runs one batch or store-and-forward operation.",
                                                 "velquin-cli batch --trans BATCHCLOSE --edc ALL");
        case Command::Report:
            return transactionHelp<ReportRequest>(
                command, "Asks the terminal for one report.",
                "velquin-cli report --trans LOCALTOTALREPORT --edc ALL --json");
        case Command::Config:
            return configHelp();
        case Command::Sig2Pic:
            return sig2picHelp();
        case Command::Pending:
            return pendingHelp();
        case Command::Recover:
            return recoverHelp();
        case Command::Acknowledge:
            return acknowledgeHelp();
        // These two have no page of their own and get the overview. They are listed instead of
        // covered by a default, so a compiler that checks switches over enums can point out a
        // command added later.
        case Command::Help:
        case Command::Version:
            break;
    }
    return overviewHelp();
}

}  // namespace velquin::cli
