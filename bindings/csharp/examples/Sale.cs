// A credit sale: sale.exe HOST PORT [AMOUNT in cents]
// Exit status 0 when the terminal approved, 1 when it refused, 2 when the sale was not
// delivered (safe to run again) or on a usage error, 4 when its outcome is unknown.
using System;
using Velquin;

static class Sale {
    static int Main(string[] args) {
        if (args.Length < 2) {
            Console.Error.WriteLine("usage: sale.exe HOST PORT [AMOUNT]");
            return 2;
        }
        var link = new LinkSettings { CommType = "TCP", IP = args[0], Port = int.Parse(args[1]),
                                      Timeout = 60000 };
        using (var terminal = new Terminal(link)) {
            long amount = args.Length > 2 ? long.Parse(args[2]) : 100;  // 12.50 is 1250
            Result r = terminal.Payment(new Request {
                { "TenderType", "CREDIT" },
                { "TransType", "SALE" },
                { "Amount", amount },
                { "ECRRefNum", "1" },  // the register's own reference
            });
            Console.WriteLine("{0} {1} {2}", r.Code, r.Message, r.Outcome);
            if (r.Outcome == Outcome.Unknown) {
                // The terminal may have charged the card: recover, never run it again
                // (recover_lost_reply.exe).
                Console.Error.WriteLine("outcome unknown: " + r.Detail);
                return 4;
            }
            if (r.Outcome == Outcome.NotDelivered) {
                Console.Error.WriteLine("not delivered: " + r.Detail);
                return 2;
            }
            Console.WriteLine("ResultCode {0}, AuthCode {1}, RefNum {2}, approved {3} cents",
                              r.ResultCodeText, r.AuthCode, r.RefNum, r.ApprovedAmount);
            return r.Approved ? 0 : 1;
        }
    }
}
