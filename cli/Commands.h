#pragma once

#include "cli/Options.h"

namespace velquin::cli {

// Each runs one parsed command line and returns the exit status (see ExitStatus.h).

// payment, manage, batch, report: builds the request, runs the transaction under a
// TransactionWatch and prints the result and the response.
int runTransaction(const Options& options);

// config: writes the given link and log settings through CommSetting / LogManagement.
int runConfig(const Options& options);

// sig2pic: ManageRequest::ConvertSigToPic, printing its result code.
int runSig2Pic(const Options& options);

// pending: the journal's payments whose outcome is unknown.
int runPending(const Options& options);
// recover: asks the terminal what became of them and prints each resolution.
int runRecover(const Options& options);
// acknowledge: records that the application booked an entry's result.
int runAcknowledge(const Options& options);

}  // namespace velquin::cli
