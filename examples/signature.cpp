// Asks the customer to sign on the terminal, fetches the signature and stores it as a PNG
// picture: signature HOST PORT [PICTURE]   (PICTURE defaults to signature.png)
// Exit status 0 when both steps succeeded (a terminal without a signature says so), 1 when
// the terminal refused a step, 2 on failure.
#include <velquin/velquin.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

std::string text(const std::optional<std::string>& value) {
    return value.value_or("");
}

// Runs one management operation; the response, or nullptr after printing why there is none.
const velquin::ManageResponse* run(velquin::Velquin& pos, const velquin::ManageRequest& request,
                                   const char* what) {
    pos.setManageRequest(request);
    const velquin::ProcessTransResult& result = pos.ProcessTrans();
    const velquin::ManageResponse* response = pos.getManageResponse();
    if (result.Code != velquin::ProcessTransResultCode::OK || response == nullptr) {
        std::fprintf(stderr, "%s failed: %s\n", what, result.Msg.c_str());
        return nullptr;
    }
    std::printf("%-14s %s %s\n", what, text(response->ResultCode).c_str(),
                text(response->ResultTxt).c_str());
    return response;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s HOST PORT [PICTURE]\n", argv[0]);
        return 2;
    }
    const std::string picture = argc > 3 ? argv[3] : "signature.png";

    velquin::Velquin pos;
    velquin::CommSetting link;
    link.setCommType("TCP");
    link.setDestIP(argv[1]);
    link.setDestPort(argv[2]);
    link.setTimeOut("120000");  // the customer needs time to sign
    pos.setCommSetting(link);

    // 1. The terminal shows the signature pad and keeps what the customer signs.
    velquin::ManageRequest sign;
    sign.TransType = velquin::ManageRequest::ParseTransType("DOSIGNATURE");
    const velquin::ManageResponse* signing = run(pos, sign, "DOSIGNATURE");
    if (signing == nullptr) return 2;
    if (signing->ResultCode != "000000") return 1;

    // 2. Fetch it. With an empty SigSavePath the library stores the file under
    //    img/receipt in the working directory and SigFileName is that relative path.
    velquin::ManageRequest fetch;
    fetch.TransType = velquin::ManageRequest::ParseTransType("GETSIGNATURE");
    const velquin::ManageResponse* fetched = run(pos, fetch, "GETSIGNATURE");
    if (fetched == nullptr) return 2;
    if (fetched->ResultCode != "000000") return 1;
    if (text(fetched->SigFileName).empty()) {
        std::printf("the terminal returned no signature\n");
        return 0;
    }

    // 3. Pen positions to picture.
    velquin::ManageRequest converter;
    int32_t converted = converter.ConvertSigToPic(*fetched->SigFileName, "png", picture);
    if (converted != 0) {
        std::fprintf(stderr, "cannot convert %s: %d\n", fetched->SigFileName->c_str(),
                     static_cast<int>(converted));
        return 2;
    }
    std::printf("signature      %s -> %s\n", fetched->SigFileName->c_str(), picture.c_str());
    return 0;
}
