#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "velquin/ManageRequest.h"

namespace velquin {

// Packs a management request into the frames the link sends: one frame per operation, one
// per file piece for "UPDATEIMAGE".
class packManage {
  public:
    // Appends the request's frames (wire bytes: STX, Windows-1252 body, ETX, LRC) to buf in
    // sending order and returns 0. pieceSize is the bytes of file in one upload piece, the
    // transaction's link's (uploadPieceOver, core/LinkTable.h). On failure appends nothing,
    // writes one error record and returns -998 (request is null), -1002 (TransType 0 or
    // less), -1000 (TransType has no command) or -996 (the upload file gives no piece: empty
    // ImagePath, a file that cannot be read, an empty file). Only TransType is checked:
    // out-of-range codes and missing texts become empty fields. Keeps no state between
    // calls, so calls on several threads are safe. detail, when given, receives on failure
    // the field at fault and the form it takes.
    static int32_t pack(const ManageRequest* request, std::vector<std::string>& buf,
                        size_t pieceSize, std::string* detail = nullptr);

    // temp with every "[US]" written as the US character (the separator inside a variable
    // value).
    static std::string ReplaceUS(const std::string& temp);
};

}  // namespace velquin
