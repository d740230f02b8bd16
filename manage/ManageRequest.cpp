#include "velquin/ManageRequest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/Log.h"
#include "core/common.h"
#include "signature/SignaturePicture.h"

namespace velquin {
namespace {

// The whole content of a regular file; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    bytes.clear();
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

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
    std::string points;
    if (!readWholeFile(sigpath, points)) {
        recordError(__LINE__, "Open sig file error");
        return sigpic::SIG_OPEN_ERROR;
    }
    return sigpic::convertSignatureText(points, type, outfile);
}

}  // namespace velquin
