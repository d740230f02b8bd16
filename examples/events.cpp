// A sale that tells the cashier what is going on: events HOST PORT
//
// Every step of a transaction reaches the event handler as it happens: connecting, the
// request sent and acknowledged, the terminal's status reports while it waits for the card,
// the reply, and always last Finished (docs/events.md). A register shows them on its
// display. The handler runs on the thread inside ProcessTrans and the link waits for it, so
// it only prints; a user interface would post the event to its own thread.
//
// Exit status: 0 when the sale was approved and its events ended with one Finished; 1 when
// the terminal refused the sale or the events did not end so; 2 when the sale was not
// delivered (safe to try again) or on a usage error; 4 when its outcome is unknown (never
// run it again first: recover it, see recover_lost_reply.cpp).
#include <velquin/velquin.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// What the cashier's display says for each step.
std::string display(const velquin::Event& e) {
    switch (e.kind) {
        case velquin::EventKind::Connecting:
            return "connecting to " + e.peer + " over " + e.link;
        case velquin::EventKind::Connected:
            return "connected";
        case velquin::EventKind::RequestSent:
            return "request sent (frame " + std::to_string(e.frame) + " of " +
                   std::to_string(e.frames) + ")";
        case velquin::EventKind::RequestAcknowledged:
            return "the terminal has the request";
        case velquin::EventKind::Nak:
            return "the terminal refused the frame; sending it again";
        case velquin::EventKind::StatusReport:
            // What a value means is the terminal's: 1 is velquin-sim's "waiting for the card".
            return e.status == 1 ? "insert, swipe or tap the card"
                                 : "terminal status " + std::to_string(e.status);
        case velquin::EventKind::ReplyReceived:
            return "reply " + e.command + ", result " + e.resultCode;
        case velquin::EventKind::CancelSent:
            return "cancel sent to the terminal";
        case velquin::EventKind::Finished:
            return "finished: " + e.result->Msg;
    }
    return "";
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

    // The kinds seen, to check their order below. The Event is valid only during the call:
    // copy what you keep.
    std::vector<velquin::EventKind> kinds;
    pos.setEventHandler([&kinds](const velquin::Event& e) {
        kinds.push_back(e.kind);
        std::printf("%6lld ms  %-20s %s\n", static_cast<long long>(e.elapsed.count()),
                    std::string(velquin::eventKindName(e.kind)).c_str(), display(e).c_str());
        std::fflush(stdout);  // the display follows the transaction, not the buffer
    });

    velquin::PaymentRequest sale;
    sale.TenderType = velquin::PaymentRequest::ParseTenderType("CREDIT");
    sale.TransType = velquin::PaymentRequest::ParseTransType("SALE");
    sale.Amount = "1250";         // whole cents: 12.50
    sale.ECRRefNum = "EVENTS-1";  // the register's own reference of the sale
    pos.setPaymentRequest(sale);
    const velquin::ProcessTransResult& result = pos.ProcessTrans();

    // The handler is never called after ProcessTrans returned, so the list is complete, and
    // Finished is always its last. (A transaction that fails before the link opens has only
    // Finished.)
    if (kinds.empty() || kinds.back() != velquin::EventKind::Finished ||
        std::count(kinds.begin(), kinds.end(), velquin::EventKind::Finished) != 1) {
        std::fprintf(stderr, "the events did not end with one Finished\n");
        return 1;
    }
    switch (result.Outcome) {
        case velquin::ProcessTransOutcome::Accepted:
            std::printf("approved: RefNum %s\n",
                        pos.getPaymentResponse()->RefNum.value_or("").c_str());
            return 0;
        case velquin::ProcessTransOutcome::Refused:
            std::printf("refused: %s\n", pos.getPaymentResponse()->ResultTxt.value_or("").c_str());
            return 1;
        case velquin::ProcessTransOutcome::NotDelivered:
            std::fprintf(stderr, "not delivered: %s %s (safe to try again)\n", result.Msg.c_str(),
                         result.Detail.c_str());
            return 2;
        case velquin::ProcessTransOutcome::Unknown:
            std::fprintf(stderr, "outcome unknown: %s %s (do not run it again: recover it)\n",
                         result.Msg.c_str(), result.Detail.c_str());
            return 4;
    }
    return 2;
}
