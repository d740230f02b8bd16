// A sale, then a refund of part of it: refund.exe HOST PORT
//
// The customer brings back one item. A refund is a return: money goes back to the card, so
// the customer presents the card again and the return carries the amount. Naming the sale
// (OrigRefNum: the sale reply's RefNum) lets the terminal and the host match the refund to
// it. Unlike a void, a return also works after the batch was closed.
//
// Exit status: 0 when the sale was approved and then the refund; 1 when the terminal
// refused one of them; 2 when one was not delivered or on a usage error; 4 when the outcome
// of one is unknown (never run it again first: recover it, see RecoverLostReply.cs).
using System;
using Velquin;

static class Refund {
    // What the register does with a payment's outcome (docs/recovery.md): 0 to go on, or
    // the exit status.
    static int Verdict(string what, Result r) {
        switch (r.Outcome) {
            case Outcome.Accepted:
                return 0;
            case Outcome.Refused:
                Console.WriteLine("{0} refused: {1} {2}", what, r.ResultCodeText,
                                  r.Text("ResultTxt"));
                return 1;
            case Outcome.NotDelivered:
                Console.WriteLine("{0} not delivered: {1} {2}", what, r.Message, r.Detail);
                return 2;
            default:
                Console.WriteLine("{0}: outcome unknown ({1}): recover it", what, r.Detail);
                return 4;
        }
    }

    static int Main(string[] args) {
        if (args.Length != 2) {
            Console.Error.WriteLine("usage: refund.exe HOST PORT");
            return 2;
        }
        var link = new LinkSettings { CommType = "TCP", IP = args[0], Port = int.Parse(args[1]),
                                      Timeout = 60000 };
        using (var terminal = new Terminal(link)) {
            Result sale = terminal.Payment(new Request {
                { "TenderType", "CREDIT" },
                { "TransType", "SALE" },
                { "Amount", 2500 },  // whole cents: 25.00
            });
            int status = Verdict("sale", sale);
            if (status != 0) return status;
            Result refund = terminal.Payment(new Request {
                { "TenderType", "CREDIT" },
                { "TransType", "RETURN" },
                { "Amount", 1000 },  // what goes back to the card: one item of 10.00
                { "OrigRefNum", sale.RefNum },
            });
            status = Verdict("refund", refund);
            if (status == 0) Console.WriteLine("refunded {0} cents", refund.ApprovedAmount);
            return status;
        }
    }
}
