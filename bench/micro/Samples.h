#pragma once

// Inputs of the micro benchmarks: realistic and complete, so that every optional path of the
// code under measure is taken (every ExtData item present, every reply field filled).

#include <cstddef>
#include <string>
#include <vector>

#include "velquin/PaymentRequest.h"

namespace velquin::bench {

// size printable bytes (a repeating alphabet).
std::string printableBytes(std::size_t size);

// Names of every ExtData item a credit sale pack reads, in no particular order.
const std::vector<std::string>& creditSaleExtItems();

// An ExtData fragment with every item of creditSaleExtItems() and, in front of them,
// `padding` further elements that no packer reads (a caller's own data).
std::string fullExtData(std::size_t padding = 0);

// A credit sale (TenderType 1, TransType 2) with every sent property filled and the ExtData
// of fullExtData(padding).
PaymentRequest fullCreditSale(std::size_t padding = 0);

// The reply bodies below, split at FS as the unpackers take them.

// A T01 reply with all 13 fields and every part of every group filled, the additional group
// with a dozen keyed items (no signature: that would write a file per iteration).
std::vector<std::string> fullT01Reply();

// An R01 local total report for all tenders: seven "&" groups, every total present.
std::vector<std::string> allTenderR01Reply();

// An A31 account input reply: entry mode, three tracks, account, expiry, QR code, KSN and
// extra items.
std::vector<std::string> a31Reply();

// The log message of a received A31 reply frame: "Receive Message =" and the frame in the
// bracket notation of the log, as a link writes it.
std::string a31LoggedFrame();

}  // namespace velquin::bench
