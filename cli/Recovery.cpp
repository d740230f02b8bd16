// pending and recover: the journal's payments whose outcome nobody knows, and the
// terminal's answer about each of them.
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

using Member = std::pair<const char*, std::string>;

// A size above 1 means a member already follows the brace, so a comma is due. Members with an
// empty value are written too, unlike in line(), so the objects of one list all have the same
// names.
std::string jsonObject(const std::vector<Member>& members) {
    std::string out = "{";
    for (const auto& [name, value] : members) {
        if (out.size() > 1) out += ",";
        out += jsonString(name) + ":" + jsonString(value);
    }
    return out + "}";
}

// An empty list still gives "[]" and a newline, so the output can be parsed when there is nothing
// to tell.
std::string jsonArray(const std::vector<std::vector<Member>>& objects) {
    std::string out = "[";
    for (const auto& members : objects) {
        if (out.size() > 1) out += ",";
        out += jsonObject(members);
    }
    return out + "]\n";
}

// "Name=value" for every member with a value, blank-separated, on one line.
std::string line(const std::vector<Member>& members) {
    std::string out;
    for (const auto& [name, value] : members) {
        if (value.empty()) continue;
        if (!out.empty()) out += " ";
        out += std::string(name) + "=" + oneLine(value);
    }
    return out + "\n";
}

// Builds the whole text before writing it. With no objects the plain form prints nothing, while
// the JSON form prints an empty array.
void print(const Options& options, const std::vector<std::vector<Member>>& objects) {
    std::string out;
    if (options.json) {
        out = jsonArray(objects);
    } else {
        for (const auto& members : objects) out += line(members);
    }
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
}

// The link settings of commsetting.ini with the command line's over them.
void applyLink(Velquin& pos, const Options& options) {
    // Without link options the object keeps what its constructor read. The merge is needed because
    // setCommSetting replaces every value, not just those named.
    if (!options.link.empty()) pos.setCommSetting(currentLinkSettings(pos, options.link));
}

}  // namespace

// Lists the open payments on stdout and tells by the exit status whether there are any: kApproved
// for an empty list, kUnknown otherwise. Errors go to stderr and leave stdout empty.
int runPending(const Options& options) {
    Velquin pos;  // reads commsetting.ini
    applyLink(pos, options);
    std::string error;
    std::vector<PendingTransaction> pending = pos.PendingTransactions(&error);
    // An empty list alone does not show a failure, so the error text decides before the list is
    // used.
    if (!error.empty()) {
        std::fprintf(stderr, "velquin-cli: %s\n", error.c_str());
        return kFailed;
    }
    std::vector<std::vector<Member>> objects;
    for (const PendingTransaction& p : pending) {
        objects.push_back({{"JournalId", p.JournalId},
                           {"Time", p.Time},
                           {"ECRRefNum", p.ECRRefNum},
                           {"Link", p.Link},
                           {"Address", p.Address},
                           {"Command", p.Command},
                           {"TenderType", p.TenderType},
                           {"TransType", p.TransType},
                           {"Amount", p.Amount},
                           {"State", p.State},
                           {"Detail", p.Detail}});
    }
    print(options, objects);
    return pending.empty() ? kApproved : kUnknown;
}

// Asks about the chosen payments and prints one object for each result. The status sums them up:
// kUnknown if at least one is still unresolved, else kApproved, also when there are no results.
int runRecover(const Options& options) {
    Velquin pos;
    applyLink(pos, options);
    // --all is passed on as an empty string. The parser refuses an empty id or ECRRefNum and wants
    // exactly one choice, so an empty string does not get here by mistake; "--id 12" passes "12".
    const std::string which = options.recoverAll           ? std::string()
                              : !options.recoverId.empty() ? options.recoverId
                                                           : options.recoverECRRefNum;
    std::string error;
    std::vector<RecoveryResult> results = pos.RecoverTransactions(which, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "velquin-cli: %s\n", error.c_str());
        return kFailed;
    }
    std::vector<std::vector<Member>> objects;
    bool open = false;
    for (const RecoveryResult& r : results) {
        // Once true it stays true: an Unknown followed by a settled result still ends in kUnknown.
        open = open || r.Resolution == RecoveryResolution::Unknown;
        objects.push_back({{"JournalId", r.JournalId},
                           {"ECRRefNum", r.ECRRefNum},
                           {"Resolution", resolutionName(r.Resolution)},
                           {"ResultCode", r.ResultCode},
                           {"ResultTxt", r.ResultTxt},
                           {"RefNum", r.RefNum},
                           {"AuthCode", r.AuthCode},
                           {"ApprovedAmount", r.ApprovedAmount},
                           {"Detail", r.Detail}});
    }
    print(options, objects);
    return open ? kUnknown : kApproved;
}

}  // namespace velquin::cli
