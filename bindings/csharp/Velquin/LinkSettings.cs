using System.Collections.Generic;
using System.Globalization;

namespace Velquin {
    /// <summary>The link to the terminal, as the keys of commsetting.ini. Settings left null
    /// keep what ./commsetting.ini gives (docs/settings.md).</summary>
    public sealed class LinkSettings {
        /// <summary>"TCP", "SSL", "HTTP", "HTTPS" or "UART" (any case).</summary>
        public string CommType { get; set; }
        public string IP { get; set; }
        public int? Port { get; set; }
        /// <summary>Milliseconds to wait for the terminal's answer; -1 for no limit.</summary>
        public int? Timeout { get; set; }
        public string SerialPort { get; set; }
        public int? BaudRate { get; set; }
        /// <summary>SSL, HTTPS: the certificate (PEM) the terminal's must chain to.</summary>
        public string CAFile { get; set; }
        /// <summary>Path of the transaction journal (docs/recovery.md): needed for
        /// Pending, Unacknowledged, Recover and Acknowledge.</summary>
        public string Journal { get; set; }
        public int? JournalDays { get; set; }
        /// <summary>Milliseconds to wait for the answer to the cancel sent at the
        /// time-out.</summary>
        public int? CancelGrace { get; set; }

        internal IEnumerable<KeyValuePair<string, string>> Keys() {
            var keys = new List<KeyValuePair<string, string>>();
            Add(keys, "CommType", CommType);
            Add(keys, "IP", IP);
            Add(keys, "PORT", Port);
            Add(keys, "TIMEOUT", Timeout);
            Add(keys, "SERIALPORT", SerialPort);
            Add(keys, "BAUDRATE", BaudRate);
            Add(keys, "CAFILE", CAFile);
            Add(keys, "JOURNAL", Journal);
            Add(keys, "JOURNALDAYS", JournalDays);
            Add(keys, "CANCELGRACE", CancelGrace);
            return keys;
        }

        private static void Add(List<KeyValuePair<string, string>> keys, string key, string value) {
            if (value != null) keys.Add(new KeyValuePair<string, string>(key, value));
        }

        private static void Add(List<KeyValuePair<string, string>> keys, string key, int? value) {
            if (value.HasValue) Add(keys, key, value.Value.ToString(CultureInfo.InvariantCulture));
        }
    }
}
