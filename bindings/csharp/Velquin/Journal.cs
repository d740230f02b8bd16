using System.Collections.Generic;
using System.Collections.ObjectModel;

namespace Velquin {
    /// <summary>A payment of the journal, as velquin-cli pending --json lists it.</summary>
    public class JournalEntry {
        internal JournalEntry(IDictionary<string, string> fields) {
            Fields = new ReadOnlyDictionary<string, string>(fields);
        }

        /// <summary>Every member: JournalId, Time, ECRRefNum, Link, Address, Command,
        /// TenderType, TransType, Amount, State, Detail; for unacknowledged entries also
        /// Outcome, ResultCode, RefNum, AuthCode, ApprovedAmount.</summary>
        public IReadOnlyDictionary<string, string> Fields { get; private set; }

        public string JournalId {
            get { return Text("JournalId"); }
        }
        public string ECRRefNum {
            get { return Text("ECRRefNum"); }
        }
        public string State {
            get { return Text("State"); }
        }
        public string TenderType {
            get { return Text("TenderType"); }
        }
        public string TransType {
            get { return Text("TransType"); }
        }
        /// <summary>In cents; null when the entry has none (a void).</summary>
        public long? Amount {
            get { return Cents.Parse(Text("Amount"), "Amount"); }
        }
        public string Detail {
            get { return Text("Detail"); }
        }

        public string Text(string member) {
            string value;
            return Fields.TryGetValue(member, out value) ? value : null;
        }
    }

    /// <summary>What a recovery found out about a journal entry (docs/recovery.md).</summary>
    public enum Resolution {
        /// <summary>The terminal holds the payment as approved: book it.</summary>
        Accepted,
        /// <summary>The terminal holds it as not approved.</summary>
        Refused,
        /// <summary>The terminal never took it: running it again is safe.</summary>
        NotProcessed,
        /// <summary>Still not known: check by hand or ask again; never run it again.</summary>
        Unknown,
    }

    /// <summary>One entry's answer of Recover, as velquin-cli recover --json gives it.</summary>
    public sealed class RecoveryResult : JournalEntry {
        internal RecoveryResult(IDictionary<string, string> fields) : base(fields) {}

        public Resolution Resolution {
            get { return Names.Parse(Text("Resolution"), Resolution.Unknown); }
        }
        public string ResultCode {
            get { return Text("ResultCode"); }
        }
        public string RefNum {
            get { return Text("RefNum"); }
        }
        public string AuthCode {
            get { return Text("AuthCode"); }
        }
        public long? ApprovedAmount {
            get { return Cents.Parse(Text("ApprovedAmount"), "ApprovedAmount"); }
        }
    }
}
