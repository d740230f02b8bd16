using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Threading;
using System.Threading.Tasks;

namespace Velquin {
    /// <summary>One payment terminal behind one libvelquin client (docs/csharp.md).</summary>
    /// <remarks>
    /// One transaction at a time: a transaction or journal call while another runs on the
    /// same Terminal (another thread, a double click, the Event handler) throws
    /// TransactionInProgressException at once and sends nothing. Separate Terminals run in
    /// parallel. Cancel and ReportedStatus work from any thread.
    /// </remarks>
    public sealed class Terminal : IDisposable {
        private const string InProgress = "TRANSACTION IN PROGRESS";

        private readonly ClientHandle handle;
        // Held here for as long as the client may call it.
        private readonly EventCallback callback;
        // Free, Held by a call, or Closed for good (disposed).
        private const int Free = 0, Held = 1, Closed = 2;
        private int busy;
        private int disposeAsked;
        private string running = "";  // which, for the refusal's text
        // The token of the running asynchronous call: a cancel asked before the library's
        // transaction began would be dropped by it, so the first event passes it on.
        private CancellationToken runningToken;

        /// <summary>A Terminal with link settings; those left null keep what
        /// ./commsetting.ini gives. ArgumentException for a refused setting.</summary>
        public Terminal(LinkSettings link) {
            handle = LibraryLoader.First(Native.velquin_client_new);
            if (handle.IsInvalid) throw new OutOfMemoryException("velquin_client_new failed");
            callback = OnEvent;
            Native.velquin_set_event_callback(handle, callback, IntPtr.Zero);
            try {
                if (link != null)
                    foreach (var key in link.Keys())
                        Check(Native.velquin_set_comm(handle, Utf8.In(key.Key, key.Key),
                                                      Utf8.In(key.Value, key.Key)),
                              key.Key);
            } catch {
                handle.Dispose();
                throw;
            }
        }

        /// <summary>The library's version, "1.1.4".</summary>
        public static string Version {
            get { return Utf8.Out(LibraryLoader.First(Native.velquin_version)); }
        }

        /// <summary>Every step of the following transactions, on the thread that runs the
        /// transaction (a pool thread for the Async calls), in order, never after the call
        /// returned. Keep it short: the link waits for it. An exception it throws is written
        /// to System.Diagnostics.Trace and the transaction goes on.</summary>
        public event EventHandler<TerminalEvent> Event;

        /// <summary>Results with card data as the terminal sent it, instead of masked as the
        /// log masks it (account numbers keep their last four digits).</summary>
        public bool ShowCardData { get; set; }

        // -- transactions ----------------------------------------------------------------

        public Result Payment(IEnumerable<KeyValuePair<string, object>> properties) {
            return Run("payment", properties);
        }

        public Result Manage(IEnumerable<KeyValuePair<string, object>> properties) {
            return Run("manage", properties);
        }

        public Result Batch(IEnumerable<KeyValuePair<string, object>> properties) {
            return Run("batch", properties);
        }

        public Result Report(IEnumerable<KeyValuePair<string, object>> properties) {
            return Run("report", properties);
        }

        /// <summary>The payment on a pool thread. Refusals (a bad property or value, another
        /// call running, a token cancelled already) are thrown at once, before anything is
        /// sent. Cancelling the token later asks the terminal to cancel: the result then
        /// says what happened ("TRANSACTION CANCELLED" NotDelivered when nothing had gone
        /// out, "ABORTED" Refused, or Accepted when the terminal approved first), and is
        /// never thrown away as an OperationCanceledException.</summary>
        public Task<Result> PaymentAsync(
            IEnumerable<KeyValuePair<string, object>> properties,
            CancellationToken cancellationToken = default(CancellationToken)) {
            return RunAsync("payment", properties, cancellationToken);
        }

        public Task<Result> ManageAsync(
            IEnumerable<KeyValuePair<string, object>> properties,
            CancellationToken cancellationToken = default(CancellationToken)) {
            return RunAsync("manage", properties, cancellationToken);
        }

        public Task<Result> BatchAsync(
            IEnumerable<KeyValuePair<string, object>> properties,
            CancellationToken cancellationToken = default(CancellationToken)) {
            return RunAsync("batch", properties, cancellationToken);
        }

        public Task<Result> ReportAsync(
            IEnumerable<KeyValuePair<string, object>> properties,
            CancellationToken cancellationToken = default(CancellationToken)) {
            return RunAsync("report", properties, cancellationToken);
        }

        // -- any thread ------------------------------------------------------------------

        /// <summary>Asks the running transaction to cancel; nothing when none runs.</summary>
        public void Cancel() {
            try {
                Native.velquin_cancel(handle);
            } catch (ObjectDisposedException) {
            }
        }

        /// <summary>A waiting status report of the terminal, once; -1 when none.</summary>
        public int ReportedStatus() { return Native.velquin_reported_status(handle); }

        // -- the journal (LinkSettings.Journal; docs/recovery.md) -------------------------

        /// <summary>The payments whose outcome nobody knows.</summary>
        public IReadOnlyList<JournalEntry> Pending() {
            return Hold("pending", () => Entries(Native.velquin_pending_json(handle),
                                                 f => new JournalEntry(f)));
        }

        /// <summary>Every payment whose result was not acknowledged as booked, pending or
        /// not, with its Outcome.</summary>
        public IReadOnlyList<JournalEntry> Unacknowledged() {
            return Hold("unacknowledged", () => Entries(Native.velquin_unacknowledged_json(handle),
                                                        f => new JournalEntry(f)));
        }

        /// <summary>Asks the terminal what became of the entry with this journal id or
        /// ECRRefNum ("" every pending one) and records the answers. Blocks like a
        /// transaction; the last transaction's result stays.</summary>
        public IReadOnlyList<RecoveryResult> Recover(string which = "") {
            byte[] text = Utf8.In(which, "which");
            return Hold("recover", () => Entries(Native.velquin_recover_json(handle, text),
                                                 f => new RecoveryResult(f)));
        }

        public Task<IReadOnlyList<RecoveryResult>> RecoverAsync(string which = "") {
            return Task.Run(() => Recover(which));
        }

        /// <summary>Records that the result of the entry with this journal id (or of every
        /// entry with this ECRRefNum) is booked. ArgumentException when no entry matches,
        /// IOException when the journal cannot be read or written.</summary>
        public void Acknowledge(string which) {
            byte[] text = Utf8.In(which, "which");
            Hold<object>("acknowledge", () => {
                int rc = Native.velquin_acknowledge(handle, text);
                if (rc == Native.E_FAILED) throw new IOException(LastError());
                Check(rc, "which");
                return null;
            });
        }

        // -- log settings (LogSetting.ini keys) --------------------------------------------

        /// <summary>One log setting: LOGSWITCH, LOGLEVEL, LOGDAYS, LOGFILENAME, LOGFILEPATH
        /// (docs/logging.md).</summary>
        public void SetLog(string key, string value) {
            Hold<object>("set log", () => {
                Check(Native.velquin_set_log(handle, Utf8.In(key, "key"), Utf8.In(value, key)),
                      key);
                return null;
            });
        }

        /// <summary>Frees the client. While a call runs, once it has returned: a running
        /// payment still ends with its Result (to be booked), and cancelling its token still
        /// reaches the terminal. Later calls throw ObjectDisposedException.</summary>
        public void Dispose() {
            Interlocked.Exchange(ref disposeAsked, 1);
            CloseWhenFree();
        }

        private void CloseWhenFree() {
            if (Interlocked.CompareExchange(ref busy, Closed, Free) == Free) handle.Dispose();
        }

        // -- inside ----------------------------------------------------------------------

        private Result Run(string family, IEnumerable<KeyValuePair<string, object>> properties) {
            Enter(Describe(family, properties));
            try {
                Prepare(family, properties);
                return Process(family, CancellationToken.None);
            } finally {
                Leave();
            }
        }

        private Task<Result> RunAsync(string family,
                                      IEnumerable<KeyValuePair<string, object>> properties,
                                      CancellationToken token) {
            token.ThrowIfCancellationRequested();
            Enter(Describe(family, properties));
            try {
                Prepare(family, properties);
            } catch {
                Leave();
                throw;
            }
            return Task.Factory.StartNew(() => {
                try {
                    return Process(family, token);
                } finally {
                    Leave();
                }
            }, CancellationToken.None, TaskCreationOptions.LongRunning, TaskScheduler.Default);
        }

        private static string Describe(string family,
                                       IEnumerable<KeyValuePair<string, object>> properties) {
            if (properties == null) throw new ArgumentNullException("properties");
            object trans = null;
            foreach (var p in properties)
                if (p.Key == "TransType") trans = p.Value;
            return trans == null
                       ? family
                       : family + " " + Convert.ToString(trans, CultureInfo.InvariantCulture);
        }

        private void Enter(string name) {
            if (Volatile.Read(ref disposeAsked) == 1) throw new ObjectDisposedException("Terminal");
            if (Interlocked.CompareExchange(ref busy, Held, Free) != Free)
                throw new TransactionInProgressException(InProgress + ": " +
                                                         Volatile.Read(ref running) +
                                                         " is running; this call sent nothing");
            Volatile.Write(ref running, name);
        }

        private void Leave() {
            runningToken = CancellationToken.None;
            // A full fence: a Dispose asked meanwhile is seen here, or sees the client free.
            Interlocked.Exchange(ref busy, Free);
            if (Volatile.Read(ref disposeAsked) == 1) CloseWhenFree();
        }

        private T Hold<T>(string name, Func<T> work) {
            Enter(name);
            try {
                return work();
            } finally {
                Leave();
            }
        }

        private void Prepare(string family, IEnumerable<KeyValuePair<string, object>> properties) {
            Check(Native.velquin_begin(handle, Utf8.In(family, "family")), "family");
            foreach (var p in properties) {
                if (p.Value == null) continue;
                if (string.IsNullOrEmpty(p.Key))
                    throw new ArgumentException("a request property needs a name", "properties");
                byte[] name = Utf8.In(p.Key, "properties");
                bool amount = Native.velquin_is_amount(name) == 1;
                Check(Native.velquin_set(handle, name, Utf8.In(ValueText(p.Value, amount), p.Key)),
                      p.Key);
            }
        }

        /// <summary>A value as the C API takes it. An amount goes as it is written, so that
        /// the library refuses all but whole cents with its hint: 12.5m goes as "12.5", true
        /// as "True".</summary>
        private static string ValueText(object value, bool amount) {
            if (value is bool && !amount) return (bool)value ? "1" : "0";
            var formattable = value as IFormattable;
            if (formattable != null && !(value is Enum))
                return formattable.ToString(null, CultureInfo.InvariantCulture);
            return value.ToString();
        }

        private Result Process(string family, CancellationToken token) {
            int rc;
            runningToken = token;
            using (token.CanBeCanceled ? token.Register(Cancel)
                                       : default(CancellationTokenRegistration)) rc =
                Native.velquin_process(handle);
            runningToken = CancellationToken.None;
            if (rc == Native.E_BUSY) throw new TransactionInProgressException(LastError());
            if (rc < 0) throw new InvalidOperationException(LastError());
            return Collect(family);
        }

        private Result Collect(string family) {
            string json = Utf8.Out(ShowCardData ? Native.velquin_response_json_clear(handle)
                                                : Native.velquin_response_json(handle));
            var whole = Json.ParseObject(json);
            // Msg and Detail from the JSON too: masked as the response is.
            var response = new Dictionary<string, string>(StringComparer.Ordinal);
            foreach (var member in whole) {
                switch (member.Key) {
                    case "Code":
                    case "Msg":
                    case "Outcome":
                    case "Detail":
                        continue;
                    case "ECRRefNum":
                        if (family == "payment") continue;  // the result's, not the reply's
                        break;
                }
                response[member.Key] =
                    member.Value == null
                        ? null
                        : Convert.ToString(member.Value, CultureInfo.InvariantCulture);
            }
            return new Result(
                ParseCode(Member(whole, "Code")),
                Member(whole, "Msg") ?? Utf8.Out(Native.velquin_result_msg(handle)),
                ParseOutcome(Utf8.Out(Native.velquin_result_outcome(handle))),
                Member(whole, "Detail") ?? Utf8.Out(Native.velquin_result_detail(handle)),
                Utf8.Out(Native.velquin_result_ecr_refnum(handle)) ?? "", response);
        }

        private static string Member(Dictionary<string, object> json, string name) {
            object value;
            return json.TryGetValue(name, out value) ? value as string : null;
        }

        private static ResultCode ParseCode(string code) {
            switch (code) {
                case "OK":
                    return ResultCode.Ok;
                case "TimeOut":
                    return ResultCode.TimeOut;
                default:
                    return ResultCode.Error;
            }
        }

        private static Outcome ParseOutcome(string outcome) {
            // A result the library cannot vouch for is never taken as delivered or not.
            return Names.Parse(outcome, Outcome.Unknown);
        }

        private IReadOnlyList<T> Entries<T>(IntPtr json, Func<Dictionary<string, string>, T> make) {
            string text = Utf8.Out(json);
            if (text == null) throw new InvalidOperationException(LastError());
            var entries = new List<T>();
            foreach (object item in Json.ParseArray(text)) {
                var fields = new Dictionary<string, string>(StringComparer.Ordinal);
                var members = item as Dictionary<string, object>;
                if (members == null)
                    throw new FormatException("a journal entry is no object: " + text);
                foreach (var m in members)
                    fields[m.Key] = m.Value == null
                                        ? null
                                        : Convert.ToString(m.Value, CultureInfo.InvariantCulture);
                entries.Add(make(fields));
            }
            return entries.AsReadOnly();
        }

        private string LastError() { return Utf8.Out(Native.velquin_last_error(handle)) ?? ""; }

        private void Check(int rc, string what) {
            if (rc >= 0) return;
            if (rc == Native.E_BUSY) throw new TransactionInProgressException(LastError());
            if (rc == Native.E_FAILED) throw new InvalidOperationException(LastError());
            throw new ArgumentException(LastError(), what);
        }

        // On the thread inside velquin_process.
        private void OnEvent(IntPtr user, IntPtr eventJson) {
            try {
                if (runningToken.IsCancellationRequested) Native.velquin_cancel(handle);
                var handler = Event;
                if (handler == null) return;
                handler(this, new TerminalEvent(Json.ParseObject(Utf8.Out(eventJson))));
            } catch (Exception e) {
                // Nothing may unwind into the library; the transaction goes on.
                Trace.TraceError("velquin: the event handler failed: " + e);
            }
        }
    }
}
