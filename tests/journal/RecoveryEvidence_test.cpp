// Which earlier payment of the journal may show that a terminal's records reach back to a
// payment it says it has no record of.
#include "journal/RecoveryEvidence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquin::recovery {
namespace {

struct Line {
    std::string id, ecr, sent;  // sent: when its "sent" record was written
    std::string settledBy;      // "end" or "resolved" (Accepted), "" for no such record
    std::string settledAt;
    std::string address = "127.0.0.1:10009";
};

std::vector<JournalEntry> journalOf(const std::vector<Line>& lines) {
    std::vector<JournalEntry> entries;
    for (const Line& l : lines) {
        JournalEntry e;
        e.id = l.id;
        e.sent.set("time", l.sent);
        e.sent.set("link", "TCP");
        e.sent.set("address", l.address);
        e.sent.set("ecrRefNum", l.ecr);
        JournalRecord settled;
        settled.set("time", l.settledAt);
        if (l.settledBy == "end") {
            settled.set("outcome", "Accepted");
            e.end = settled;
        } else if (l.settledBy == "resolved") {
            settled.set("resolution", "Accepted");
            e.resolved = settled;
        }
        entries.push_back(e);
    }
    return entries;
}

TEST(RecoveryAnchor, IsTheLatestPaymentTheSameTerminalHeldApprovedBeforeThisOneWentOut) {
    const std::string t0 = "2026-12-24T13:00:00.000Z", t1 = "2026-12-24T13:01:00.000Z",
                      t2 = "2026-12-24T13:02:00.000Z", t3 = "2026-12-24T13:03:00.000Z";
    // The payment to be proven: id "P", sent at t2.
    const Line payment{"P", "VQP", t2, "", ""};
    struct Case {
        const char* what;
        std::vector<Line> earlier;
        const char* anchor;  // its id, "" for none
    };
    const std::vector<Case> cases = {
        {"an approved sale before it", {{"A", "VQA", t0, "end", t1}}, "A"},
        {"recovered as approved before it", {{"A", "VQA", t0, "resolved", t1}}, "A"},
        {"the latest of two", {{"A", "VQA", t0, "end", t0}, {"B", "VQB", t0, "end", t1}}, "B"},
        {"approved only after it went out", {{"A", "VQA", t0, "end", t3}}, ""},
        {"recovered only after it went out", {{"A", "VQA", t0, "resolved", t3}}, ""},
        {"never known approved", {{"A", "VQA", t0, "", ""}}, ""},
        {"another terminal's", {{"A", "VQA", t0, "end", t1, "127.0.0.1:10010"}}, ""},
        {"without an ECRRefNum", {{"A", "", t0, "end", t1}}, ""},
        {"the same ECRRefNum", {{"A", "VQP", t0, "end", t1}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Line> lines = c.earlier;
        lines.push_back(payment);
        const std::vector<JournalEntry> journal = journalOf(lines);
        const JournalEntry* anchor = anchorOf(journal, journal.back());
        EXPECT_EQ(anchor == nullptr ? std::string() : anchor->id, c.anchor);
    }
}

}  // namespace
}  // namespace velquin::recovery
