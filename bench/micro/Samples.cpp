/*
 * Builds in memory the requests, ExtData fragments, reply field lists and logged frame that the
 * benchmarks measure with. On the request side one list of item names drives everything: the
 * fragment builder walks it, looks up a value for each name, and the full sale carries the result.
 * On the reply side parts are joined into groups, a common header goes in front, and the A31 list
 * is also framed and turned into log text. The output depends on nothing but the arguments, so
 * repeated runs measure the same bytes.
 */
#include "micro/Samples.h"

#include <string_view>

#include "core/common.h"
#include "log/Log.h"

namespace velquin::bench {
namespace {

// The separator goes before each part except the first, so an empty part keeps its position: Y,
// empty, 1 becomes Y US US 1. An empty list gives an empty string.
std::string joinUs(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += common::US;
        out += parts[i];
    }
    return out;
}

// Puts the four leading items ahead of the caller's fields, so the first field passed in lands at
// index 4.
std::vector<std::string> reply(const std::string& command, std::vector<std::string> fields) {
    std::vector<std::string> items = {command, "1.40", "000000", "OK"};
    items.insert(items.end(), fields.begin(), fields.end());
    return items;
}

// Values that look like a shop's data; items not named here get a short number.
std::string valueOf(std::string_view name) {
    struct Named {
        std::string_view name, value;
    };
    static constexpr Named kValues[] = {
        {"Account", "4111111111111111"},
        {"ExpDate", "1230"},
        {"CVV", "123"},
        {"Force", "T"},
        {"FirstName", "JOHN"},
        {"LastName", "DOE"},
        {"CountryCode", "840"},
        {"StateCode", "CA"},
        {"CityName", "Irvine"},
        {"EmailAddress", "john.doe@example.com"},
        {"TimeStamp", "20250101120000"},
        {"ProductDescription", "Coffee beans 1 kg"},
        {"OrigPAN", "5500000000000004"},
        {"OrigExpiryDate", "1229"},
        {"MM_Name", "Corner shop"},
        {"POSEchoData", "lane 4 / receipt 1881"},
        {"CustomerData", "loyal customer"},
        {"EBTFoodStampVoucher", "T"},
        {"EBTType", "F"},
    };
    // The match is exact, including case. A name misspelt in the table raises no error: its item
    // silently falls through to the short number below.
    for (const Named& n : kValues)
        if (n.name == name) return std::string(n.value);
    return "12";
}

}  // namespace

std::string printableBytes(std::size_t size) {
    std::string out(size, ' ');
    // Byte 25 is Z and byte 26 is A again. All bytes are ASCII, so the text and byte overloads of
    // the LRC benchmarks are given the same 1024 characters.
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('A' + i % 26);
    return out;
}

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid. StationNo must remain the last name: the readFromExt benchmarks look it up to force a
// walk over the whole fragment.
const std::vector<std::string>& creditSaleExtItems() {
    static const std::vector<std::string> items = {
        // account, trace and cashier groups, the echo field
        "Account", "ExpDate", "CVV", "EBTType", "EBTFoodStampVoucher", "VoucherNum", "Force",
        "FirstName", "LastName", "CountryCode", "StateCode", "CityName", "EmailAddress",
        "TimeStamp", "OrigECRRefNum", "ShiftID", "POSEchoData",
        // commercial group
        "CustomerCode", "TaxExempt", "TaxExemptID", "MerchantTaxID", "DestinationZipCode",
        "ProductDescription", "LocalTax", "NationalTax", "CustomerTaxID", "SummaryCommodityCode",
        "DiscountAmt", "FreightAmt", "DutyAmt", "ShipFromZipCode", "VATInvoiceRefNum", "OrderDate",
        "VATTaxAmt", "VATTaxRate", "AlternateTaxAmt", "AlternateTaxID",
        // MOTO group
        "MOTOECommerceMode", "MOTOECommerceTransType", "ECommerceSecureType",
        "MOTOECommerceOrderNum", "Installments", "CurrentInstallment",
        // check group (built for every tender)
        "CheckSaleType", "CheckRoutingNum", "CheckNum", "CheckType", "CheckIDType", "CheckIDValue",
        "Birth", "PhoneNum",
        // additional group
        "TableNum", "GuestNum", "SignatureCapture", "TicketNum", "HRefNum", "TipRequest",
        "SignUploadFlag", "ReportStatus", "Token", "TokenRequest", "CardType", "CardTypeBitmap",
        "PassthruData", "Odometer", "VehicleNo", "JobNo", "DriverID", "EmployeeNo", "LicenseNo",
        "JobID", "DepartmentNo", "CustomerData", "UserID", "VehicleID", "ReturnReason",
        "OrigTransDate", "OrigPAN", "OrigExpiryDate", "GatewayID", "OrigTransTime",
        "DisProgPrompts", "EntryModeBitmap", "GetSign", "ReceiptPrint", "CPMode", "DebitNetwork",
        "MM_ID", "MM_Name", "FleetPromptCode", "Force_CC", "OrigSettlementDate", "OrigTransType",
        "StationNo"};
    return items;
}

std::string fullExtData(std::size_t padding) {
    std::string out;
    // Each element takes 26 bytes plus the digits of its number, so 27 for note 0 and 28 for note
    // 10. The size is therefore not an exact multiple of padding, and the growth benchmarks use
    // the length of the text as their N.
    for (std::size_t i = 0; i < padding; ++i) {
        out += "<LaneNote>note ";
        out += std::to_string(i);
        out += "</LaneNote>";
    }
    // Names and values are inserted without escaping, so a value added to the table must not
    // contain characters that would end or open an element.
    for (const std::string& name : creditSaleExtItems()) {
        out.append("<").append(name).append(">");
        out += valueOf(name);
        out.append("</").append(name).append(">");
    }
    return out;
}

// Every property except ExtData is fixed, so sales with different padding differ in that one
// string and a change in packing time can be put down to it.
PaymentRequest fullCreditSale(std::size_t padding) {
    // Assigned from std::string: gcc 12 at -O3 warns falsely (-Wrestrict) on assigning
    // string literals to std::string members.
    using namespace std::string_literals;
    PaymentRequest r;
    r.TenderType = 1;
    r.TransType = 2;
    r.Amount = "100"s;
    r.TipAmt = "15"s;
    r.CashBackAmt = "0"s;
    r.SurchargeAmt = "2"s;
    r.TaxAmt = "8"s;
    r.FuelAmt = "0"s;
    r.ECRRefNum = "1881"s;
    r.InvNum = "INV-000042"s;
    r.AuthCode = "123456"s;
    r.OrigRefNum = "77"s;
    r.ECRTransID = "T-42"s;
    r.Zip = "92618"s;
    r.Street = "1 Main St"s;
    r.Street2 = "Suite 5"s;
    r.ClerkID = "17"s;
    r.PONum = "PO-2025-1"s;
    r.ExtData = fullExtData(padding);
    return r;
}

// Nine fields follow the four from reply, which makes the 13 of a full T01. Their order is their
// meaning, so a group can't be moved or dropped. The reference 1881, the PO number and the zip
// match those of fullCreditSale.
std::vector<std::string> fullT01Reply() {
    return reply(
        "T01",
        {
            joinUs({"00", "APPROVED", "123456", "V54321", "000001", "1"}),  // host
            "01",                                                           // transaction type
            joinUs({"115", "0", "15", "0", "2", "8", "5000", "0"}),         // amounts
            joinUs({"1111", "0", "1230", "", "", "", "01", "DOE/JOHN", "M", "MATCH", "1"}),
            joinUs({"1", "1881", "20250101120000"}),  // trace
            joinUs({"Y", "ADDRESS MATCH"}),           // AVS
            joinUs({"PO-2025-1", "CC7", "0", "", "MT1", "92618", "Coffee beans 1 kg"}),
            joinUs({"1", "2", "3", "ORD-9", "1", "1"}),  // MOTO
            joinUs({"TABLE=4", "GUEST=2", "TICKET=1881", "TOKEN=tk_8f3a", "MM_NAME=Corner shop",
                    "SETTLEMENTDATE=20250102", "HOSTECHODATA=echo", "PRINTLINE1=Thank you",
                    "PRINTLINE2=Come again", "EWICBALANCE=0", "SIGNSTATUS=0", "FPS=0"}),
        });
}

std::vector<std::string> allTenderR01Reply() {
    // The literals run together into one string in which six ampersands part the seven groups. The
    // whole report is thus a single field, and the reply has six items: four from reply, the 00
    // and this text.
    const std::string groups =
        "1=100=2=200=3=300=4=400=5=500=6=600"                   // credit
        "&1=10=1=4"                                             // debit
        "&1=10=1=3=1=20=1=5"                                    // EBT
        "&1=100=1=1000=1=50=1=7=1=3=1=2=1=1=1=20=1=10=1=5=1=4"  // gift
        "&1=100=1=10=1=5=1=1=1=20=1=2=1=3=1=4"                  // loyalty
        "&2=50=1=5=1=7"                                         // cash
        "&1=30=1=2=1=3";                                        // check
    return reply("R01", {"00", groups});
}

// The same account number stands in all three tracks and in the account field, so the masking
// benchmark meets it four times in one message.
std::vector<std::string> a31Reply() {
    return reply(
        "A31", {"2", "%B4111111111111111^DOE/JOHN^2512101?", ";4111111111111111=2512101?",
                ";;4111111111111111=2512?", "4111111111111111", "2512", "", "FFFF9876543210E00001",
                joinUs({"CARDHOLDER=DOE/JOHN", "AID=A0000000031010"})});
}

std::string a31LoggedFrame() {
    std::string body;
    for (const std::string& field : a31Reply()) {
        // Testing the body instead of an index works because the first item, A31, is not empty.
        // Later empty fields still get their separator and keep their place.
        if (!body.empty()) body += common::FS;
        body += field;
    }
    // The check byte covers everything after STX up to and including ETX, so ETX is added here,
    // while STX joins only in the final text.
    const std::string inner = std::string("0") + common::FS + body + common::ETX;
    // Built with a count of one so that the check byte is kept as one character even when it is
    // zero.
    const std::string lrc(
        1, static_cast<char>(common::lrc(inner.data(), static_cast<int32_t>(inner.size()))));
    return "Receive Message =" + Log::bracketText(common::STX + inner + lrc);
}

}  // namespace velquin::bench
