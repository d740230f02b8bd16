#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "velquin/ReportResponse.h"

namespace velquin {

// Turns a report reply into a new ReportResponse. A new unpacker serves each reply; it
// keeps nothing between calls and shares only constant tables, so unpackers on several
// threads are independent.
class unpackReport {
  public:
    // iCommand is the reply's command number (R01 gives 1), items the reply body split at FS
    // with empty fields kept, requestEDC the request's EDCType (the tender of local totals
    // when the reply names none). On success stores a new response in `response` and
    // returns 0; on failure writes an error record, returns -1 and leaves `response` as it
    // was. Failures: more than 17 fields, a card code that is no card, a local total without
    // a tender. A command number without a layout fills only empty properties.
    int32_t unpack(int32_t iCommand, const std::vector<std::string>& items,
                   std::unique_ptr<ReportResponse>& response, int32_t requestEDC);

    // The element name of an item (its REPORTZORDROVO name; "EBTType" for
    // EBTFoodStampVoucher); "" for an item that never becomes an element.
    static std::string getItemName(int32_t item);
    // Stores value into the response property of the item (SbatchNum fills BatchNum); does
    // nothing for items without a property.
    static void setResponseValue(int32_t item, const std::string& value, ReportResponse& response);

    // Tender number of a tender name: "ALL" 0, "CREDIT" 1, "DEBIT" 2, "CHECK" 3, "EBT" 4,
    // "GIFT" 5, "LOYALTY" 6, "CASH" 7 (the positions of a request's EDCType); -1 otherwise.
    static int32_t getEdcInt(std::string_view name);
    // Tender name of a two-digit tender code ("01" -> "CREDIT"); "" for any other text.
    static std::string edczor2drovo(std::string_view code);
    // Transaction type name of a decimal code (0 "UNKNOWN" .. 37 "REENTER", 99 "REVERSAL");
    // "" for other numbers, and "" with an error record for a code that is no integer.
    static std::string paymenttypezor2drovo(std::string_view code);

    // One total of a local total report. value is the row's part of the totals field
    // (items) split at "=". For the tender "ALL" (type 0) the field holds seven groups joined
    // by "&" (credit, debit, EBT, gift, loyalty, cash, check) and the total is part iCount
    // of group serial; for type equal to the row's tender number iEDC it is value; for any
    // other tender "". Missing groups or parts give "".
    static std::string getItemValue(int32_t iEDC, int32_t type, int32_t serial,
                                    const std::string& value, const std::string& items,
                                    int32_t iCount);
};

}  // namespace velquin
