using System;
using System.Collections;
using System.Collections.Generic;

namespace Velquin {
    /// <summary>Request properties by their names in the library ("TenderType",
    /// "TransType", "Amount", "ExtData"...; case-sensitive), in the order given:
    /// <c>new Request { { "TenderType", "CREDIT" }, { "Amount", 1250 } }</c>.</summary>
    /// <remarks>Values: text as it is; whole numbers in decimal (amounts are whole cents:
    /// 1250 is 12.50); enum-like properties take a name too ("CREDIT", "SALE"); a bool is
    /// 1 or 0. An amount that is no whole number of cents (12.5m, true, "12.50") is refused
    /// by the library with a hint, before anything is sent. A null value is left out.
    /// Any IEnumerable of KeyValuePair&lt;string, object&gt; (a Dictionary) serves as
    /// well.</remarks>
    public sealed class Request : IEnumerable<KeyValuePair<string, object>> {
        private readonly List<KeyValuePair<string, object>> properties =
            new List<KeyValuePair<string, object>>();

        public void Add(string property, object value) {
            if (string.IsNullOrEmpty(property))
                throw new ArgumentException("a request property needs a name", "property");
            properties.Add(new KeyValuePair<string, object>(property, value));
        }

        /// <summary>The value last given to the property; setting it replaces earlier
        /// ones.</summary>
        public object this[string property] {
            get {
                for (int i = properties.Count - 1; i >= 0; --i)
                    if (properties[i].Key == property) return properties[i].Value;
                return null;
            }
            set {
                properties.RemoveAll(p => p.Key == property);
                Add(property, value);
            }
        }

        public IEnumerator<KeyValuePair<string, object>> GetEnumerator() {
            return properties.GetEnumerator();
        }

        IEnumerator IEnumerable.GetEnumerator() { return GetEnumerator(); }
    }
}
