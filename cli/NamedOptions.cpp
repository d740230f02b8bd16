/*
 * Holds one table of shortcut options for each transaction command and finds options in them. An
 * entry ties an option to a request property and, where names are taken, to the request's own
 * Parse function. The help pages list the entries in the order written here.
 */
#include "cli/NamedOptions.h"

#include <array>

#include "velquin/velquin.h"

namespace velquin::cli {

namespace {

// The last field is fromFile, given only where the value names a file. --ext and --ext-file set
// the same property.
const auto kPayment = std::to_array<NamedOption>({
    {"--tender", "TenderType", &PaymentRequest::ParseTenderType, "tender by name"},
    {"--trans", "TransType", &PaymentRequest::ParseTransType, "transaction type by name"},
    {"--amount", "Amount", nullptr, "amount in cents (12.50 is 1250)"},
    {"--ext", "ExtData", nullptr, "XML fragment of further items"},
    {"--ext-file", "ExtData", nullptr, "ExtData read from a file, - for stdin", true},
});

// --paytype sets Trans here but PaymentType for batch and report, so entries cannot be copied
// between tables unchecked.
const auto kManage = std::to_array<NamedOption>({
    {"--trans", "TransType", &ManageRequest::ParseTransType, "operation by name"},
    {"--edc", "EDCType", &ManageRequest::ParseEDCType, "tender by name"},
    {"--paytype", "Trans", &ManageRequest::ParseTrans, "payment transaction type by name"},
    {"--amount", "Amount", nullptr, "amount of AUTHORIZECARD, in cents"},
    {"--ext", "ExtData", nullptr, "XML fragment of extra items"},
    {"--ext-file", "ExtData", nullptr, "ExtData read from a file, - for stdin", true},
});

const auto kBatch = std::to_array<NamedOption>({
    {"--trans", "TransType", &BatchRequest::ParseTransType, "batch operation by name"},
    {"--edc", "EDCType", &BatchRequest::ParseEDCType, "tender by name"},
    {"--card", "CardType", &BatchRequest::ParseCardType, "card brand by name"},
    {"--paytype", "PaymentType", &BatchRequest::ParsePaymentType, "transaction type by name"},
    {"--ext", "ExtData", nullptr, "XML fragment of extra items (MM_ID, MM_Name)"},
    {"--ext-file", "ExtData", nullptr, "ExtData read from a file, - for stdin", true},
});

// Looks like the batch table, but its lookups belong to ReportRequest, whose names and numbers are
// its own.
const auto kReport = std::to_array<NamedOption>({
    {"--trans", "TransType", &ReportRequest::ParseTransType, "report by name"},
    {"--edc", "EDCType", &ReportRequest::ParseEDCType, "tender by name"},
    {"--card", "CardType", &ReportRequest::ParseCardType, "card brand by name"},
    {"--paytype", "PaymentType", &ReportRequest::ParsePaymentType, "transaction type by name"},
    {"--ext", "ExtData", nullptr, "XML fragment of extra items (MM_ID, MM_Name)"},
    {"--ext-file", "ExtData", nullptr, "ExtData read from a file, - for stdin", true},
});

}  // namespace

// The spans view tables that live as long as the program, so callers may keep them.
std::span<const NamedOption> namedOptions(Command command) {
    switch (command) {
        case Command::Payment:
            return kPayment;
        case Command::Manage:
            return kManage;
        case Command::Batch:
            return kBatch;
        case Command::Report:
            return kReport;
        default:
            return {};
    }
}

// Matches the full option text, dashes included. The loop variable is a reference, so the pointer
// leads into the table itself and stays valid after the return.
const NamedOption* findNamedOption(Command command, std::string_view option) {
    for (const NamedOption& named : namedOptions(command)) {
        if (named.option == option) return &named;
    }
    return nullptr;
}

}  // namespace velquin::cli
