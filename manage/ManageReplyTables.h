#pragma once

// The layout of every management reply, as constant data: where each reply field goes
// (zor_manage), which slot fills which response property (manage_zor_drovo) and the element
// names of the keyed extra items. unpackManage walks these tables with the shared reply
// engine; nothing here is ever written.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "core/ReplyEngine.h"
#include "velquin/ManageResponse.h"

namespace velquin::managetables {

// Reply slots, named like the fields of the reply record. 10 and 11 are never filled.
namespace slot {
enum Slot : int32_t {
    COMMAND = 0,
    VERSION = 1,
    RESPONSE_CODE = 2,
    RESPONSE_MSG = 3,
    SN = 4,
    VARVALUE = 5,
    BUTTONNUM = 6,
    TOTALLEN = 7,  // a total length, not used
    RESPLEN = 8,   // a response length, not used
    SIGNATURE = 9,
    PINBLOCK = 12,
    KSN = 13,
    ENTRY_MODE = 14,
    TRACK1_DATA = 15,
    TRACK2_DATA = 16,
    TRACK3_DATA = 17,
    PAN = 18,
    EXPIRY_DATE = 19,
    QRCODE = 20,
    TEXT = 21,
    EMV_DATA = 22,
    EXT_DATA = 23,
    AUTHORIZE_CARD = 24,
    SIGNATURE_FLAG = 25,
    TAG_LIST = 26,
    MODEL_NAME = 27,
    OS_VERSION = 28,
    MAC_ADDRESS = 29,
    LINES_PER_SCREEN = 30,
    CHARS_PER_LINE = 31,
    VARVALUE1 = 32,
    VARVALUE2 = 33,
    VARVALUE3 = 34,
    VARVALUE4 = 35,
    STATUS = 36,
    SLOT_COUNT = 37,
};
}  // namespace slot

// A reply has at most this many fields ("A51" uses them all).
inline constexpr size_t kMaxFields = 14;

// Slot of each reply field, by reply command number (A01 = 1 ... A67 = 67), one column per
// field index. The even rows are the request numbers and row 35 the status report: their
// first field is dropped and the rest go to slot 0, which feeds nothing. In the reply rows a
// 0 after the layout sends surplus fields to slot 0 as well.
inline constexpr int32_t zor_manage[68][15] = {
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A00
    {0, 1, 2, 3, 4, 27, 28, 29, 30, 31, 23, 0, 0, 0, 0},      // A01 INIT
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A02
    {0, 1, 2, 3, 5, 32, 33, 34, 35, 23, 0, 0, 0, 0, 0},       // A03 GETVAR
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A04
    {0, 1, 2, 3, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A05 SETVAR
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A06
    {0, 1, 2, 3, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A07 SHOWDIALOG
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A08
    {0, 1, 2, 3, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0},            // A09 GETSIGNATURE
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A10
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A11 SHOWMESSAGE
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A12
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A13 CLEARMESSAGE
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A14
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A15 cancel
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A16
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A17 RESET
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A18
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A19 UPDATEIMAGE
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A20
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A21 DOSIGNATURE
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A22
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A23 DELETEIMAGE
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A24
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A25 SHOWTHANKYOU
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A26
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A27 REBOOT
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A28
    {0, 1, 2, 3, 12, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0},          // A29 GETPINBLOCK
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A30
    {0, 1, 2, 3, 14, 15, 16, 17, 18, 19, 20, 13, 23, 0, 0},   // A31 INPUTACCOUNT
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A32
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A33 RESETMSR
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A34
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A35 status report
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A36
    {0, 1, 2, 3, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A37 INPUTTEXT
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A38
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A39 CHECKFILE
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A40
    {0, 1, 2, 3, 24, 25, 12, 13, 22, 23, 0, 0, 0, 0, 0},      // A41 AUTHORIZECARD
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A42
    {0, 1, 2, 3, 24, 25, 22, 23, 0, 0, 0, 0, 0, 0, 0},        // A43 COMPLETEONLINEEMV
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A44
    {0, 1, 2, 3, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A45 REMOVECARD
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A46
    {0, 1, 2, 3, 22, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0},          // A47 GETEMVTLVDATA
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A48
    {0, 1, 2, 3, 26, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0},          // A49 SETEMVTLVDATA
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A50
    {0, 1, 2, 3, 14, 15, 16, 17, 18, 19, 20, 13, 22, 23, 0},  // A51 INPUTACCOUNTWITHEMV
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A52
    {0, 1, 2, 3, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A53 COMPLETECONTACTLESSEMV
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A54
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A55 SETSAFPARAMETERS
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A56
    {0, 1, 2, 3, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A57 SHOWTEXTBOX
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A58
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A59 REPRINT
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A60
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A61 PRINTER
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A62
    {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // A63 SHOWITEM
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A64
    {0, 1, 2, 3, 36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A65 CARDINSERTDETECTION
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A66
    {0, 1, 2, 3, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // A67 TOKENADMINISTRATIVE
};

// How a mapping row converts its value.
enum Kind : int32_t {
    KIND_PLAIN = 0,
    KIND_VARIABLE = 1,  // a variable value: each US shown as "[US]"
};

// Properties of a management response filled from the slots (every one of them holds a text
// after an unpack). ExtData and SigFileName are filled apart.
enum MANAGEZORDROVO : int32_t {
    ButtonNum,
    ResultCode,
    ResultTxt,
    VarValue,
    SN,
    PinBlock,
    KSN,
    EntryMode,
    Track1Data,
    Track2Data,
    Track3Data,
    PAN,
    ExpiryDate,
    QRCode,
    Text,
    EMVData,
    AuthorizationResult,
    SignatureFlag,
    TagList,
    ModelName,
    OSVersion,
    MacAddress,
    LinesPerScreen,
    CharsPerLine,
    VarValue1,
    VarValue2,
    VarValue3,
    VarValue4,
    Status,
    ITEM_COUNT
};

// manage_zor_drovo: which slot fills which property, in the order they are stored.
inline constexpr MappingRow manage_zor_drovo[] = {
    {ButtonNum, slot::BUTTONNUM, -1, KIND_PLAIN, 0, 1},
    {ResultCode, slot::RESPONSE_CODE, -1, KIND_PLAIN, 0, 1},
    {ResultTxt, slot::RESPONSE_MSG, -1, KIND_PLAIN, 0, 1},
    {VarValue, slot::VARVALUE, -1, KIND_VARIABLE, 0, 1},
    {SN, slot::SN, -1, KIND_PLAIN, 0, 1},
    {PinBlock, slot::PINBLOCK, -1, KIND_PLAIN, 0, 1},
    {KSN, slot::KSN, -1, KIND_PLAIN, 0, 1},
    {EntryMode, slot::ENTRY_MODE, -1, KIND_PLAIN, 0, 1},
    {Track1Data, slot::TRACK1_DATA, -1, KIND_PLAIN, 0, 1},
    {Track2Data, slot::TRACK2_DATA, -1, KIND_PLAIN, 0, 1},
    {Track3Data, slot::TRACK3_DATA, -1, KIND_PLAIN, 0, 1},
    {PAN, slot::PAN, -1, KIND_PLAIN, 0, 1},
    {ExpiryDate, slot::EXPIRY_DATE, -1, KIND_PLAIN, 0, 1},
    {QRCode, slot::QRCODE, -1, KIND_PLAIN, 0, 1},
    {Text, slot::TEXT, -1, KIND_PLAIN, 0, 1},
    {EMVData, slot::EMV_DATA, -1, KIND_PLAIN, 0, 1},
    {AuthorizationResult, slot::AUTHORIZE_CARD, -1, KIND_PLAIN, 0, 1},
    {SignatureFlag, slot::SIGNATURE_FLAG, -1, KIND_PLAIN, 0, 1},
    {TagList, slot::TAG_LIST, -1, KIND_PLAIN, 0, 1},
    {ModelName, slot::MODEL_NAME, -1, KIND_PLAIN, 0, 1},
    {OSVersion, slot::OS_VERSION, -1, KIND_PLAIN, 0, 1},
    {MacAddress, slot::MAC_ADDRESS, -1, KIND_PLAIN, 0, 1},
    {LinesPerScreen, slot::LINES_PER_SCREEN, -1, KIND_PLAIN, 0, 1},
    {CharsPerLine, slot::CHARS_PER_LINE, -1, KIND_PLAIN, 0, 1},
    {VarValue1, slot::VARVALUE1, -1, KIND_VARIABLE, 0, 1},
    {VarValue2, slot::VARVALUE2, -1, KIND_VARIABLE, 0, 1},
    {VarValue3, slot::VARVALUE3, -1, KIND_VARIABLE, 0, 1},
    {VarValue4, slot::VARVALUE4, -1, KIND_VARIABLE, 0, 1},
    {Status, slot::STATUS, -1, KIND_PLAIN, 0, 1},
};
static_assert(std::size(manage_zor_drovo) == ITEM_COUNT);

using Property = std::optional<std::string> ManageResponse::*;

// The response property of each item, in the order of MANAGEZORDROVO.
inline constexpr Property kProperties[ITEM_COUNT] = {
    &ManageResponse::ButtonNum,
    &ManageResponse::ResultCode,
    &ManageResponse::ResultTxt,
    &ManageResponse::VarValue,
    &ManageResponse::SN,
    &ManageResponse::PinBlock,
    &ManageResponse::KSN,
    &ManageResponse::EntryMode,
    &ManageResponse::Track1Data,
    &ManageResponse::Track2Data,
    &ManageResponse::Track3Data,
    &ManageResponse::PAN,
    &ManageResponse::ExpiryDate,
    &ManageResponse::QRCode,
    &ManageResponse::Text,
    &ManageResponse::EMVData,
    &ManageResponse::AuthorizationResult,
    &ManageResponse::SignatureFlag,
    &ManageResponse::TagList,
    &ManageResponse::ModelName,
    &ManageResponse::OSVersion,
    &ManageResponse::MacAddress,
    &ManageResponse::LinesPerScreen,
    &ManageResponse::CharsPerLine,
    &ManageResponse::VarValue1,
    &ManageResponse::VarValue2,
    &ManageResponse::VarValue3,
    &ManageResponse::VarValue4,
    &ManageResponse::Status,
};

// Extra item keys that management replies alone rename (besides kCommonRenamedKeys).
inline constexpr RenamedKey kRenamedKeys[] = {
    {"CARDHOLDER", "PLNameOnCard"},
    {"APPVERSION", "AppVersion"},
    {"APPNAME", "AppName"},
};

}  // namespace velquin::managetables
