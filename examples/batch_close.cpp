// Closes the terminal's batch over TCP and prints the totals: batch_close HOST PORT
// Exit status 0 when the terminal closed the batch, 1 when it answered otherwise, 2 on failure.
#include <velquin/velquin.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

// Turns an absent field into empty text, so printf gets a valid string. The returned string is a
// temporary: its c_str() holds until the end of the statement that calls it.
std::string text(const std::optional<std::string>& value) {
    return value.value_or("");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s HOST PORT\n", argv[0]);
        return 2;
    }

    velquin::Velquin pos;
    velquin::CommSetting link;
    link.setCommType("TCP");
    link.setDestIP(argv[1]);
    link.setDestPort(argv[2]);
    link.setTimeOut("120000");  // a batch close waits for the host; give it time
    pos.setCommSetting(link);

    velquin::BatchRequest close;
    close.TransType = velquin::BatchRequest::ParseTransType("BATCHCLOSE");
    close.EDCType = velquin::BatchRequest::ParseEDCType("ALL");
    pos.setBatchRequest(close);

    const velquin::ProcessTransResult& result = pos.ProcessTrans();
    const velquin::BatchResponse* response = pos.getBatchResponse();
    // Both tests are needed: the response is dereferenced from here on, and an OK code only says
    // that the exchange worked. The terminal's own verdict is in ResultCode and decides the exit
    // status at the end.
    if (result.Code != velquin::ProcessTransResultCode::OK || response == nullptr) {
        std::fprintf(stderr, "batch close failed: %s\n", result.Msg.c_str());
        return 2;
    }

    std::printf("result   %s %s\n", text(response->ResultCode).c_str(),
                text(response->ResultTxt).c_str());
    std::printf("batch    %s (host %s)\n", text(response->BatchNum).c_str(),
                text(response->HostResponse).c_str());
    // The members are references, so the table copies no strings and depends on the response
    // staying in place. The transaction object is not used again before the loop is done.
    struct Total {
        const char* tender;
        const std::optional<std::string>& count;
        const std::optional<std::string>& amount;
    };
    const Total totals[] = {
        {"credit", response->CreditCount, response->CreditAmount},
        {"debit", response->DebitCount, response->DebitAmount},
        {"EBT", response->EBTCount, response->EBTAmount},
        {"gift", response->GiftCount, response->GiftAmount},
        {"loyalty", response->LoyaltyCount, response->LoyaltyAmount},
        {"cash", response->CashCount, response->CashAmount},
        {"check", response->CHECKCount, response->CHECKAmount},
    };
    for (const Total& total : totals) {
        // A tender is left out only when count and amount are both absent or empty. The test looks
        // at text, not numbers, so a count of "0" still prints its line.
        if (text(total.count).empty() && text(total.amount).empty()) continue;
        std::printf("%-8s %s x, %s\n", total.tender, text(total.count).c_str(),
                    text(total.amount).c_str());
    }
    // An absent ResultCode compares unequal to the text and so also gives 1.
    return response->ResultCode == "000000" ? 0 : 1;
}
