// A sale on a worker thread, cancelled from the main thread while the terminal waits for the
// card (a "Cancel" button): cancel_sale.exe HOST PORT, against a terminal that waits for the card
// (velquin-sim --card-delay 60000).
using System;
using System.Threading;
using Velquin;

static class CancelSale {
    static int Main(string[] args) {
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
            Console.WriteLine("cancelled: {0} {1} {2}", result.ResultCodeText,
                              result.Text("ResultTxt"), result.Outcome);
            // Refused: not approved, safe to try again. (Accepted would mean the card was
            // charged before the cancel arrived: book it.)
            return result.Outcome == Outcome.Refused && !result.Approved ? 0 : 1;
        }
    }
}
