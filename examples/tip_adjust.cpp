// A restaurant sale, then its tip: tip_adjust HOST PORT
//
// The card is charged for the bill at the table; the guest writes the tip on the receipt
// afterwards, and the register adds it to the sale by the reference number the terminal
// gave the sale (its reply's RefNum). An adjust needs no card and no signature. TipAmt is
// the whole tip, not what is added to it: adjusting again replaces the tip. Do not repeat
// the sale amount in the adjust.
//
// Exit status: 0 when the sale was approved and then the tip, for the expected total; 1 when
// the terminal refused one of them or approved another total; 2 when one was not delivered
// (nothing happened at the terminal: safe to try again) or on a usage error; 4 when the
// outcome of one is unknown (never run it again first: recover it, see
// recover_lost_reply.cpp).
#include <velquin/velquin.h>

#include <cstdio>
#include <string>

namespace {

// Runs one payment and says what the register does with its outcome (docs/recovery.md):
// the exit status.
int pay(velquin::Velquin& pos, const velquin::PaymentRequest& request, const char* what) {
    pos.setPaymentRequest(request);
    const velquin::ProcessTransResult& result = pos.ProcessTrans();
    const velquin::PaymentResponse* response = pos.getPaymentResponse();
    switch (result.Outcome) {
        case velquin::ProcessTransOutcome::Accepted:
            std::printf("%s approved: RefNum %s, AuthCode %s\n", what,
                        response->RefNum.value_or("").c_str(),
                        response->AuthCode.value_or("").c_str());
            return 0;
        case velquin::ProcessTransOutcome::Refused:  // declined, aborted, format error...
            std::printf("%s refused: %s %s\n", what, response->ResultCode.value_or("").c_str(),
                        response->ResultTxt.value_or("").c_str());
            return 1;
        case velquin::ProcessTransOutcome::NotDelivered:  // the terminal cannot have acted
            std::fprintf(stderr, "%s not delivered: %s %s (safe to try again)\n", what,
                         result.Msg.c_str(), result.Detail.c_str());
            return 2;
        case velquin::ProcessTransOutcome::Unknown:  // it may have reached the terminal
            std::fprintf(stderr,
                         "%s: outcome unknown: %s %s (do not run it again: recover it first)\n",
                         what, result.Msg.c_str(), result.Detail.c_str());
            return 4;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s HOST PORT\n", argv[0]);
        return 2;
    }

    velquin::Velquin pos;
    velquin::CommSetting link;
    link.setCommType("TCP");
    link.setDestIP(argv[1]);
    link.setDestPort(argv[2]);
    link.setTimeOut("60000");  // milliseconds: long enough for the customer and the card
    pos.setCommSetting(link);

    velquin::PaymentRequest sale;
    sale.TenderType = velquin::PaymentRequest::ParseTenderType("CREDIT");
    sale.TransType = velquin::PaymentRequest::ParseTransType("SALE");
    sale.Amount = "2000";      // the bill without the tip, whole cents: 20.00
    sale.ECRRefNum = "TIP-1";  // the register's own reference of the sale
    if (int status = pay(pos, sale, "sale")) return status;
    const std::string saleRef = pos.getPaymentResponse()->RefNum.value_or("");

    velquin::PaymentRequest adjust;
    adjust.TenderType = sale.TenderType;
    adjust.TransType = velquin::PaymentRequest::ParseTransType("ADJUST");
    adjust.OrigRefNum = saleRef;
    adjust.TipAmt = "300";  // the whole tip: 3.00
    adjust.ECRRefNum = "TIP-2";
    if (int status = pay(pos, adjust, "tip adjust")) return status;
    // The reply's approved amount is the sale's new total: book that.
    const std::string total = pos.getPaymentResponse()->ApprovedAmount.value_or("");
    std::printf("the card is charged %s in all\n", total.c_str());
    if (total != "2300") {
        std::fprintf(stderr, "expected a total of 2300: check the sale at the terminal\n");
        return 1;
    }
    return 0;
}
