// A credit sale over TCP: credit_sale HOST PORT [AMOUNT]
// Exit status 0 when the terminal approved, 1 when it answered otherwise, 2 on failure.
#include <velquin/velquin.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

void show(const char* name, const std::optional<std::string>& value) {
    if (value && !value->empty()) std::printf("%-16s %s\n", name, value->c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s HOST PORT [AMOUNT]\n", argv[0]);
        return 2;
    }

    velquin::Velquin pos;
    velquin::CommSetting link;
    link.setCommType("TCP");
    link.setDestIP(argv[1]);
    link.setDestPort(argv[2]);
    link.setTimeOut("60000");  // milliseconds
    pos.setCommSetting(link);

    velquin::PaymentRequest sale;
    sale.TenderType = velquin::PaymentRequest::ParseTenderType("CREDIT");
    sale.TransType = velquin::PaymentRequest::ParseTransType("SALE");
    sale.Amount = argc > 3 ? argv[3] : "100";  // sent exactly as written
    sale.ECRRefNum = "1";                      // the register's own reference
    pos.setPaymentRequest(sale);

    const velquin::ProcessTransResult& result = pos.ProcessTrans();
    const velquin::PaymentResponse* response = pos.getPaymentResponse();
    if (result.Code != velquin::ProcessTransResultCode::OK || response == nullptr) {
        // No usable answer: the link failed, timed out or the reply was not understood.
        std::fprintf(stderr, "transaction failed: %s\n", result.Msg.c_str());
        return 2;
    }

    // The terminal's verdict: "000000" approves; a decline is a response like any other.
    show("ResultCode", response->ResultCode);
    show("ResultTxt", response->ResultTxt);
    show("AuthCode", response->AuthCode);
    show("ApprovedAmount", response->ApprovedAmount);
    show("CardType", response->CardType);
    show("Account", response->BogusAccountNum);
    show("RefNum", response->RefNum);
    show("SigFileName", response->SigFileName);
    return response->ResultCode == "000000" ? 0 : 1;
}
