// A restaurant sale, then its tip: tip_adjust.exe HOST PORT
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
// outcome of one is unknown (never run it again first: recover it, see RecoverLostReply.cs).
using System;
using Velquin;

static class TipAdjust {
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
            Console.Error.WriteLine("usage: tip_adjust.exe HOST PORT");
            return 2;
        }
        var link = new LinkSettings { CommType = "TCP", IP = args[0], Port = int.Parse(args[1]),
                                      Timeout = 60000 };
        using (var terminal = new Terminal(link)) {
            Result sale = terminal.Payment(new Request {
                { "TenderType", "CREDIT" },
                { "TransType", "SALE" },
                { "Amount", 2000 },  // the bill: 20.00
            });
            int status = Verdict("sale", sale);
            if (status != 0) return status;
            Result tip = terminal.Payment(new Request {
                { "TenderType", "CREDIT" },
                { "TransType", "ADJUST" },
                { "OrigRefNum", sale.RefNum },
                { "TipAmt", 300 },  // the whole tip: 3.00
            });
            status = Verdict("tip", tip);
            if (status != 0) return status;
            // The reply's amount is the sale's new total, tip included.
            Console.WriteLine("tip added to RefNum {0}: total {1} cents", sale.RefNum,
                              tip.ApprovedAmount);
            return tip.ApprovedAmount == 2300 ? 0 : 1;
        }
    }
}
