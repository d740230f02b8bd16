/*
 * Builds the composite fields of a payment request, each a list of values separated by US. Most
 * groups are positional: an empty value keeps its separator so that later ones stay in place, and
 * only separators at the end are dropped. makeAdds instead writes keyed items and leaves out the
 * empty ones. Values come from the request's own properties or from ExtData, both reached through
 * PackSource, and the functions keep no state between calls.
 */
#include "payment/PaymentGroups.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

#include "core/PackSupport.h"
#include "core/common.h"

namespace velquin::paymentgroups {
namespace {

// Tender positions that carry an EBT type letter.
constexpr int32_t kEbtFoodStamp = 4;
constexpr int32_t kEbtCashBenefit = 5;
constexpr int32_t kEbt = 9;

// The caller's flags are true only as exactly "T".
bool flagSet(const ExtFragment& ext, std::string_view name) {
    // Any other spelling, such as "t", "1" or "true", counts as not set.
    return ext.get(name) == "T";
}

// Items joined by one US between neighbours, trailing US removed.
std::string joinItems(std::initializer_list<std::string_view> items) {
    std::string out;
    // A flag is used rather than out.empty(), because a leading empty item must still be followed
    // by its separator: "" and "5" give US, 5.
    bool first = true;
    for (std::string_view item : items) {
        if (!first) out += common::US;
        first = false;
        out += item;
    }
    return removeUnuseUS(std::move(out));
}

// Appends US and each named ExtData item, in order.
void appendExtItems(std::string& out, std::span<const std::string_view> names,
                    const ExtFragment& ext) {
    // Each name brings its separator in front, so the caller must already have written the first
    // value of the group, even if it is empty.
    for (std::string_view name : names) {
        out += common::US;
        out += ext.get(name);
    }
}

// These follow PONum, which makeCommerial takes from the request, so CustomerCode is the second
// position of the group.
constexpr std::array<std::string_view, 20> kCommercialItems = {
    "CustomerCode",       "TaxExempt",  "TaxExemptID", "MerchantTaxID",   "DestinationZipCode",
    "ProductDescription", "LocalTax",   "NationalTax", "CustomerTaxID",   "SummaryCommodityCode",
    "DiscountAmt",        "FreightAmt", "DutyAmt",     "ShipFromZipCode", "VATInvoiceRefNum",
    "OrderDate",          "VATTaxAmt",  "VATTaxRate",  "AlternateTaxAmt", "AlternateTaxID",
};

constexpr std::array<std::string_view, 6> kMotoItems = {
    "MOTOECommerceMode",     "MOTOECommerceTransType", "ECommerceSecureType",
    "MOTOECommerceOrderNum", "Installments",           "CurrentInstallment",
};

constexpr std::array<std::string_view, 9> kCheckItems = {
    "CheckSaleType", "CheckRoutingNum", "Account", "CheckNum", "CheckType",
    "CheckIDType",   "CheckIDValue",    "Birth",   "PhoneNum",
};

struct Addition {
    std::string_view item;  // ExtData element
    std::string_view key;   // text in front of the value
};

// The keys here already end in "=", so makeAdds adds none. The order of rows is the order of
// sending.
constexpr std::array<Addition, 43> kAdditions = {{
    {"TableNum", "TABLE="},
    {"GuestNum", "GUEST="},
    {"SignatureCapture", "SIGN="},
    {"TicketNum", "TICKET="},
    {"HRefNum", "HREF="},
    {"TipRequest", "TIPREQ="},
    {"SignUploadFlag", "SIGNUPLOAD="},
    {"ReportStatus", "REPORTSTATUS="},
    {"Token", "TOKEN="},
    {"TokenRequest", "TOKENREQUEST="},
    {"CardType", "CARDTYPE="},
    {"CardTypeBitmap", "CARDTYPEBITMAP="},
    {"PassthruData", "PASSTHRUDATA="},
    {"Odometer", "ODOMETER="},
    {"VehicleNo", "VEHICLENO="},
    {"JobNo", "JOBNO="},
    {"DriverID", "DRIVERID="},
    {"EmployeeNo", "EMPLOYEENO="},
    {"LicenseNo", "LICENSENO="},
    {"JobID", "JOBID="},
    {"DepartmentNo", "DEPARTMENTNO="},
    {"CustomerData", "CUSTOMERDATA="},
    {"UserID", "USERID="},
    {"VehicleID", "VEHICLEID="},
    {"ReturnReason", "RETURNREASON="},
    {"OrigTransDate", "ORIGTRANSDATE="},
    {"OrigPAN", "ORIGPAN="},
    {"OrigExpiryDate", "ORIGEXPIRYDATE="},
    {"GatewayID", "GATEWAYID="},
    {"OrigTransTime", "ORIGTRANSTIME="},
    {"DisProgPrompts", "DISPROGPROMPTS="},
    {"EntryModeBitmap", "ENTRYMODEBITMAP="},
    {"GetSign", "GETSIGN="},
    {"ReceiptPrint", "RECEIPTPRINT="},
    {"CPMode", "CPMODE="},
    {"DebitNetwork", "DEBITNETWORK="},
    {"MM_ID", "MM_ID="},
    {"MM_Name", "MM_NAME="},
    {"FleetPromptCode", "FLEETPROMPTCODE="},
    {"Force_CC", "FORCE_CC="},
    {"OrigSettlementDate", "ORIGSETTLEMENTDATE="},
    {"OrigTransType", "ORIGTRANSTYPE="},
    {"StationNo", "STATIONNO="},
}};

}  // namespace

std::string getEBTtype(const PackSource& src) {
    // Tender 5 gives C, tender 4 gives V or F by the voucher flag, and tender 9 takes the type
    // from ExtData. Other tenders leave the position empty.
    switch (src.request.TenderType) {
        case kEbtCashBenefit:
            return "C";
        case kEbtFoodStamp:
            return flagSet(src.ext, "EBTFoodStampVoucher") ? "V" : "F";
        case kEbt: {
            // An explicit type is passed on as it is and wins over the voucher flag, which is only
            // the fallback.
            std::string type = src.ext.get("EBTType");
            if (!type.empty()) return type;
            return flagSet(src.ext, "EBTFoodStampVoucher") ? "V" : "";
        }
        default:
            return "";
    }
}

std::string makeAmount(const PackSource& src) {
    const PaymentRequest& r = src.request;
    // With only Amount 1000 and TaxAmt 80 set, the result is 1000, four US, 80.
    return joinItems({r.Amount, r.TipAmt, r.CashBackAmt, r.SurchargeAmt, r.TaxAmt, r.FuelAmt});
}

std::string makeAccount(const PackSource& src) {
    const ExtFragment& ext = src.ext;
    // The strings made inside this list live until the call has returned, so the views joinItems
    // receives stay valid. The EBT letter takes the fourth position, empty for other tenders.
    return joinItems({
        ext.get("Account"),
        ext.get("ExpDate"),
        ext.get("CVV"),
        getEBTtype(src),
        ext.get("VoucherNum"),
        flagSet(ext, "Force") ? "1" : "",
        ext.get("FirstName"),
        ext.get("LastName"),
        ext.get("CountryCode"),
        ext.get("StateCode"),
        ext.get("CityName"),
        ext.get("EmailAddress"),
    });
}

std::string makeTrace(const PackSource& src) {
    const PaymentRequest& r = src.request;
    // TimeStamp and OrigECRRefNum come from ExtData but sit among request properties, so the order
    // must be kept by hand.
    return joinItems({r.ECRRefNum, r.InvNum, r.AuthCode, r.OrigRefNum, src.ext.get("TimeStamp"),
                      r.ECRTransID, src.ext.get("OrigECRRefNum")});
}

std::string makeAvs(const PackSource& src) {
    const PaymentRequest& r = src.request;
    return joinItems({r.Zip, r.Street, r.Street2});
}

std::string makeCashier(const PackSource& src) {
    return joinItems({src.request.ClerkID, src.ext.get("ShiftID")});
}

std::string makeCommerial(const PackSource& src) {
    std::string out = src.request.PONum;
    appendExtItems(out, kCommercialItems, src.ext);
    return removeUnuseUS(std::move(out));
}

std::string makeMOTO(const PackSource& src) {
    // The first item has no separator in front, so it is written alone and the rest are appended
    // from index 1.
    std::string out = src.ext.get(kMotoItems[0]);
    appendExtItems(out, std::span(kMotoItems).subspan(1), src.ext);
    return removeUnuseUS(std::move(out));
}

std::string makeChecks(const PackSource& src) {
    std::string out = src.ext.get(kCheckItems[0]);
    appendExtItems(out, std::span(kCheckItems).subspan(1), src.ext);
    // Zip is a request property rather than an ExtData item, so it is added by hand as the tenth
    // position, with its own separator.
    out += common::US;
    out += src.request.Zip;
    return removeUnuseUS(std::move(out));
}

std::string makeAdds(const PackSource& src) {
    std::string out;
    for (const Addition& row : kAdditions) {
        std::string value = src.ext.get(row.item);
        // Skipping before the key is written leaves neither a bare key nor an extra separator,
        // which is harmless here because items are known by key and not by position.
        if (value.empty()) continue;
        out += row.key;
        out += value;
        out += common::US;
    }
    return removeUnuseUS(std::move(out));
}

}  // namespace velquin::paymentgroups
