// A sale, then its void by the RefNum the terminal gave it: void_sale.exe HOST PORT
using System;
using Velquin;

static class VoidSale {
    static int Main(string[] args) {
        var link = new LinkSettings { CommType = "TCP", IP = args[0], Port = int.Parse(args[1]),
                                      Timeout = 60000 };
        using (var terminal = new Terminal(link)) {
            Result sale = terminal.Payment(new Request {
                { "TenderType", "CREDIT" }, { "TransType", "SALE" }, { "Amount", 2500 }
            });
            if (!sale.Approved) {
                Console.Error.WriteLine("sale: " + sale);
                return 1;
            }
            Result voided = terminal.Payment(new Request { { "TenderType", "CREDIT" },
                                                           { "TransType", "VOID SALE" },
                                                           { "OrigRefNum", sale.RefNum } });
            Console.WriteLine("void of RefNum {0}: {1} {2}", sale.RefNum, voided.ResultCodeText,
                              voided.Outcome);
            return voided.Approved ? 0 : 1;
        }
    }
}
