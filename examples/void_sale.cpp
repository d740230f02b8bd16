// A sale, then its void: void_sale HOST PORT
//
// The customer changes their mind before the batch is closed. The register voids the sale
// by the reference number the terminal gave it (the sale reply's RefNum); a void needs no
// card and no amount, and takes the sale out of the batch totals. After the batch close,
// refund with a return instead (refund.cpp).
//
// Exit status: 0 when the sale was approved and then voided; 1 when the terminal refused one
// of them; 2 when one was not delivered (nothing happened at the terminal: safe to try
// again) or on a usage error; 4 when the outcome of one is unknown (never run it again
// first: recover it, see recover_lost_reply.cpp).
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
    sale.Amount = "1250";       // whole cents: 12.50
    sale.ECRRefNum = "VOID-1";  // the register's own reference of the sale
    if (int status = pay(pos, sale, "sale")) return status;
    // Keep the terminal's reference of every approved payment until its batch is closed:
    // the void names the sale by it. The response is valid until the next ProcessTrans.
    const std::string saleRef = pos.getPaymentResponse()->RefNum.value_or("");

    velquin::PaymentRequest voidSale;
    voidSale.TenderType = sale.TenderType;  // the same tender as the sale
    voidSale.TransType = velquin::PaymentRequest::ParseTransType("VOID SALE");
    voidSale.OrigRefNum = saleRef;
    voidSale.ECRRefNum = "VOID-2";
    return pay(pos, voidSale, "void");
}
