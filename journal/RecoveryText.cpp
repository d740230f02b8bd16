// Journal entries and recovery results as named texts and JSON: what velquin-cli prints and
// the C API returns, from one list of members each.
#include "core/CardMask.h"
#include "velquin/Recovery.h"
#include "velquin/ResultText.h"

namespace velquin {

// The free texts (a result text, the reason in words, which may quote the terminal) get the
// fail-closed rule of card data (core/CardMask.h); the other members are codes, amounts,
// references and ids.
EntryMembers entryMembers(const PendingTransaction& p) {
    return {{"JournalId", p.JournalId},
            {"Time", p.Time},
            {"ECRRefNum", p.ECRRefNum},
            {"Link", p.Link},
            {"Address", p.Address},
            {"Command", p.Command},
            {"TenderType", p.TenderType},
            {"TransType", p.TransType},
            {"Amount", p.Amount},
            {"State", p.State},
            {"Detail", maskCardNumbers(p.Detail)}};
}

EntryMembers entryMembers(const UnacknowledgedTransaction& t) {
    EntryMembers out = entryMembers(static_cast<const PendingTransaction&>(t));
    out.insert(out.end(), {{"Outcome", t.Outcome},
                           {"ResultCode", t.ResultCode},
                           {"RefNum", t.RefNum},
                           {"AuthCode", t.AuthCode},
                           {"ApprovedAmount", t.ApprovedAmount}});
    return out;
}

EntryMembers entryMembers(const RecoveryResult& r) {
    return {{"JournalId", r.JournalId},
            {"ECRRefNum", r.ECRRefNum},
            {"Resolution", resolutionName(r.Resolution)},
            {"ResultCode", r.ResultCode},
            {"ResultTxt", maskCardNumbers(r.ResultTxt)},
            {"RefNum", r.RefNum},
            {"AuthCode", r.AuthCode},
            {"ApprovedAmount", r.ApprovedAmount},
            {"Detail", maskCardNumbers(r.Detail)}};
}

std::string entriesJson(const std::vector<EntryMembers>& entries) {
    std::string out = "[";
    for (const EntryMembers& members : entries) {
        if (out.size() > 1) out += ",";
        out += "{";
        bool first = true;
        for (const auto& [name, value] : members) {
            if (!first) out += ",";
            first = false;
            out += jsonString(name) + ":" + jsonString(value);
        }
        out += "}";
    }
    return out + "]\n";
}

}  // namespace velquin
