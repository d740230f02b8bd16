using System;

namespace Velquin {
    /// <summary>A call refused because another transaction (or journal call) runs on the
    /// same Terminal: nothing was sent, the running one goes on.</summary>
    public sealed class TransactionInProgressException : InvalidOperationException {
        public TransactionInProgressException(string message) : base(message) {}
    }
}
