using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;

namespace Velquin {
    /// <summary>The steps of a transaction (docs/events.md).</summary>
    public enum EventKind {
        /// <summary>A kind this version of the package does not know (see KindName).</summary>
        Other,
        Connecting,
        Connected,
        RequestSent,
        RequestAcknowledged,
        Nak,
        StatusReport,
        ReplyReceived,
        CancelSent,
        /// <summary>Always the last event of a transaction.</summary>
        Finished,
    }

    /// <summary>One step of a transaction, raised on the thread that runs it, in order,
    /// never after the call returned.</summary>
    public sealed class TerminalEvent : EventArgs {
        internal TerminalEvent(Dictionary<string, object> json) {
            object kind, ms;
            json.TryGetValue("kind", out kind);
            json.TryGetValue("ms", out ms);
            KindName = kind as string ?? "";
            Kind = Names.Parse(KindName, EventKind.Other);
            Milliseconds = ms is long ? (long)ms : 0;
            json.Remove("kind");
            json.Remove("ms");
            Fields = new ReadOnlyDictionary<string, object>(json);
        }

        public EventKind Kind { get; private set; }
        /// <summary>The kind as the library names it ("StatusReport").</summary>
        public string KindName { get; private set; }
        /// <summary>Milliseconds since the transaction started.</summary>
        public long Milliseconds { get; private set; }
        /// <summary>The kind's own fields: strings and whole numbers (long).</summary>
        public IReadOnlyDictionary<string, object> Fields { get; private set; }

        /// <summary>Connecting, Connected: "TCP", "SSL", "UART"...</summary>
        public string Link {
            get { return Text("link"); }
        }
        /// <summary>Connecting, Connected: "127.0.0.1:10009", the serial device.</summary>
        public string Peer {
            get { return Text("peer"); }
        }
        /// <summary>RequestSent, RequestAcknowledged, Nak: frame number (from 1) of
        /// Frames.</summary>
        public int? Frame {
            get { return Number("frame"); }
        }
        public int? Frames {
            get { return Number("frames"); }
        }
        /// <summary>StatusReport: the terminal's value (1 waiting for the card, on the
        /// emulated terminal).</summary>
        public int? Status {
            get { return Number("status"); }
        }
        /// <summary>ReplyReceived: the reply's command ("T01") and result code
        /// ("000000").</summary>
        public string Command {
            get { return Text("command"); }
        }
        public string ResultCode {
            get { return Text("resultCode"); }
        }

        public string Text(string field) {
            object value;
            return Fields.TryGetValue(field, out value) ? value as string : null;
        }

        public int? Number(string field) {
            object value;
            return Fields.TryGetValue(field, out value) && value is long ? (int?)(long)value : null;
        }

        public override string ToString() { return Milliseconds + " ms " + KindName; }
    }
}
