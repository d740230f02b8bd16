// A sale, then a refund of part of it: refund HOST PORT
//
// The customer brings back one item. A refund is a return: money goes back to the card, so
// the customer presents the card again and the return carries the amount. Naming the sale
// (OrigRefNum: the sale reply's RefNum) lets the terminal and the host match the refund to
// it. Unlike a void, a return also works after the batch was closed.
//
// Exit status: 0 when the sale was approved and then the refund; 1 when the terminal
// refused one of them; 2 when one was not delivered (nothing happened at the terminal: safe
// to try again) or on a usage error; 4 when the outcome of one is unknown (never run it
// again first: recover it, see recover_lost_reply.cpp).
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
    sale.Amount = "2500";         // whole cents: 25.00
    sale.ECRRefNum = "REFUND-1";  // the register's own reference of the sale
    if (int status = pay(pos, sale, "sale")) return status;
    const std::string saleRef = pos.getPaymentResponse()->RefNum.value_or("");

    velquin::PaymentRequest refund;
    refund.TenderType = sale.TenderType;  // back to the same kind of card
    refund.TransType = velquin::PaymentRequest::ParseTransType("RETURN");
    refund.Amount = "1000";  // what goes back to the card: one item of 10.00
    refund.OrigRefNum = saleRef;
    refund.ECRRefNum = "REFUND-2";
    int status = pay(pos, refund, "refund");
    if (status == 0) {
        std::printf("refunded %s\n", pos.getPaymentResponse()->ApprovedAmount.value_or("").c_str());
    }
    return status;
}
