#include "velquin/ManageRequest.h"

#include "core/FileHead.h"
#include "core/common.h"
#include "log/Log.h"
#include "signature/SignaturePicture.h"

namespace velquin {
namespace {

void recordError(int32_t line, const char* text) {
    writeErrorRecord("ManageRequest", line, "Velquin::ManageRequest::ConvertSigToPic", text);
}

}  // namespace

// TransType counts from 1, EDCType and Trans from 0, as the packer reads them.
int32_t ManageRequest::ParseTransType(const std::string& type) {
    return common::positionOf(common::slManageTrans, type, 1);
}

int32_t ManageRequest::ParseEDCType(const std::string& type) {
    return common::positionOf(common::slTrend_x, type, 0);
}

int32_t ManageRequest::ParseTrans(const std::string& type) {
    return common::positionOf(common::slTrans, type, 0);
}

int32_t ManageRequest::ConvertSigToPic(const std::string& sigpath, const std::string& type,
                                       const std::string& outfile) const {
    // The arguments are tested in this order, before anything is read or written.
    if (sigpath.empty()) {
        recordError(__LINE__, "sig file path is empty");
        return sigpic::SIG_NO_SIGPATH;
    }
    if (outfile.empty()) {
        recordError(__LINE__, "out file path is empty");
        return sigpic::SIG_NO_OUTFILE;
    }
    // Only a regular file of bounded size is read: a FIFO would hang the call and a device
    // such as /dev/zero would be read until memory ran out.
    FileHead sig;
    if (readFileHead(sigpath, sigpic::kMaxSignatureFileBytes, sig) != 0 || sig.truncated) {
        recordError(__LINE__, "Open sig file error");
        return sigpic::SIG_OPEN_ERROR;
    }
    return sigpic::convertSignatureText(sig.bytes, type, outfile);
}

}  // namespace velquin
