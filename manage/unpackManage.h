#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "velquin/ManageResponse.h"

namespace velquin {

// Turns one management reply into a new ManageResponse. Create one unpacker per reply; it is
// used by one thread and keeps nothing between replies. The tables it reads are constant.
class unpackManage {
  public:
    // iCommand is the reply's command number (A31 gives 31), items the reply body split at FS
    // with empty fields kept, path the signature folder validated from the request's
    // SigSavePath ("" for the default "img/receipt" below the working directory).
    // Returns 0 and delivers the new response: every property but ExtData and SigFileName
    // holds a text; ExtData has a value when the reply carried extra items. Fields beyond the
    // reply's layout are ignored, and a reply number without a layout fills empty texts.
    // Returns -1 for a reply of more than 14 fields (response untouched), or -995 when a
    // signature the reply carries cannot be stored (response delivered, SigFileName without
    // a value). Extra items whose key is no XML element name are left out (with a record).
    int32_t unpack(int32_t iCommand, const std::vector<std::string>& items,
                   std::unique_ptr<ManageResponse>& response, const std::string& path);

    // temp with every US character written as the four characters "[US]".
    static std::string Replace1F(const std::string& temp);

    // Stores a signature as a new file named after the local time ("yyyyMMddHHmmss", with
    // "_0", "_1", ... when taken) in path, or in "img/receipt" when path is "" (created as
    // needed). tmpFileName receives the name to report: the relative path for the default
    // folder, the bare name otherwise. Never writes over an existing file. 0, or -995 with the
    // record "The sig save path invalid". totallen and resplen are not used.
    static int32_t saveSig(const std::string& path, const std::string& totallen,
                           const std::string& resplen, const std::string& signature,
                           std::string& tmpFileName);
    // saveSig with the file named after the local time when.
    static int32_t saveSigAt(std::time_t when, const std::string& path,
                             const std::string& signature, std::string& tmpFileName);
    // when as local "yyyyMMddHHmmss".
    static std::string sigFileStamp(std::time_t when);
};

}  // namespace velquin
