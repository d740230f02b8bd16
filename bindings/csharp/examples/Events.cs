// A sale that tells the cashier what is going on: events.exe HOST PORT
//
// Every step of a transaction reaches the Event handler as it happens: connecting, the
// request sent and acknowledged, the terminal's status reports while it waits for the card,
// the reply, and always last Finished (docs/events.md). A register shows them on its
// display. The handler runs on the thread inside Payment and the link waits for it, so it
// only prints; a user interface would post the event to its own thread.
//
// Exit status: 0 when the sale was approved and its events ended with one Finished; 1 when
// the terminal refused the sale or the events did not end so; 2 when the sale was not
// delivered (safe to try again) or on a usage error; 4 when its outcome is unknown (never
// run it again first: recover it, see RecoverLostReply.cs).
using System;
using Velquin;

static class Events {
    static int Main(string[] args) {
        if (args.Length != 2) {
            Console.Error.WriteLine("usage: events.exe HOST PORT");
            return 2;
        }
        var link = new LinkSettings { CommType = "TCP", IP = args[0], Port = int.Parse(args[1]),
                                      Timeout = 60000 };
        using (var terminal = new Terminal(link)) {
            // Raised on the thread running the transaction, in order, before Payment returns.
            int finished = 0;
            EventKind last = EventKind.Other;
            terminal.Event += (sender, e) => {
                last = e.Kind;
                if (e.Kind == EventKind.Finished) ++finished;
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
            switch (r.Outcome) {
                case Outcome.Accepted:
                    return finished == 1 && last == EventKind.Finished ? 0 : 1;
                case Outcome.Refused:
                    return 1;
                case Outcome.NotDelivered:
                    return 2;
                default:
                    return 4;
            }
        }
    }
}
