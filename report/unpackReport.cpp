#include "report/unpackReport.h"

#include <optional>

#include "core/ExtDataWriter.h"
#include "core/Parse.h"
#include "core/ReplyEngine.h"
#include "core/common.h"
#include "report/ReportLog.h"
#include "report/ReportReplyTables.h"
#include "report/ReportTotals.h"

namespace velquin {
namespace {

using namespace reporttables;

const std::string kUS(1, common::US);

// Characters of a UTF-8 text (the terminal's ISO-8859-1 characters may take two bytes).
size_t characters(std::string_view text) {
    size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Card name of a card code: 1 to 16 count into the card names, 99 is "OTHER".
std::optional<std::string> cardName(const std::string& code) {
    std::optional<int32_t> number = parseInt32(code);
    if (!number) {
        reportUnpackError(__LINE__, "unpackReport exception occur " + describeNoInteger(code));
    } else if (*number == 99) {
        return "OTHER";
    } else if (*number >= 1 && *number <= 16) {
        return std::string(common::slCardType[static_cast<size_t>(*number - 1)]);
    }
    reportUnpackError(__LINE__, "unpack report format error");
    return std::nullopt;
}

// One reply being unpacked: the slots, the response being filled and the two fragments.
class ReplyWalk {
  public:
    ReplyWalk(const ReplySlots& slots, ReportResponse& response, int32_t requestEDC)
        : m_slots(slots), m_response(response), m_requestEDC(requestEDC) {}

    // Converts and stores one mapping row; false when the reply cannot be unpacked.
    bool row(const MappingRow& row, std::string value) {
        if (row.slot < 0) return false;
        switch (row.kind) {
            case KIND_PLAIN:
            case KIND_AS_IS:
                break;
            case KIND_FALLBACK: {
                if (row.slot2 < 0 || row.part2 < 0)
                    return fail(__LINE__, "unpackReport program error");
                std::string second = m_slots.value(row.slot2, row.part2);
                if (characters(value) < 4 && characters(second) >= 4) value = second;
                break;
            }
            case KIND_CARD_CODE:
                if (!value.empty()) {
                    std::optional<std::string> name = cardName(value);
                    if (!name) return false;
                    value = *name;
                }
                break;
            case KIND_LINES:
                if (!value.empty())
                    for (const std::string& line : splitKeepEmpty(value, kUS))
                        m_ext.add("Line", line);
                break;
            case KIND_TOTAL:
                if (!total(row, value)) return false;
                break;
            case KIND_PREFERRED: {
                if (row.slot2 < 0 || row.part2 < 0)
                    return fail(__LINE__, "unpack report timestamp error");
                std::string second = m_slots.value(row.slot2, row.part2);
                if (!second.empty()) value = second;
                break;
            }
            case KIND_TENDER_CODE:
                if (!value.empty()) value = unpackReport::edczor2drovo(value);
                break;
            case KIND_TRANS_TYPE_CODE:
                if (!value.empty()) value = unpackReport::paymenttypezor2drovo(value);
                break;
            default:
                return fail(__LINE__, "unpack report paymenttype error");
        }
        store(row, value);
        return true;
    }

    // The additional items ("KEY=value", "=" inside the value allowed) as ExtData elements.
    void additional() {
        for (const std::string& item : m_slots.parts(slot::ADDITIONAL)) {
            size_t eq = item.find('=');
            if (eq == std::string::npos) continue;
            std::string_view key = std::string_view(item).substr(0, eq);
            // A key is the terminal's text: one that is no element name is left out rather
            // than allowed to break or inject into the fragment.
            if (!m_ext.add(elementOfKey(kRenamedKeys, key), std::string_view(item).substr(eq + 1)))
                reportUnpackError(
                    __LINE__, "unpackReport,extra item name is no XML name: " + std::string(key));
        }
    }

    void finish() {
        m_sums.apply(m_response);
        m_response.ExtData = m_ext.str();
        m_response.TransTotal = m_totals.str();
    }

  private:
    static bool fail(int32_t line, std::string_view message) {
        reportUnpackError(line, message);
        return false;
    }

    void store(const MappingRow& row, const std::string& value) {
        if (row.noProperty == 0) {
            unpackReport::setResponseValue(row.item, value, m_response);
        } else if (!value.empty() && row.kind != KIND_LINES) {
            std::string name = unpackReport::getItemName(row.item);
            if (row.kind == KIND_TOTAL) {
                m_totals.add(name, value);
                m_sums.add(name, value);
            } else {
                m_ext.add(name, value);
            }
        }
    }

    // The tender a local total report is about: the one the reply names (stored by the
    // EDCType row, which comes before every total), else the request's. Nothing when
    // neither names one; *error then says why.
    std::optional<int32_t> reportTender(std::string_view* error) const {
        const std::string& named = m_response.EDCType.value_or("");
        if (!named.empty()) {
            int32_t tender = unpackReport::getEdcInt(named);
            if (tender >= 0) return tender;
            *error = "unpack report,report total edc type error";
            return std::nullopt;
        }
        if (m_requestEDC >= 0) return m_requestEDC;
        *error = "unpack report,report total edc type missing";
        return std::nullopt;
    }

    // Replaces value (the row's part of the totals field split at "=") by the row's total;
    // "" when the row yields none. False when a total has no tender to belong to.
    bool total(const MappingRow& row, std::string& value) {
        std::string_view error;
        std::optional<int32_t> tender = reportTender(&error);
        const std::string& field = m_slots.slot(slot::TOTAL_DATA);
        if (value.empty()) {
            // A report for all tenders is judged by the row's own group: the field split at
            // "=" across the "&" boundaries says nothing about it.
            if (tender != 0) return true;
        } else if (!tender) {
            return fail(__LINE__, error);
        }
        value = unpackReport::getItemValue(row.part2, *tender, row.slot2, value, field, row.part);
        return true;
    }

    const ReplySlots& m_slots;
    ReportResponse& m_response;
    int32_t m_requestEDC;
    ExtDataWriter m_ext;
    ExtDataWriter m_totals;
    TenderSums m_sums;
};

}  // namespace

int32_t unpackReport::unpack(int32_t iCommand, const std::vector<std::string>& items,
                             std::unique_ptr<ReportResponse>& response, int32_t requestEDC) {
    auto fresh = std::make_unique<ReportResponse>();
    if (items.size() > kMaxFields) {
        reportUnpackError(__LINE__, "unpackReport response error,fields len > 17");
        return -1;
    }

    ReplySlots slots(slot::SLOT_COUNT);
    slots.place(placementRow(zor_report, iCommand), items);
    slots.splitAll(kUS);
    for (slot::Slot s : kEqualsSlots) slots.split(s, "=");

    ReplyWalk walk(slots, *fresh, requestEDC);
    bool ok = walkMapping(
        report_zor_drovo, slots,
        [&](const MappingRow& row, const std::string& value) { return walk.row(row, value); });
    if (!ok) return -1;
    walk.additional();
    walk.finish();
    response = std::move(fresh);
    return 0;
}

}  // namespace velquin
