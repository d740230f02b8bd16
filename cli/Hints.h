#pragma once

// What velquin-cli tells a person besides the result: the cause of a failed transaction and
// what to do about it, the meaning of a status report, and a signature conversion's result
// in words. All of it goes to stderr, so the result on stdout stays what scripts read.

#include <cstdint>
#include <optional>
#include <string>

#include "velquin/velquin.h"

namespace velquin::cli {

// Lines ("velquin-cli: ...\n") on the cause of `result` and a hint, given the link settings
// the transaction used; "" for an approved or declined transaction and for results the tool
// has nothing to add to. settingsMissingIn: the folder where no commsetting.ini was found
// (nullopt when there is one), which explains a time-out that nothing set.
std::string resultHint(const ProcessTransResult& result, const CommSetting& link,
                       const std::optional<std::string>& settingsMissingIn = std::nullopt);

// "terminal status 1 (waiting for the card)": the value, and its meaning where known.
std::string statusText(int32_t status);

// ManageRequest::ConvertSigToPic's result code in words ("unknown picture type").
std::string conversionText(int32_t code);

}  // namespace velquin::cli
