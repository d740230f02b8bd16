// A sale the cashier cancels while the terminal waits for the card: cancel_sale HOST PORT
//
// ProcessTrans blocks for the whole transaction, so a register runs it on a worker thread
// and keeps its own thread free for the Cancel button. CancelTrans is safe from any thread:
// before the request went out it ends the sale at once with nothing sent; after, it sends
// the terminal the cancel command, and the terminal's answer (usually ABORTED) is the
// result. The terminal may have approved the sale just before the cancel arrived: the
// outcome, not the button, says whether the customer paid.
//
// Here the "button" is pressed as soon as the terminal reports that it waits for the card
// (velquin-sim --card-delay 60000 waits a minute, and answers a cancel at once).
//
// Exit status: 0 when the sale was cancelled; 1 when it was approved or declined all the
// same; 2 when it was not delivered for another reason, or on a usage error; 4 when its
// outcome is unknown (never run it again first: recover it, see recover_lost_reply.cpp).
#include <velquin/velquin.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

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
    link.setTimeOut("120000");  // milliseconds: the cashier, not the time-out, ends this one
    pos.setCommSetting(link);

    // What the worker thread tells the cashier's thread.
    std::mutex mutex;
    std::condition_variable changed;
    bool waitingForCard = false;
    bool finished = false;

    // Runs on the worker thread, inside ProcessTrans.
    pos.setEventHandler([&](const velquin::Event& e) {
        if (e.kind == velquin::EventKind::StatusReport && e.status == 1) {  // 1: card wait
            std::lock_guard<std::mutex> lock(mutex);
            waitingForCard = true;
            changed.notify_all();
        }
    });

    velquin::PaymentRequest sale;
    sale.TenderType = velquin::PaymentRequest::ParseTenderType("CREDIT");
    sale.TransType = velquin::PaymentRequest::ParseTransType("SALE");
    sale.Amount = "1250";         // whole cents: 12.50
    sale.ECRRefNum = "CANCEL-1";  // the register's own reference of the sale
    pos.setPaymentRequest(sale);

    velquin::ProcessTransResult result;
    std::thread worker([&] {
        result = pos.ProcessTrans();  // a copy: the object's own result is reused
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        changed.notify_all();
    });

    // The cashier's thread: press Cancel once the customer is asked for the card. A
    // terminal that never reports its card wait ends the sale by itself (or the time-out
    // does); the bound only keeps this example from waiting for ever.
    bool press = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(30),
                         [&] { return waitingForCard || finished; });
        press = !finished;
    }
    if (press) {
        std::printf("the terminal waits for the card; the cashier presses Cancel\n");
        pos.CancelTrans();
    }
    worker.join();  // the Velquin object must outlive its running transaction

    const velquin::PaymentResponse* response = pos.getPaymentResponse();
    switch (result.Outcome) {
        case velquin::ProcessTransOutcome::Accepted:
            // Too late: the terminal approved before the cancel arrived. The customer paid;
            // book the sale, and void it if it is still not wanted (void_sale.cpp).
            std::printf("approved before the cancel took effect: RefNum %s\n",
                        response->RefNum.value_or("").c_str());
            return 1;
        case velquin::ProcessTransOutcome::Refused:
            if (response->ResultCode == "100002") {  // ABORTED: the cancel took effect
                std::printf("cancelled at the terminal: %s %s\n",
                            response->ResultCode.value_or("").c_str(),
                            response->ResultTxt->c_str());
                return 0;
            }
            std::printf("declined: %s %s\n", response->ResultCode.value_or("").c_str(),
                        response->ResultTxt.value_or("").c_str());
            return 1;
        case velquin::ProcessTransOutcome::NotDelivered:
            if (result.Msg == "TRANSACTION CANCELLED") {  // before the request went out
                std::printf("cancelled before anything was sent\n");
                return 0;
            }
            std::fprintf(stderr, "not delivered: %s %s (safe to try again)\n", result.Msg.c_str(),
                         result.Detail.c_str());
            return 2;
        case velquin::ProcessTransOutcome::Unknown:
            // No answer to the sale nor to the cancel: the customer may have paid.
            std::fprintf(stderr, "outcome unknown: %s %s (do not run it again: recover it)\n",
                         result.Msg.c_str(), result.Detail.c_str());
            return 4;
    }
    return 2;
}
