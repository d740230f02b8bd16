using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Threading;
using System.Threading.Tasks;
using NUnit.Framework;
using Velquin;

namespace Velquin.Tests {
    [TestFixture]
    public class TerminalTests : InTempDirectory {
        // Bounds on waits, never expected durations: a fault shows as a failure, not a hang.
        private static readonly TimeSpan Bound = TimeSpan.FromSeconds(20);

        private static Request Sale(object amount) {
            return new Request {
                { "TenderType", "CREDIT" }, { "TransType", "SALE" }, { "Amount", amount }
            };
        }

        [Test]
        public void ASaleIsApprovedWithItsTypedResult() {
            using (var sim = new Simulator()) {
                var terminal = sim.Terminal();
                Result r = terminal.Payment(Sale(1250));
                Assert.That(r.Code, Is.EqualTo(ResultCode.Ok), r.ToString());
                Assert.That(r.Outcome, Is.EqualTo(Outcome.Accepted));
                Assert.That(r.Approved, Is.True);
                Assert.That(r.Message, Is.EqualTo("SUCC"));
                Assert.That(r.Detail, Is.EqualTo(""));
                Assert.That(r.ApprovedAmount, Is.EqualTo(1250L));
                Assert.That(r.RequestedAmount, Is.EqualTo(1250L));
                Assert.That(r.RemainingBalance, Is.Null);  // empty in the reply
                Assert.That(r.Response["ResultCode"], Is.EqualTo("000000"));
                Assert.That(r.RefNum, Is.Not.Empty);
                // The result's members are not mistaken for the terminal's reply.
                Assert.That(r.Response.ContainsKey("Msg"), Is.False);
                Assert.That(r.Response.ContainsKey("Outcome"), Is.False);
                Assert.That(Terminal.Version, Is.StringMatching(@"^\d+\.\d+\.\d+$"));
            }
        }

        [Test]
        public void ADeclineIsRefusedNotApproved() {
            using (var sim = new Simulator("--decline-amount", "1313")) {
                var terminal = sim.Terminal();
                Result r = terminal.Payment(Sale(1313));
                Assert.That(r.Outcome, Is.EqualTo(Outcome.Refused), r.ToString());
                Assert.That(r.Approved, Is.False);
                Assert.That(r.ResultCodeText, Is.EqualTo("100001"));
                Assert.That(r.ApprovedAmount, Is.EqualTo(0L));
                // The terminal goes on: the next sale is approved.
                Assert.That(terminal.Payment(Sale(1312)).Approved, Is.True);
            }
        }

        [Test]
        public void EventsArriveInOrderBeforeTheCallReturns() {
            using (var sim = new Simulator()) {
                var terminal = sim.Terminal();
                var events = new List<TerminalEvent>();
                int caller = Thread.CurrentThread.ManagedThreadId;
                var threads = new HashSet<int>();
                terminal.Event += (sender, e) => {
                    Assert.That(sender, Is.SameAs(terminal));
                    threads.Add(Thread.CurrentThread.ManagedThreadId);
                    events.Add(e);
                };
                Result r = terminal.Payment(Sale(500));
                Assert.That(events.Select(e => e.Kind),
                            Is.EqualTo(new[] { EventKind.Connecting, EventKind.Connected,
                                               EventKind.RequestSent, EventKind.RequestAcknowledged,
                                               EventKind.ReplyReceived, EventKind.Finished }));
                Assert.That(events[0].Link, Is.EqualTo("TCP"));
                Assert.That(events[0].Peer, Is.EqualTo("127.0.0.1:" + sim.Port));
                Assert.That(events[2].Frame, Is.EqualTo(1));
                Assert.That(events[2].Frames, Is.EqualTo(1));
                Assert.That(events[4].Command, Is.EqualTo("T01"));
                Assert.That(events[4].ResultCode, Is.EqualTo("000000"));
                Assert.That(events[5].Text("outcome"), Is.EqualTo("Accepted"));
                Assert.That(events[5].Text("ECRRefNum"), Is.EqualTo(r.ECRRefNum));
                Assert.That(threads, Is.EquivalentTo(new[] { caller }));
            }
        }

        [Test]
        public void TextKeepsEveryCharacterThroughTheLibraryAndItsJson() {
            // Quotes and backslashes are escaped in the JSON, é and € are UTF-8 both ways.
            const string reference = "a\"b\\c/é€";
            using (var sim = new Simulator()) {
                var terminal = sim.Terminal();
                string inEvent = null;
                terminal.Event += (sender, e) => {
                    if (e.Kind == EventKind.Finished) inEvent = e.Text("ECRRefNum");
                };
                var sale = Sale(100);
                sale["ECRRefNum"] = reference;
                Result r = terminal.Payment(sale);
                Assert.That(r.ECRRefNum, Is.EqualTo(reference));
                Assert.That(inEvent, Is.EqualTo(reference));
            }
        }

        [Test]
        public void AHandlerThatThrowsDoesNotStopTheTransaction() {
            using (var sim = new Simulator()) {
                var terminal = sim.Terminal();
                int seen = 0;
                terminal.Event += (sender, e) => {
                    ++seen;
                    throw new InvalidOperationException("a faulty handler");
                };
                Assert.That(terminal.Payment(Sale(100)).Approved, Is.True);
                Assert.That(seen, Is.EqualTo(6));
            }
        }

        // A terminal waiting for the card: the payment runs until cancelled.
        private static Simulator WaitingForCard() { return new Simulator("--card-delay", "60000"); }

        private static ManualResetEventSlim OnWaitingForCard(Terminal terminal) {
            var waiting = new ManualResetEventSlim();
            terminal.Event += (sender, e) => {
                if (e.Kind == EventKind.StatusReport) waiting.Set();
            };
            return waiting;
        }

        [Test]
        public void CancellingTheTokenCancelsAtTheTerminal() {
            using (var sim = WaitingForCard()) using (var cts = new CancellationTokenSource()) {
                var terminal = sim.Terminal();
                var waiting = OnWaitingForCard(terminal);
                var kinds = new List<EventKind>();
                terminal.Event += (sender, e) => kinds.Add(e.Kind);
                Task<Result> sale = terminal.PaymentAsync(Sale(700), cts.Token);
                Assert.That(waiting.Wait(Bound), Is.True, "no status report");
                cts.Cancel();
                Assert.That(sale.Wait(Bound), Is.True, "the cancel did not end the sale");
                Result r = sale.Result;
                Assert.That(r.Outcome, Is.EqualTo(Outcome.Refused), r.ToString());
                Assert.That(r.ResultCodeText, Is.EqualTo("100002"));  // ABORTED
                Assert.That(kinds, Has.Member(EventKind.CancelSent));
            }
        }

        [Test]
        public void DisposingWhileAPaymentRunsKeepsItsResultAndItsCancel() {
            using (var sim = WaitingForCard()) using (var cts = new CancellationTokenSource()) {
                var terminal = sim.Terminal();
                var waiting = OnWaitingForCard(terminal);
                Task<Result> sale = terminal.PaymentAsync(Sale(800), cts.Token);
                Assert.That(waiting.Wait(Bound), Is.True, "no status report");
                terminal.Dispose();  // a window closed during the card wait
                Assert.Throws<ObjectDisposedException>(() => terminal.Payment(Sale(100)));
                cts.Cancel();
                Assert.That(sale.Wait(Bound), Is.True, "the cancel did not reach the terminal");
                Assert.That(sale.Result.ResultCodeText, Is.EqualTo("100002"),
                            sale.Result.ToString());
                Assert.Throws<ObjectDisposedException>(() => terminal.Pending());
                terminal.Dispose();  // twice is harmless
            }
        }

        [Test]
        public void ATokenCancelledAlreadySendsNothing() {
            using (var sim = new Simulator()) {
                var terminal = sim.Terminal();
                int events = 0;
                terminal.Event += (sender, e) => ++events;
                Assert.Throws<OperationCanceledException>(
                    () => terminal.PaymentAsync(Sale(100), new CancellationToken(true)));
                Assert.That(events, Is.EqualTo(0));
                Assert.That(terminal.PaymentAsync(Sale(100)).Result.Approved, Is.True);
            }
        }

        [Test]
        public void ASecondCallWhileOneRunsIsRefusedAtOnce() {
            // With a journal, so that the journal calls would work were they not refused.
            string journal = Path.Combine(Directory, "journal.jsonl");
            using (var sim = WaitingForCard()) {
                var terminal = sim.Terminal(journal);
                // The handler's own call first, then the test thread's.
                var waiting = new ManualResetEventSlim();
                Exception fromHandler = null;
                terminal.Event += (sender, e) => {
                    if (e.Kind != EventKind.StatusReport || waiting.IsSet) return;
                    try {
                        terminal.Payment(Sale(1));
                    } catch (Exception x) {
                        fromHandler = x;
                    }
                    waiting.Set();
                };
                using (var cts = new CancellationTokenSource()) {
                    Task<Result> first = terminal.PaymentAsync(Sale(900), cts.Token);
                    Assert.That(waiting.Wait(Bound), Is.True, "no status report");
                    var refusals = new List<TestDelegate> {
                        () => terminal.Payment(Sale(100)),
                        () => terminal.PaymentAsync(Sale(100)),
                        () => terminal.Report(new Request { { "TransType", "LOCALTOTALREPORT" } }),
                        () => terminal.Pending(),
                        () => terminal.Recover(""),
                    };
                    foreach (TestDelegate call in refusals) {
                        var x = Assert.Throws<TransactionInProgressException>(call);
                        Assert.That(x.Message, Is.StringContaining("payment SALE is running"));
                    }
                    Assert.That(fromHandler, Is.InstanceOf<TransactionInProgressException>());
                    Assert.That(first.IsCompleted, Is.False,
                                "a refused call disturbed the running one");
                    cts.Cancel();
                    Assert.That(first.Wait(Bound), Is.True);
                    Assert.That(first.Result.ResultCodeText, Is.EqualTo("100002"),
                                first.Result.ToString());
                }
            }
        }

        private static IEnumerable<TestCaseData> BadRequests() {
            yield return new TestCaseData("Amount", "12.50", "12.50 is 1250")
                .SetName("an amount with a point");
            yield return new TestCaseData("Amount", 12.5m, "not an amount")
                .SetName("a decimal amount");
            yield return new TestCaseData("Amount", 12.5, "not an amount")
                .SetName("a double amount");
            yield return new TestCaseData("Amount", true, "not an amount").SetName("a bool amount");
            yield return new TestCaseData("Amount", -5, "not an amount")
                .SetName("a negative amount");
            yield return new TestCaseData("TipAmt", "", "not an amount").SetName("an empty tip");
            yield return new TestCaseData("Amout", 100, "Amout").SetName("an unknown property");
            yield return new TestCaseData("TenderType", "PIGEON", "PIGEON")
                .SetName("an unknown tender");
            yield return new TestCaseData("ECRRefNum", "a\0b", "NUL")
                .SetName("a NUL inside a value");
        }

        [TestCaseSource("BadRequests")]
        public void ABadPropertyOrValueIsRefusedBeforeAnythingIsSent(string property, object value,
                                                                     string hint) {
            using (var sim = new Simulator()) {
                var terminal = sim.Terminal();
                int events = 0;
                terminal.Event += (sender, e) => ++events;
                var request = Sale(100);
                request[property] = value;
                var x = Assert.Throws<ArgumentException>(() => terminal.Payment(request));
                Assert.That(x.Message, Is.StringContaining(hint));
                Assert.That(x.ParamName, Is.EqualTo(property));
                Assert.Throws<ArgumentException>(() => terminal.PaymentAsync(request));
                Assert.That(events, Is.EqualTo(0));
                // The Terminal is free again.
                Assert.That(terminal.Payment(Sale(100)).Approved, Is.True);
            }
        }

        [Test]
        public void ABadLinkSettingIsRefused() {
            var x = Assert.Throws<ArgumentException>(
                () => new Terminal(new LinkSettings { CommType = "PIGEON" }));
            Assert.That(x.ParamName, Is.EqualTo("CommType"));
        }

        [Test]
        public void ALostReplyIsRecoveredFromTheJournal() {
            string journal = Path.Combine(Directory, "journal.jsonl");
            using (var sim = new Simulator("--lose-reply-rate", "1", "--seed", "1")) {
                var terminal = sim.Terminal(journal);
                Result r = terminal.Payment(Sale(1250));
                Assert.That(r.Outcome, Is.EqualTo(Outcome.Unknown), r.ToString());
                Assert.That(r.ECRRefNum, Is.StringStarting("VQ"));

                var pending = terminal.Pending();
                Assert.That(pending.Count, Is.EqualTo(1));
                Assert.That(pending[0].ECRRefNum, Is.EqualTo(r.ECRRefNum));
                Assert.That(pending[0].Amount, Is.EqualTo(1250L));
                Assert.That(pending[0].TransType, Is.EqualTo("SALE"));

                var recovered = terminal.Recover();
                Assert.That(recovered.Count, Is.EqualTo(1));
                Assert.That(recovered[0].Resolution, Is.EqualTo(Resolution.Accepted),
                            recovered[0].Detail);
                Assert.That(recovered[0].ApprovedAmount, Is.EqualTo(1250L));
                Assert.That(recovered[0].RefNum, Is.Not.Empty);
                Assert.That(terminal.Pending(), Is.Empty);

                // Booked, then acknowledged: nothing is left to book.
                var unbooked = terminal.Unacknowledged();
                Assert.That(unbooked.Select(e => e.JournalId),
                            Is.EqualTo(new[] { pending[0].JournalId }));
                Assert.That(unbooked[0].Text("Outcome"), Is.EqualTo("Accepted"));
                terminal.Acknowledge(pending[0].JournalId);
                Assert.That(terminal.Unacknowledged(), Is.Empty);
                Assert.Throws<ArgumentException>(() => terminal.Acknowledge("99999999999999"));
            }
        }

        [Test]
        public void JournalCallsWithoutAJournalSayWhy() {
            using (var sim = new Simulator()) {
                var terminal = sim.Terminal();
                var x = Assert.Throws<InvalidOperationException>(() => terminal.Pending());
                Assert.That(x.Message, Is.Not.Empty);
            }
        }
    }
}
