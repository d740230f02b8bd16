#pragma once

// What the emulated terminal does with a request, apart from the link: it approves or
// declines payments, voids and tip-adjusts them and keeps the batch, closes the batch,
// reports its totals and the last closed batch, stores
// variables, hands out a signature and takes image uploads. One Shop serves every
// connection of every front, so all of its state sits behind one mutex.
//
//     Shop shop({rules, /*signPayments=*/false});
//     ShopAnswer a = shop.answer(request, /*cancelled=*/false);  // a.body: the reply body

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/EmulatorOptions.h"
#include "sim/Request.h"
#include "sim/ShopBatch.h"

namespace velquin::sim {

struct ShopAnswer {
    std::string body;  // the reply body (command, version, result code, text, fields)
    std::string note;  // what happened, in words, for the exchange's log ("" for nothing)
};

class Shop {
  public:
    struct Rules {
        DeclineRules decline;
        bool signPayments = false;         // approved credit replies carry "SIGNDATA="
        bool detailOpenBatchOnly = false;  // emptying the batch drops the records
    };

    explicit Shop(Rules rules) : m_rules(std::move(rules)) {}

    Shop(const Shop&) = delete;
    Shop& operator=(const Shop&) = delete;

    // True for payment requests ("T00" to "T12") that read a card: the terminal waits for
    // it first. A void, tip adjust or post-auth names an earlier payment instead, and a
    // sale with an empty or malformed amount is refused at once.
    static bool waitsForCard(const Request& request);

    // The reply to `request` (a well-formed one: LRC right, command a letter and two
    // digits), with its effect on the batch, the variables or the upload. `cancelled`: the
    // library cancelled while the terminal waited for the card; a payment is then answered
    // ABORTED and changes nothing. Thread-safe.
    ShopAnswer answer(const Request& request, bool cancelled);

    // Snapshots, thread-safe.
    ShopBatch batch() const;
    std::uint64_t batchNumber() const;
    std::optional<std::string> variable(const std::string& name) const;

    // A payment the terminal processed (approved or declined; a cancelled one never was),
    // as the local detail report (R02/R03) gives it back.
    struct Record {
        std::uint64_t number = 0;  // record number, from 1
        std::string ecrRefNum;     // the request's, "" when it had none
        std::string refNum;        // the terminal's
        std::string tenderCode, typeCode;
        std::string authCode;
        bool approved = false;
        std::string host, amount, account, trace;  // reply groups, as sent with the payment
    };
    std::vector<Record> records() const;
    // Drops every record, so the local detail report finds none of the payments before
    // (numbering starts at 1 again); the batch stays. Thread-safe.
    void forgetRecords();

  private:
    // Each with m_mutex held.
    ShopAnswer payment(const Request& request, Tender tender, bool cancelled);
    // A void, tip adjust or post-auth of the earlier payment its OrigRefNum names.
    ShopAnswer follow(const Request& request, Tender tender, const std::string& type);
    // Decides `request` for `amount` (with `tip` in it): an approved one goes into the
    // batch. `effect` says in the note what it did to an earlier payment.
    ShopAnswer approve(const Request& request, Tender tender, const std::string& type,
                       std::uint64_t amount, std::uint64_t tip, const std::string& last4,
                       bool declined, bool signs, const std::string& effect);
    ShopAnswer manage(const Request& request);
    ShopAnswer settle(const Request& request);  // batch commands
    ShopAnswer report(const Request& request);
    ShopAnswer localDetail(const Request& request);  // R02
    ShopAnswer uploadPiece(const Request& request, const std::string& reply);
    // Empties the open batch (close, force close, purge, clear), and the records with it
    // where the detail report covers only the open batch.
    void emptyBatch();

    struct Upload {
        bool open = false;
        std::uint64_t nextOffset = 0;  // where the next piece should start
        std::uint64_t bytes = 0;       // received so far
    };

    // The totals batch close reported last, for the history report.
    struct LastClosed {
        std::string counts = "0=0=0=0=0=0=0";
        std::string amounts = "0=0=0=0=0=0=0";
        std::string timestamp;
        std::string batchNumber = "0";
    };

    const Rules m_rules;
    mutable std::mutex m_mutex;
    ShopBatch m_batch;
    std::uint64_t m_batchNumber = 1;
    LastClosed m_lastClosed;
    std::uint64_t m_lastRefNum = 0;
    std::map<std::string, std::string> m_variables;
    std::vector<Record> m_records;
    Upload m_upload;
};

}  // namespace velquin::sim
