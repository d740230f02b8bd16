using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.Globalization;

namespace Velquin {
    /// <summary>How the transaction ended, as the library's ProcessTransResultCode.</summary>
    public enum ResultCode {
        Error = 0,
        Ok = 1,
        TimeOut = 2,
    }

    /// <summary>What the terminal did (docs/recovery.md): retry only on NotDelivered; on
    /// Unknown recover before anything else.</summary>
    public enum Outcome {
        /// <summary>The terminal answered with result code 000000.</summary>
        Accepted,
        /// <summary>The terminal answered with another result code.</summary>
        Refused,
        /// <summary>The terminal cannot have acted: safe to run again.</summary>
        NotDelivered,
        /// <summary>The request may have reached the terminal: recover it first.</summary>
        Unknown,
    }

    /// <summary>What one transaction gave.</summary>
    public sealed class Result {
        internal Result(ResultCode code, string message, Outcome outcome, string detail,
                        string ecrRefNum, IDictionary<string, string> response) {
            Code = code;
            Message = message;
            Outcome = outcome;
            Detail = detail;
            ECRRefNum = ecrRefNum;
            Response = new ReadOnlyDictionary<string, string>(response);
        }

        public ResultCode Code { get; private set; }
        /// <summary>The library's Msg: "SUCC", "TIME OUT", "TRANSACTION CANCELLED"...</summary>
        public string Message { get; private set; }
        public Outcome Outcome { get; private set; }
        /// <summary>The cause in words, "" when none.</summary>
        public string Detail { get; private set; }
        /// <summary>The cash register reference number that went out, "" when none did.</summary>
        public string ECRRefNum { get; private set; }
        /// <summary>The response properties that have a value, by their names
        /// ("ResultCode", "AuthCode", "RefNum"...), card data masked unless the Terminal
        /// shows it.</summary>
        public IReadOnlyDictionary<string, string> Response { get; private set; }

        /// <summary>True when the terminal approved: its result code is "000000".</summary>
        public bool Approved {
            get { return ResultCodeText == "000000"; }
        }

        /// <summary>The terminal's result code ("000000", "100001"...), null without a
        /// reply.</summary>
        public string ResultCodeText {
            get { return Text("ResultCode"); }
        }
        public string AuthCode {
            get { return Text("AuthCode"); }
        }
        public string RefNum {
            get { return Text("RefNum"); }
        }

        /// <summary>Amounts in cents; null when the response has none.</summary>
        public long? ApprovedAmount {
            get { return Amount("ApprovedAmount"); }
        }
        public long? RequestedAmount {
            get { return Amount("RequestedAmount"); }
        }
        public long? RemainingBalance {
            get { return Amount("RemainingBalance"); }
        }
        public long? ExtraBalance {
            get { return Amount("ExtraBalance"); }
        }

        /// <summary>A response property, null when it has no value.</summary>
        public string Text(string property) {
            string value;
            return Response.TryGetValue(property, out value) ? value : null;
        }

        /// <summary>A response amount in cents; null when empty or absent, FormatException
        /// when the property holds no whole number.</summary>
        public long? Amount(string property) { return Cents.Parse(Text(property), property); }

        public override string ToString() {
            return Code + " " + Message + " " + Outcome + (Detail.Length > 0 ? ": " + Detail : "");
        }
    }

    internal static class Cents {
        internal static long? Parse(string text, string property) {
            if (string.IsNullOrEmpty(text)) return null;
            long value;
            if (!long.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture,
                               out value))
                throw new FormatException(property + " \"" + text + "\" is no amount in cents");
            return value;
        }
    }
}
