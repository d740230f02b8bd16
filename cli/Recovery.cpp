// pending, recover and acknowledge: the journal's payments whose outcome nobody knows,
// the terminal's answer about each of them, and the application's word that it booked one.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/SettingOptions.h"
#include "velquin/ResultText.h"
#include "velquin/velquin.h"

namespace velquin::cli {

namespace {

// "Name=value" for every member with a value, blank-separated, on one line.
std::string line(const EntryMembers& members) {
    // Stays empty until the first member that has a value, which is how the blank goes between
    // pairs and never in front; with every value empty the entry still gives a bare line end.
    std::string out;
    for (const auto& [name, value] : members) {
        if (value.empty()) continue;
        if (!out.empty()) out += " ";
        out += name + "=" + oneLine(value);
    }
    return out + "\n";
}

// Turns each journal entry into name and value pairs first, so the JSON and the text form show the
// same members. Without entries the text form prints nothing.
template <class Entry>
void print(const Options& options, const std::vector<Entry>& entries) {
    std::vector<EntryMembers> objects;
    for (const Entry& e : entries) objects.push_back(entryMembers(e));
    std::string out;
    if (options.json) {
        out = entriesJson(objects);
    } else {
        for (const EntryMembers& members : objects) out += line(members);
    }
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
}

// The link settings of commsetting.ini with the command line's over them.
void applyLink(Velquin& pos, const Options& options) {
    if (!options.link.empty()) pos.setCommSetting(currentLinkSettings(pos, options.link));
}

// Returns the exit status so that a caller can report and leave in one statement; the callers do
// so before they print, which keeps stdout empty on failure.
int failed(const std::string& error) {
    std::fprintf(stderr, "velquin-cli: %s\n", error.c_str());
    return kFailed;
}

}  // namespace

// The exit status tells a script whether anything is still open, even though the listing itself
// succeeded.
int runPending(const Options& options) {
    Velquin pos;  // reads commsetting.ini
    applyLink(pos, options);
    std::string error;
    bool open = false;
    if (options.unacknowledged) {
        std::vector<UnacknowledgedTransaction> entries = pos.UnacknowledgedTransactions(&error);
        if (!error.empty()) return failed(error);
        // This list can also hold payments whose outcome is known, so one entry with "Unknown" is
        // needed for kUnknown; in the pending list below any entry is enough.
        for (const UnacknowledgedTransaction& e : entries) open = open || e.Outcome == "Unknown";
        print(options, entries);
    } else {
        std::vector<PendingTransaction> pending = pos.PendingTransactions(&error);
        if (!error.empty()) return failed(error);
        open = !pending.empty();
        print(options, pending);
    }
    return open ? kUnknown : kApproved;
}

int runRecover(const Options& options) {
    Velquin pos;
    applyLink(pos, options);
    // An empty string is what --all passes on. Without --all, the id or the ECRRefNum must
    // therefore be non-empty here, or the call would be the same as --all. The id wins when both
    // are given.
    const std::string which = options.recoverAll           ? std::string()
                              : !options.recoverId.empty() ? options.recoverId
                                                           : options.recoverECRRefNum;
    std::string error;
    std::vector<RecoveryResult> results = pos.RecoverTransactions(which, &error);
    if (!error.empty()) return failed(error);
    bool open = false;
    for (const RecoveryResult& r : results) {
        // One unresolved payment decides the status: two resolved and one Unknown still give
        // kUnknown.
        open = open || r.Resolution == RecoveryResolution::Unknown;
    }
    print(options, results);
    return open ? kUnknown : kApproved;
}

int runAcknowledge(const Options& options) {
    Velquin pos;
    applyLink(pos, options);
    std::string error;
    const std::string which =
        !options.recoverId.empty() ? options.recoverId : options.recoverECRRefNum;
    if (!pos.AcknowledgeTransaction(which, &error)) return failed(error);
    return kApproved;
}

}  // namespace velquin::cli
