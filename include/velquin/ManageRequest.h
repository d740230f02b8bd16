#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "velquin/export.h"

namespace velquin {

// One device-management operation: terminal variables, dialogs and messages, signatures,
// images and files, PIN and card entry, single EMV steps, store-and-forward settings,
// printing, tokens, reset and reboot. Plain data: every value is sent as set; the packer
// converts only EDCType, Trans, Upload, the "[US]" markers of the variable values and the
// amounts of "AUTHORIZECARD". A text without a value is sent like the empty text.
// Copyable; the library never changes a request it is given.
struct VELQUIN_EXPORT ManageRequest {
    // Selection and coded fields.
    int32_t TransType = -1;  // operation: 1 "INIT" .. 32 "TOKENADMINISTRATIVE"
    int32_t EDCType = -1;    // tender: 0 "ALL" .. 7 "CASH"; other values send an empty field
    int32_t Trans = 0;       // payment transaction type: 0 "UNKNOWN", 1 "AUTH", 2 "SALE", ...
    int32_t Upload = 0;      // upload flag of "DOSIGNATURE"
    std::string ExtData;     // XML fragment of extra items

    // Terminal variables ("GETVAR", "SETVAR"); "[US]" in a value stands for the separator.
    std::string VarName, VarName1, VarName2, VarName3, VarName4;
    std::string VarValue, VarValue1, VarValue2, VarValue3, VarValue4;

    // Screen.
    std::string Title;
    std::string Timeout;
    std::string Button1, Button2, Button3;
    std::string Button4;
    std::string ButtonColor1, ButtonColor2, ButtonColor3, ButtonKey1, ButtonKey2, ButtonKey3,
        EnableHardKey, HardKeyList, Text;
    std::string DisplayMessage;
    std::optional<std::string> DisplayMessage2;
    std::optional<std::string> ImageDescription;
    std::optional<std::string> TopDown, TaxLine, TotalLine;
    std::optional<std::string> ItemData;
    std::string ImageName;
    std::string ThankYouTitle, ThankYouMessage1, ThankYouMessage2, ThankYouTimeout;

    // Files.
    std::string ImagePath;  // local file whose content "UPDATEIMAGE" uploads
    std::string FileName;

    // Signature.
    std::string HRefNum;
    std::string SigSavePath;  // folder for the signature "GETSIGNATURE" fetches; not sent

    // PIN and card entry.
    std::string AccountNumber;
    std::string EncryptionType, PinMinLength, PinMaxLength, NullPin, PinAlgorithm;
    std::string KeySlot;
    std::string MagneticSwipeEntryFlag, ManualEntryFlag, ContactlessEntryFlag, ScannerEntryFlag,
        ExpiryDatePrompt, EncryptionFlag, MINAccountLength, MAXAccountLength;
    std::string ContactEMVEntryFlag;

    // Text input.
    std::string InputType, MINLength, MAXLength, DefaultValue;

    // EMV.
    std::string Amount, TipAmt, CashBackAmt, SurchargeAmt, TaxAmt, CurrencyCode, CountryCode,
        MerchantDecision;
    std::string OnlineAuthorizationResult, ResponseCode;
    std::string AuthorizationCode;
    std::string IssuerAuthenticationData, IssuerScript1, IssuerScript2;
    std::string Message1, Message2;
    std::string TLVType;
    std::string TagList;
    std::string EMVData;

    // Store-and-forward parameters.
    std::string SAFMode, StartDateTime, EndDateTime, DurationInDays, MaxNumber, TotalCeilingAmount,
        CeilingAmountPerCardType, HALOPerCardType, SAFUploadMode, AutoUploadIntervalTime,
        DeleteSAFConfirmation;

    // Printing.
    std::string LastReceipt, RefNum, ECRRefNum;
    std::string PrintCopy, PrintData;

    // Token administration.
    std::string TokenCommand, Token;

    // Kept for the caller only; no operation sends them.
    std::string X, Y, W, H, ButtonColor4;

    // Name lookups (blanks trimmed, case-sensitive); -1 for an unknown name.
    // ParseTransType counts from 1 (the TransType value), the other two from 0.
    static int32_t ParseTransType(const std::string& type);
    static int32_t ParseEDCType(const std::string& type);
    static int32_t ParseTrans(const std::string& type);

    // Converts the signature file sigpath (the pen positions "X,Y^" a terminal returns;
    // Y 65535 lifts the pen) into a picture written to outfile exactly as named, replacing
    // an existing file. type, lower-cased and not trimmed: "" or "bmp" BMP, "ico" icon,
    // "jpg" JPEG, "png" PNG. Results, each failure with an error record:
    //    0 written;                 -1 sigpath empty, or the file cannot be read (also a
    //                                  FIFO or device, never waited on, and a file above 16 MiB);
    //   -2 outfile empty;           -3 type is none of the formats;
    //   -4 the file holds no element (no "^" at all, an empty file included);
    //   -5 the picture would be wider or taller than 10 000 pixels (or cannot be allocated);
    //   -6 the picture cannot be encoded or outfile cannot be written.
    // Nothing is written on failure: the picture goes to a temporary file in outfile's
    // folder that is renamed over outfile only when complete. Elements that do not parse
    // are left out, each with an error record. Independent of any transaction; safe to call
    // from several threads for different output files.
    int32_t ConvertSigToPic(const std::string& sigpath, const std::string& type,
                            const std::string& outfile) const;
};

}  // namespace velquin
