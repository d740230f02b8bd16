// A sale the cashier cancels while the terminal waits for the card: cancel_sale.exe HOST PORT
//
// Payment blocks for the whole transaction, so a register runs it on a worker thread and
// keeps its own thread free for the Cancel button. Cancel is safe from any thread: before
// the request went out it ends the sale at once with nothing sent; after, it sends the
// terminal the cancel command, and the terminal's answer (usually ABORTED) is the result.
// The terminal may have approved the sale just before the cancel arrived: the outcome, not
// the button, says whether the customer paid. (PaymentAsync with a CancellationToken does
// the same for async code.)
//
// Here the "button" is pressed as soon as the terminal reports that it waits for the card
// (velquin-sim --card-delay 60000 waits a minute, and answers a cancel at once).
//
// Exit status: 0 when the sale was cancelled; 1 when it was approved or declined all the
// same; 2 when it was not delivered for another reason, or on a usage error; 4 when its
// outcome is unknown (never run it again first: recover it, see RecoverLostReply.cs).
using System;
using System.Threading;
using Velquin;

static class CancelSale {
    static int Main(string[] args) {
        if (args.Length != 2) {
            Console.Error.WriteLine("usage: cancel_sale.exe HOST PORT");
            return 2;
        }
        var link = new LinkSettings { CommType = "TCP", IP = args[0], Port = int.Parse(args[1]),
                                      Timeout = 60000 };
        using (var terminal = new Terminal(link)) {
            var waitingForCard = new ManualResetEventSlim();
            terminal.Event += (sender, e) => {
                if (e.Kind == EventKind.StatusReport) waitingForCard.Set();
            };
            Result result = null;
            var worker = new Thread(() => result = terminal.Payment(new Request {
                { "TenderType", "CREDIT" }, { "TransType", "SALE" }, { "Amount", 4200 }
            }));
            worker.Start();
            if (!waitingForCard.Wait(TimeSpan.FromSeconds(30))) {
                Console.Error.WriteLine("the terminal never waited for the card");
                terminal.Cancel();
                worker.Join();
                return 2;
            }
            terminal.Cancel();  // any thread; the terminal answers ABORTED
            worker.Join();
            Console.WriteLine("{0} {1} {2}", result.ResultCodeText, result.Text("ResultTxt"),
                              result.Outcome);
            switch (result.Outcome) {
                case Outcome.Refused:  // ABORTED: not charged; or declined all the same
                    return result.ResultCodeText == "100002" ? 0 : 1;
                case Outcome.NotDelivered:  // TRANSACTION CANCELLED before it went out
                    return result.Message == "TRANSACTION CANCELLED" ? 0 : 2;
                case Outcome.Accepted:
                    return 1;  // approved before the cancel: book it
                default:
                    return 4;
            }
        }
    }
}
