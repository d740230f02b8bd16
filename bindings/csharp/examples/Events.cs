// A sale with every step shown as it happens: events.exe HOST PORT
using System;
using Velquin;

static class Events {
    static int Main(string[] args) {
        var link = new LinkSettings { CommType = "TCP", IP = args[0], Port = int.Parse(args[1]),
                                      Timeout = 60000 };
        using (var terminal = new Terminal(link)) {
            // Raised on the thread running the transaction, in order, before Payment returns.
            terminal.Event += (sender, e) => {
                switch (e.Kind) {
                    case EventKind.Connecting:
                        Console.WriteLine("{0,5} ms connecting {1} {2}", e.Milliseconds, e.Link,
                                          e.Peer);
                        break;
                    case EventKind.StatusReport:
                        Console.WriteLine("{0,5} ms {1}", e.Milliseconds,
                                          e.Status == 1 ? "insert card" : "status " + e.Status);
                        break;
                    case EventKind.ReplyReceived:
                        Console.WriteLine("{0,5} ms reply {1} {2}", e.Milliseconds, e.Command,
                                          e.ResultCode);
                        break;
                    case EventKind.Finished:
                        Console.WriteLine("{0,5} ms finished {1}", e.Milliseconds,
                                          e.Text("outcome"));
                        break;
                    default:
                        Console.WriteLine("{0,5} ms {1}", e.Milliseconds, e.KindName);
                        break;
                }
            };
            Result r = terminal.Payment(new Request {
                { "TenderType", "CREDIT" }, { "TransType", "SALE" }, { "Amount", 1999 }
            });
            return r.Approved ? 0 : 1;
        }
    }
}
