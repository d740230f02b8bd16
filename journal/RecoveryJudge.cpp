#include "journal/RecoveryJudge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/CodeTables.h"
#include "core/Parse.h"

namespace velquin::recovery {

namespace {

// Host response codes of an approval.
bool hostApproved(std::string_view code) {
    return code == "00" || code == "000" || code == "0000" || code == "000000";
}

// An amount of the protocol: decimal digits in the smallest unit of the currency.
std::optional<uint64_t> amountOf(std::string_view text) {
    text = trim(text);
    if (text.empty() || text.size() > 18) return std::nullopt;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}

// The terminal's code of a transaction type, from the journal's name (a payment request's)
// or the report's (a reply's): the two tables name some types differently, and several
// names share a code (a loyalty REDEEM goes out as a SALE).
std::string_view typeCodeOfRequestName(std::string_view name) {
    for (const tables::NamedCode& row : tables::kTransTypes) {
        if (row.name == name) return row.code;
    }
    return {};
}

std::string typeCodeOfReplyName(std::string_view name) {
    if (name == "REVERSAL") return "99";
    for (size_t i = 0; i < tables::kPaymentNames.size(); ++i) {
        if (tables::kPaymentNames[i] == name) {
            return std::string(1, static_cast<char>('0' + i / 10)) +
                   static_cast<char>('0' + i % 10);
        }
    }
    return {};
}

// The terminal's tender code, from the journal's tender name or the report's.
std::string_view tenderCodeOfRequestName(std::string_view name) {
    for (const tables::TenderRow& row : tables::kTenders) {
        if (row.name == name) return row.edcCode;
    }
    return {};
}

std::string_view tenderCodeOfReplyName(std::string_view name) {
    for (const tables::NamedCode& row : tables::kShortTenders) {
        if (row.name == name) return row.code;
    }
    return {};
}

// Why the record is not one record of this payment; "" when it is.
std::string mismatch(const JournalRecord& sent, const ReportResponse& report) {
    const std::string ecr = sent.get("ecrRefNum");
    const std::string total(trim(report.TotalRecord.value_or("")));
    if (total.empty()) {
        return "the answer does not say how many records have ECRRefNum " + ecr +
               " (empty number of records)";
    }
    if (total != "1") {
        return "the terminal holds " + total + " records with ECRRefNum " + ecr +
               ": compare them by hand";
    }
    const std::string recordEcr = report.ECRRefNum.value_or("");
    if (recordEcr.empty()) {
        return "the record names no ECRRefNum: it may be another payment's (its RefNum \"" +
               report.RefNum.value_or("") + "\")";
    }
    if (recordEcr != ecr) {
        return "the terminal answered with the record of ECRRefNum " + recordEcr + ", not " + ecr;
    }
    const std::string trans = sent.get("trans");
    const std::string type = report.PaymentType.value_or("");
    if (trans.empty()) return "the journal does not say the payment's transaction type";
    if (type.empty()) return "the record names no transaction type (or one unknown here)";
    const std::string_view wantType = typeCodeOfRequestName(trans);
    if (wantType.empty() ? type != trans : typeCodeOfReplyName(type) != wantType) {
        return "the record with this ECRRefNum is a " + type + ", not a " + trans;
    }
    const std::string tender = sent.get("tender");
    const std::string edc = report.EDCType.value_or("");
    if (tender.empty()) return "the journal does not say the payment's tender";
    if (edc.empty()) return "the record names no tender (or one unknown here)";
    if (tenderCodeOfReplyName(edc) != tenderCodeOfRequestName(tender)) {
        return "the record with this ECRRefNum is of the tender " + edc + ", not " + tender;
    }
    return "";
}

// "the terminal holds ..." for a record whose host approved it, judged by its amount.
void judgeApproval(RecoveryResult& out, const JournalRecord& sent, const std::string& host) {
    using R = RecoveryResolution;
    const std::optional<uint64_t> approved = amountOf(out.ApprovedAmount);
    if (!approved) {
        out.Detail = "the record is approved (host response " + host +
                     ") but names no approved amount (\"" + out.ApprovedAmount + "\")";
        return;
    }
    const std::string asked = sent.get("amount");
    if (trim(asked).empty()) {
        // A void or a post-auth may go out without an amount: nothing to compare.
        out.Resolution = R::Accepted;
        out.Detail =
            "the terminal holds the payment as approved (the journal holds no amount "
            "to compare with the approved " +
            out.ApprovedAmount + ")";
        return;
    }
    const std::optional<uint64_t> amount = amountOf(asked);
    if (!amount) {
        out.Detail = "the journal's amount \"" + asked + "\" is no amount to compare with";
        return;
    }
    // The terminal may report the amount with the tip and cash back charged beside it.
    const uint64_t withExtras = *amount + amountOf(sent.get("tip")).value_or(0) +
                                amountOf(sent.get("cashBack")).value_or(0);
    if (*approved == *amount || *approved == withExtras) {
        out.Resolution = R::Accepted;
        out.Detail = "the terminal holds the payment as approved";
    } else if (*approved > 0 && *approved < *amount) {
        out.Resolution = R::Accepted;
        out.Detail = "partial approval: the terminal approved " + out.ApprovedAmount + " of the " +
                     asked + " asked; the rest is still to be paid";
    } else {
        out.Detail = "the record approves " + out.ApprovedAmount + ", not the " + asked +
                     " the payment asked: compare it by hand";
    }
}

}  // namespace

void judgeRecord(RecoveryResult& out, const JournalRecord& sent, const ReportResponse& report) {
    using R = RecoveryResolution;
    out.Resolution = R::Unknown;
    out.Detail = mismatch(sent, report);
    if (!out.Detail.empty()) return;

    out.RefNum = report.RefNum.value_or("");
    out.AuthCode = report.AuthCode.value_or("");
    out.ApprovedAmount = report.ApprovedAmount.value_or("");
    const std::string host(trim(report.HostResponse.value_or("")));
    const std::optional<uint64_t> approved = amountOf(out.ApprovedAmount);
    if (hostApproved(host)) {
        judgeApproval(out, sent, host);
    } else if (!host.empty() && approved && *approved == 0) {
        out.Resolution = R::Refused;
        out.Detail = "the terminal holds the payment as declined (host response " + host + ")";
    } else {
        out.Detail = "the record does not say whether the payment was approved (host response \"" +
                     host + "\", approved amount \"" + out.ApprovedAmount + "\")";
    }
    if (out.Resolution == R::Unknown) {
        // Nothing of a record that settles nothing may be booked; the operator may look it up.
        if (!out.RefNum.empty()) out.Detail += "; the record's RefNum is " + out.RefNum;
        out.RefNum.clear();
        out.AuthCode.clear();
        out.ApprovedAmount.clear();
    }
}

}  // namespace velquin::recovery
