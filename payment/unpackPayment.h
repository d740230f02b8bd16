#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velquin/PaymentResponse.h"

namespace velquin {

// The reply slots of one payment reply as they were placed: kept under its documented name;
// nothing in the library reads it.
struct PAYZOR_struct {
    std::string command;
    std::string version;
    std::string responseCode;
    std::string responseMsg;
    std::string hosts;
    std::string transType;
    std::string amounts;
    std::string accounts;
    std::string traces;
    std::string AVSs;
    std::string commercials;
    std::string MOTOs;
    std::string additions;
    std::string checks;
};

// Turns one payment reply into a new PaymentResponse. Create one unpacker per reply; it is
// used by one thread. The tables it reads are constant and shared.
class unpackPayment {
  public:
    // iCommand is the reply's command number (T01 gives 1), items the reply body split at
    // FS with empty fields kept, tender the request's TenderType (kept in the documented
    // signature; nothing in the unpacking reads it), path the signature folder the
    // request's SigSavePath passed ("" for the default "img/receipt").
    // Returns 0 and delivers the new response; -1 (with an error record) for a reply of more
    // than 13 fields or a card code that is not empty, 1..16 or 99, leaving response as it
    // was. A signature that cannot be saved is logged and does not fail the unpack.
    int32_t unpack(int32_t iCommand, const std::vector<std::string>& items,
                   std::unique_ptr<PaymentResponse>& response, int32_t tender,
                   const std::string& path);

    // Saves one signature text as a new file in path ("" for "img/receipt" below the working
    // directory, created when missing) and its PNG picture beside it (the file name followed
    // by ".PNG"). fileName comes in as the wanted base name, reduced to one safe file-name
    // component, and goes out as the name to report: the relative path for the default
    // folder, the bare file name otherwise, with "_0", "_1", ... when the name is taken.
    // Never writes over an existing file. Returns 0, or -995 with an error record when the
    // folder or the file cannot be made; a picture that cannot be made is logged only.
    static int32_t saveSig(const std::string& path, const std::string& signature,
                           std::string& fileName);

    // Stores value into the response property of item for items 0 to 16; ignores others.
    static void setResponseValue(int32_t item, const std::string& value, PaymentResponse& response);
    // The element name of item; "" for an item outside the table.
    static std::string getItemName(int32_t item);

  private:
    PAYZOR_struct m_payzor;
};

}  // namespace velquin
