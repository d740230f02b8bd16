// Asks the terminal for its local total report over TCP: report HOST PORT
// Exit status 0 when the terminal answered with success, 1 otherwise, 2 on failure.
#include <velquin/velquin.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

std::string text(const std::optional<std::string>& value) {
    return value.value_or("");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s HOST PORT\n", argv[0]);
        return 2;
    }

    velquin::Velquin pos;
    velquin::CommSetting link;
    link.setCommType("TCP");
    link.setDestIP(argv[1]);
    link.setDestPort(argv[2]);
    link.setTimeOut("60000");
    pos.setCommSetting(link);

    velquin::ReportRequest report;
    report.TransType = velquin::ReportRequest::ParseTransType("LOCALTOTALREPORT");
    report.EDCType = velquin::ReportRequest::ParseEDCType("ALL");
    pos.setReportRequest(report);

    const velquin::ProcessTransResult& result = pos.ProcessTrans();
    const velquin::ReportResponse* response = pos.getReportResponse();
    if (result.Code != velquin::ProcessTransResultCode::OK || response == nullptr) {
        std::fprintf(stderr, "report failed: %s\n", result.Msg.c_str());
        return 2;
    }

    std::printf("result      %s %s\n", text(response->ResultCode).c_str(),
                text(response->ResultTxt).c_str());
    std::printf("tender      %s\n", text(response->EDCType).c_str());
    std::printf("credit      %s x, %s\n", text(response->CreditCount).c_str(),
                text(response->CreditAmount).c_str());
    std::printf("debit       %s x, %s\n", text(response->DebitCount).c_str(),
                text(response->DebitAmount).c_str());
    // Totals per transaction type come as an XML fragment, e.g. <SALE>...</SALE>.
    std::printf("per type    %s\n", text(response->TransTotal).c_str());
    return response->ResultCode == "000000" ? 0 : 1;
}
