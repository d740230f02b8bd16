// A sale of 20.00, then a tip of 3.00 added to it: tipadjust.exe HOST PORT
using System;
using Velquin;

static class TipAdjust {
    static int Main(string[] args) {
        var link = new LinkSettings { CommType = "TCP", IP = args[0], Port = int.Parse(args[1]),
                                      Timeout = 60000 };
        using (var terminal = new Terminal(link)) {
            Result sale = terminal.Payment(new Request {
                { "TenderType", "CREDIT" }, { "TransType", "SALE" }, { "Amount", 2000 }
            });
            if (!sale.Approved) {
                Console.Error.WriteLine("sale: " + sale);
                return 1;
            }
            Result tip = terminal.Payment(new Request { { "TenderType", "CREDIT" },
                                                        { "TransType", "ADJUST" },
                                                        { "OrigRefNum", sale.RefNum },
                                                        { "TipAmt", 300 } });
            // The reply's amount is the sale's new total, tip included.
            Console.WriteLine("tip on RefNum {0}: {1} {2}, total {3} cents", sale.RefNum,
                              tip.ResultCodeText, tip.Outcome, tip.ApprovedAmount);
            return tip.Approved && tip.ApprovedAmount == 2300 ? 0 : 1;
        }
    }
}
