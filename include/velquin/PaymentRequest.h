#pragma once

#include <cstdint>
#include <string>

#include "velquin/export.h"

namespace velquin {

// One payment transaction: a tender and a transaction type with their amounts and items.
// Plain data without validation: texts go to the terminal exactly as written (amounts are not
// checked or reformatted). Most optional items are not properties but elements of ExtData,
// which the packer reads by name. The library never changes a request, so one object may be
// reused for several transactions. Not synchronised: do not write it while it is packed.
struct VELQUIN_EXPORT PaymentRequest {
    int32_t TenderType = -1;   // position in slTrend: 0 "ALL", 1 "CREDIT" .. 9 "EBT"
    int32_t TransType = -1;    // position in slTrans: 0 "UNKNOWN", 2 "SALE" .. 45 "REENTER"
    std::string Amount;        // amount group, item 0
    std::string CashBackAmt;   // amount group, item 2
    std::string ClerkID;       // cashier group, item 0
    std::string CssPath;       // kept, not sent
    std::string CustomFields;  // kept, not sent
    std::string UserID;        // kept, not sent ("USERID=" comes from ExtData "UserID")
    std::string PassWord;      // kept, not sent
    std::string CustomerName;  // kept, not sent
    std::string Zip;           // AVS group, item 0; check group, item 9
    std::string TipAmt;        // amount group, item 1
    std::string TaxAmt;        // amount group, item 4
    std::string Street;        // AVS group, item 1
    std::string SurchargeAmt;  // amount group, item 3
    std::string ServerID;      // kept, not sent
    std::string AutoSubmit;    // kept, not sent
    std::string PONum;         // commercial group, item 0
    std::string OrigRefNum;    // trace group, item 3
    std::string Misc3Amt;      // kept, not sent
    std::string Misc2Amt;      // kept, not sent
    std::string Misc1Amt;      // kept, not sent
    std::string InvNum;        // trace group, item 1
    std::string ECRRefNum;     // trace group, item 0
    std::string AuthCode;      // trace group, item 2
    std::string ExtData;       // XML fragment of further items ("Account", "CVV", "TableNum", ...)
    std::string FuelAmt;       // amount group, item 5
    std::string POSEchoData;   // kept, not sent (the echo field comes from ExtData "POSEchoData")
    std::string Street2;       // AVS group, item 2
    std::string ECRTransID;    // trace group, item 5
    // Folder for returned signatures; "" = "img/receipt" in the working directory. A folder
    // that is missing or not writable fails the transaction before anything is sent.
    std::string SigSavePath;
    std::string MerchantTaxID;       // kept, not sent (ExtData "MerchantTaxID" is)
    std::string DestinationZipCode;  // kept, not sent (ExtData "DestinationZipCode" is)
    std::string ProductDescription;  // kept, not sent (ExtData "ProductDescription" is)
    std::string OrigECRRefNum;       // kept, not sent (ExtData "OrigECRRefNum" is)

    // Name lookups: ParseTenderType gives the position from 0 of the name in slTrend,
    // ParseTransType its position in slTrans; blanks around both sides trimmed, case-sensitive,
    // -1 for an unknown name. They change no request: the caller assigns the result.
    static int32_t ParseTenderType(const std::string& type);
    static int32_t ParseTransType(const std::string& type);
};

}  // namespace velquin
