// A sale, then its void: void_sale.exe HOST PORT
//
// The customer changes their mind before the batch is closed. The register voids the sale
// by the reference number the terminal gave it (the sale reply's RefNum); a void needs no
// card and no amount, and takes the sale out of the batch totals. After the batch close,
// refund with a return instead (Refund.cs).
//
// Exit status: 0 when the sale was approved and then voided; 1 when the terminal refused one
// of them; 2 when one was not delivered (nothing happened at the terminal: safe to try
// again) or on a usage error; 4 when the outcome of one is unknown (never run it again
// first: recover it, see RecoverLostReply.cs).
using System;
using Velquin;

static class VoidSale {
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
            Console.Error.WriteLine("usage: void_sale.exe HOST PORT");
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
            Result voided = terminal.Payment(new Request {
                { "TenderType", "CREDIT" },
                { "TransType", "VOID SALE" },
                { "OrigRefNum", sale.RefNum },
            });
            status = Verdict("void", voided);
            if (status == 0) Console.WriteLine("voided the sale with RefNum {0}", sale.RefNum);
            return status;
        }
    }
}
