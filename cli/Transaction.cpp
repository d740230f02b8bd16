/*
 * Sends one payment, manage, batch or report request and prints its outcome: runTransaction picks
 * the request and response types, and transact does the same steps for each family. The request is
 * built and checked before a Velquin object exists, so a refused command line ends without one.
 * ProcessTrans then blocks the calling thread while a TransactionWatch handles Ctrl-C and status
 * reports through the same object. Copies of the result and response are masked and printed on
 * stdout; messages and hints go to stderr.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "cli/AmountCheck.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Hints.h"
#include "cli/Request.h"
#include "cli/SettingOptions.h"
#include "cli/Watch.h"
#include "velquin/CardMask.h"
#include "velquin/ResultText.h"
#include "velquin/velquin.h"

namespace velquin::cli {

namespace {

// How one family's request reaches the Velquin object and its response comes back.
template <class Request, class Response>
struct Family {
    void (Velquin::*set)(const Request&);
    // Gives null when there is no response; transact then prints the result alone.
    const Response* (Velquin::*get)() const;
};

// The working directory when it holds no commsetting.ini (the file Velquin reads there).
std::optional<std::string> settingsMissingIn() {
    // When the check itself fails, nothing is reported, since the file may well exist.
    std::error_code ec;
    if (std::filesystem::exists("commsetting.ini", ec) || ec) return std::nullopt;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::string("the working directory") : here.string();
}

template <class Request, class Response>
int transact(const Options& options, Family<Request, Response> family) {
    Request request;
    std::string refused = buildRequest(options.command, options.assignments, request);
    if (refused.empty()) refused = checkAmounts(request);
    if (!refused.empty()) {
        std::fprintf(stderr, "velquin-cli: %s\n", refused.c_str());
        return kFailed;
    }

    // Before the Velquin object starts its timer thread, which must inherit the block.
    TransactionWatch::blockInterrupts();
    Velquin pos;  // reads commsetting.ini
    // Read even without link options, because the hint at the end needs the settings in use.
    const CommSetting link = currentLinkSettings(pos, options.link);
    if (!options.link.empty()) pos.setCommSetting(link);
    (pos.*family.set)(request);

    const ProcessTransResult* result = nullptr;
    {
        // The hooks use pos from the watch thread, so the watch lives in a scope of its own: its
        // destructor joins that thread before the response is read and before pos goes away.
        TransactionWatch watch({
            .cancel =
                [&pos] {
                    std::fputs("velquin-cli: cancelling (Ctrl-C again aborts)\n", stderr);
                    pos.CancelTrans();
                },
            .abort =
                [] {
                    std::fputs("velquin-cli: aborted\n", stderr);
                    // This hook must not return, and the main thread is still inside ProcessTrans;
                    // _Exit ends the process without running destructors or exit handlers under
                    // it.
                    std::_Exit(kFailed);
                },
            .status = [&pos] { return pos.GetReportedStatus(); },
            .onStatus =
                [](int32_t status) {
                    std::fprintf(stderr, "velquin-cli: %s\n", statusText(status).c_str());
                },
        });
        result = &pos.ProcessTrans();
    }

    // Card data is masked as in the log unless the user asked to see it.
    std::optional<Response> shown;
    if (const Response* reply = (pos.*family.get)()) {
        // Masking changes the object, so it works on a copy and leaves the reply held by pos as it
        // came.
        shown = *reply;
        if (!options.showCardData) maskCardData(*shown);
    }
    ProcessTransResult shownResult = *result;
    if (!options.showCardData) maskCardData(shownResult);
    const Response* response = shown ? &*shown : nullptr;
    std::string out =
        options.json ? jsonText(shownResult, response) : summaryText(shownResult, response);
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    std::fputs(resultHint(shownResult, link, settingsMissingIn()).c_str(), stderr);
    return exitStatus(*result, response ? response->ResultCode : std::nullopt);
}

}  // namespace

int runTransaction(const Options& options) {
    switch (options.command) {
        case Command::Payment:
            return transact(options,
                            Family<PaymentRequest, PaymentResponse>{&Velquin::setPaymentRequest,
                                                                    &Velquin::getPaymentResponse});
        case Command::Manage:
            return transact(options, Family<ManageRequest, ManageResponse>{
                                         &Velquin::setManageRequest, &Velquin::getManageResponse});
        case Command::Batch:
            return transact(options, Family<BatchRequest, BatchResponse>{
                                         &Velquin::setBatchRequest, &Velquin::getBatchResponse});
        case Command::Report:
            return transact(options, Family<ReportRequest, ReportResponse>{
                                         &Velquin::setReportRequest, &Velquin::getReportResponse});
        // Other commands have no request family here and end as failed, without a message.
        default:
            return kFailed;
    }
}

}  // namespace velquin::cli
