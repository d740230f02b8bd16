/*
 * Decides whether a piece of reply data may skip the card-number search, by following it through
 * the reply tables to the name it is stored under and looking that name up in a fixed list.
 * familyOf picks the tables from the command code, the placement row turns the field into a slot,
 * and the mapping rows fed by that slot give the names. Items of the additional group come back as
 * Keyed, and isSafeReplyKey judges them by key. Data that the tables do not place is not exempt.
 */
#include "core/SafeFields.h"

#include <algorithm>
#include <optional>
#include <string>

#include "batch/BatchReplyTables.h"
#include "core/ReplyEngine.h"
#include "manage/ManageReplyTables.h"
#include "payment/PaymentReplyTables.h"
#include "report/ReportReplyTables.h"
#include "report/unpackReport.h"
#include "velquin/Properties.h"

namespace velquin {
namespace {

// The list is shared by the families: a name added here exempts the data stored under it in
// whichever family uses that name.
constexpr std::string_view kSafeNames[] = {
    "RefNum",
    "ECRRefNum",
    "BatchFailedRefNum",
    "HostTraceNum",
    "BatchNum",
    "Timestamp",
    "SettlementDate",
    "TID",
    "MID",
    "SN",
    "KSN",
    "Token",
    "SigFileName",
};

// The name a family's mapping row gives its item.
using ItemName = std::string_view (*)(int32_t item);

// An item outside the table gets an empty name, which is not on the list and so makes the data
// Unsafe.
template <size_t N>
std::string_view nameIn(const std::array<std::string_view, N>& names, int32_t item) {
    return item >= 0 && static_cast<size_t>(item) < N ? names[item] : std::string_view();
}

// Manage and batch items are response members: their name is the property's own.
template <class Response, size_t N>
std::string_view memberName(std::optional<std::string> Response::*const (&members)[N],
                            int32_t item) {
    // A null entry is an item without a response member. It gets no name, just like an item out of
    // range.
    if (item < 0 || static_cast<size_t>(item) >= N || members[item] == nullptr) return {};
    for (const ResponseProperty<Response>& p : responseProperties<Response>())
        if (p.member == members[item]) return p.name;
    return {};
}

std::string_view paymentItem(int32_t item) {
    return nameIn(paytables::slItemNames, item);
}
// A report item is an element by its name, or fills a property whose name may differ (the
// batch number of a history report fills BatchNum): the property, as unpackReport stores it.
std::string_view reportItem(int32_t item) {
    using reporttables::ITEM_COUNT;
    // Built once, on the first call, by storing a dummy value for each item and seeing which
    // property it lands in. The names thus follow unpackReport without a second table to maintain.
    static const std::array<std::string_view, ITEM_COUNT> propertyNames = [] {
        std::array<std::string_view, ITEM_COUNT> names{};
        for (int32_t i = 0; i < ITEM_COUNT; ++i) {
            // Each item needs a fresh response; a reused one would still show the properties
            // filled by earlier items.
            ReportResponse probe;
            unpackReport::setResponseValue(i, "x", probe);
            for (const ResponseProperty<ReportResponse>& p : responseProperties<ReportResponse>())
                if (probe.*p.member) names[static_cast<size_t>(i)] = p.name;
        }
        return names;
    }();
    // An item that filled no property kept an empty name and goes by its element name instead.
    if (item >= 0 && item < ITEM_COUNT && !propertyNames[static_cast<size_t>(item)].empty())
        return propertyNames[static_cast<size_t>(item)];
    return nameIn(reporttables::slItemNames, item);
}
std::string_view manageItem(int32_t item) {
    return memberName(managetables::kProperties, item);
}
std::string_view batchItem(int32_t item) {
    return memberName(batchtables::kProperties, item);
}

// Whether a mapping row of that kind reads its second source (slot2, part2) as a value.
using ReadsSecond = bool (*)(int32_t kind);

// Must cover each payment kind that takes a value from slot2. If one is left out, data from that
// second source is not checked against the name it is stored under.
bool paymentReadsSecond(int32_t kind) {
    return kind == paytables::KIND_FALLBACK || kind == paytables::KIND_SUM;
}
// The report kinds differ from the payment ones: PREFERRED reads the second source here, and there
// is no sum.
bool reportReadsSecond(int32_t kind) {
    return kind == reporttables::KIND_FALLBACK || kind == reporttables::KIND_PREFERRED;
}
bool readsNoSecond(int32_t) {
    return false;
}

// What the rule needs of a family's reply tables.
struct Family {
    std::span<const int32_t> placement;  // the reply's row: slot of each field
    std::span<const MappingRow> rows;
    ItemName itemName;
    ReadsSecond readsSecond;
    int32_t keyedSlot;  // the additional group's slot
    std::span<const RenamedKey> renamedKeys;
    bool commonKeys = true;  // kCommonRenamedKeys apply
};

// A part of -1 stands for the whole slot: such a row matches items 0 and 7 alike, while a row with
// part 2 matches item 2 only. The second source counts only for kinds that read it.
bool feeds(const Family& family, const MappingRow& row, int32_t slot, int64_t item) {
    if (row.slot == slot && (row.part == -1 || row.part == item)) return true;
    return family.readsSecond(row.kind) && row.slot2 == slot &&
           (row.part2 == -1 || row.part2 == item);
}

// Accepts one letter and exactly two digits: "A31" selects the manage tables and row 31, while
// "T1" or "T1x" gives nullopt and so nothing safe.
std::optional<Family> familyOf(std::string_view command) {
    if (command.size() != 3 || command[1] < '0' || command[1] > '9' || command[2] < '0' ||
        command[2] > '9')
        return std::nullopt;
    const int32_t number = (command[1] - '0') * 10 + (command[2] - '0');
    switch (command[0]) {
        case 'T':
            return Family{placementRow(paytables::zor_pay, number),
                          paytables::pay_zor_drovo,
                          paymentItem,
                          paymentReadsSecond,
                          paytables::slot::ADDITIONS,
                          paytables::kRenamedKeys};
        case 'R':
            return Family{placementRow(reporttables::zor_report, number),
                          reporttables::report_zor_drovo,
                          reportItem,
                          reportReadsSecond,
                          reporttables::slot::ADDITIONAL,
                          reporttables::kRenamedKeys};
        case 'A':
            return Family{placementRow(managetables::zor_manage, number),
                          managetables::manage_zor_drovo,
                          manageItem,
                          readsNoSecond,
                          managetables::slot::EXT_DATA,
                          managetables::kRenamedKeys};
        case 'B':
            // Batch is the one family that turns the common renamed keys off, which sends
            // isSafeReplyKey down its second path.
            return Family{placementRow(batchtables::zor_batch, number),
                          batchtables::batch_zor_drovo,
                          batchItem,
                          readsNoSecond,
                          batchtables::slot::ADDITIONAL,
                          batchtables::kRenamedKeys,
                          false};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::span<const std::string_view> safeFieldNames() {
    return kSafeNames;
}

bool isSafeFieldName(std::string_view name) {
    return std::find(std::begin(kSafeNames), std::end(kSafeNames), name) != std::end(kSafeNames);
}

// Works from the most doubtful case to the least: each check that fails returns Unsafe, and Safe
// needs at least one matching row and no objection.
ReplyItem replyItemKind(std::string_view command, int64_t field, int64_t item) {
    const std::optional<Family> family = familyOf(command);
    if (!family || field < 0 || static_cast<size_t>(field) >= family->placement.size())
        return ReplyItem::Unsafe;
    const int32_t slot = family->placement[field];
    // Slot 0 takes the command and the fields a layout does not know; it feeds nothing.
    if (slot <= 0) return ReplyItem::Unsafe;
    // Comes before the row scan, since the meaning of an item in this group depends on its key and
    // not on its position.
    if (slot == family->keyedSlot) return ReplyItem::Keyed;
    bool fed = false;
    for (const MappingRow& row : family->rows) {
        // Rows that are not enabled are left out, so they can neither clear an item nor block it.
        if (row.enabled != 1 || !feeds(*family, row, slot, item)) continue;
        // One item may feed several rows. A single name off the list settles it, whatever the
        // other rows say: an item stored as RefNum and also under an unlisted name is Unsafe.
        if (!isSafeFieldName(family->itemName(row.item))) return ReplyItem::Unsafe;
        fed = true;
    }
    // An item that no enabled row takes has no known destination and stays Unsafe.
    return fed ? ReplyItem::Safe : ReplyItem::Unsafe;
}

bool isSafeReplyKey(std::string_view command, std::string_view key) {
    const std::optional<Family> family = familyOf(command);
    if (!family) return false;
    if (family->commonKeys) return isSafeFieldName(elementOfKey(family->renamedKeys, key));
    // Without the common keys, only the family's own renames apply. A key that has none is judged
    // as it stands, so an unrenamed "TID" passes.
    for (const RenamedKey& r : family->renamedKeys)
        if (r.key == key) return isSafeFieldName(r.element);
    return isSafeFieldName(key);
}

}  // namespace velquin
