// A refund (a credit return) of 7.50: refund.exe HOST PORT
using System;
using Velquin;

static class Refund {
    static int Main(string[] args) {
        var link = new LinkSettings { CommType = "TCP", IP = args[0], Port = int.Parse(args[1]),
                                      Timeout = 60000 };
        using (var terminal = new Terminal(link)) {
            Result r = terminal.Payment(new Request {
                { "TenderType", "CREDIT" }, { "TransType", "RETURN" }, { "Amount", 750 }
            });
            Console.WriteLine("refund of {0} cents: {1} {2}", r.ApprovedAmount, r.ResultCodeText,
                              r.Outcome);
            return r.Approved ? 0 : 1;
        }
    }
}
