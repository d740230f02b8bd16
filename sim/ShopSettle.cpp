// Batch commands and reports. Batch close (B01) reports the open batch's counts and net
// amounts per tender and starts a new batch; force close (B03) does the same without the
// totals; purge (B07, laid out like B03) and batch clear drop the batch. The local total
// report (R01) gives the open batch's totals per transaction type. Other batch commands
// and reports are accepted with their plain fields.
#include <vector>

#include "sim/DefaultResponder.h"
#include "sim/Protocol.h"
#include "sim/Shop.h"
#include "sim/ShopReplies.h"

namespace velquin::sim {
namespace {

std::string ok(const std::string& reply, const std::vector<std::string>& fields = {}) {
    return replyBody(reply, kAccepted, kShopOkText, fields);
}

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::uint64_t transactions(const ShopBatch& batch) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < kTenderCount; ++i) count += batch.totals(Tender(i)).count();
    return count;
}

}  // namespace

ShopAnswer Shop::settle(const Request& request) {
    const std::string command = request.command();
    const std::string reply = *raisedCommand(command);
    const std::string closing = std::to_string(m_batchNumber);
    const std::string host = join(
        {std::string(kHostApprovedCode), std::string(kHostClosedText), "", "", "", closing}, kUs);
    const std::string summary =
        "batch " + closing + " closed, " + std::to_string(transactions(m_batch)) + " transactions";

    if (command == "B00") {
        m_lastClosed = {m_batch.countsField(), m_batch.amountsField(), shopTimestamp(), closing};
        std::string body =
            ok(reply, {host, m_lastClosed.counts, m_lastClosed.amounts, m_lastClosed.timestamp,
                       std::string(kShopTerminalId), std::string(kShopMerchantId)});
        emptyBatch();
        ++m_batchNumber;
        return {std::move(body), summary};
    }
    if (command == "B02" || command == "B06") {  // force close, purge: no totals, no lines
        std::string body = ok(reply, {host, "0", "", shopTimestamp(), std::string(kShopTerminalId),
                                      std::string(kShopMerchantId)});
        if (command == "B06") {
            emptyBatch();
            return {std::move(body), "batch " + closing + " purged"};
        }
        m_lastClosed = {m_batch.countsField(), m_batch.amountsField(), shopTimestamp(), closing};
        emptyBatch();
        ++m_batchNumber;
        return {std::move(body), summary};
    }
    if (command == "B04") {
        emptyBatch();
        return {ok(reply), "batch " + closing + " cleared"};
    }
    if (command == "B08") {  // SAF upload: nothing is stored for later
        return {ok(reply, {"0", "0", shopTimestamp(), "0", "0", "0", "0"}), ""};
    }
    if (command == "B10") return {ok(reply, {"0"}), ""};
    return {defaultReplyBody(request), ""};
}

// R00 fields: tender code, card code. A tender code of one tender reports that tender;
// "00", an empty or an unknown code reports all of them (and says "00"). The host report
// (R06) gives printable lines of the open batch, the history report (R08) the totals of the
// last closed batch.
ShopAnswer Shop::report(const Request& request) {
    const std::string command = request.command();
    if (command == "R02") return localDetail(request);
    const std::string reply = *raisedCommand(command);
    if (command == "R00") {
        std::optional<Tender> tender = tenderOfCode(request.field(2));
        if (tender) {
            return {
                ok(reply, {std::string(tenderCode(*tender)), m_batch.reportTotals(*tender), ""}),
                ""};
        }
        return {ok(reply, {"00", m_batch.reportTotalsAll(), ""}), ""};
    }
    if (command == "R06") {
        std::vector<std::string> lines = {"HOST REPORT", "TERMINAL " + std::string(kShopTerminalId),
                                          "BATCH " + std::to_string(m_batchNumber)};
        for (std::size_t i = 0; i < kTenderCount; ++i) {
            const TenderTotals t = m_batch.totals(Tender(i));
            if (t.count() == 0) continue;
            lines.push_back(upperCase(tenderName(Tender(i))) + " " + std::to_string(t.count()) +
                            " " + std::to_string(t.net()));
        }
        return {
            ok(reply, {std::to_string(lines.size()), join(lines, kUs), "HOST", shopTimestamp()}),
            ""};
    }
    if (command == "R08") {
        const LastClosed& last = m_lastClosed;
        return {ok(reply, {last.counts, last.amounts, last.timestamp, last.batchNumber}), ""};
    }
    return {defaultReplyBody(request), ""};
}

}  // namespace velquin::sim
