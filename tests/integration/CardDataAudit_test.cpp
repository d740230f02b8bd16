// Card data never in the clear: every exchange that carries card data (payment requests
// and replies of every tender, the check group, the original card of a return, PIN blocks,
// account and text input, card authorisation, the EMV data that requests and replies
// carry) runs over every link with random card numbers, then every log file of the
// working directory is searched for the numbers, expiry dates, CVVs, track data and PIN
// blocks. Replies also come in several frames (cut between fields and inside them), after a
// NAK a second time, behind noise and before the ACK, because the masking must follow a
// reply across its frames whatever the link read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/BatchReplyTables.h"
#include "capi/EventJson.h"
#include "core/Clock.h"
#include "core/ReplyEngine.h"
#include "core/SafeFields.h"
#include "manage/ManageReplyTables.h"
#include "payment/PaymentReplyTables.h"
#include "report/ReportReplyTables.h"
#include "sim/Protocol.h"
#include "sim/Script.h"
#include "support/LinkFixtures.h"
#include "support/TempDir.h"
#include "velquin/CardMask.h"
#include "velquin/Properties.h"
#include "velquin/Recovery.h"
#include "velquin/ResultText.h"
#include "velquin/velquin.h"
#include "velquin/velquin_c.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;
using sim::Step;
using test::LinkFront;
using test::LinkKind;

// The 1 s window after a reply and the serial gaps pass faster; the simulator keeps real time.
constexpr double kSpeedUp = 10;

std::string fields(const std::vector<std::string>& parts) {
    return sim::join(parts, sim::kFs);
}
std::string items(const std::vector<std::string>& parts) {
    return sim::join(parts, sim::kUs);
}

// Card numbers and other secrets from one seeded generator, so every run is the same.
class Secrets {
  public:
    explicit Secrets(uint32_t seed) : m_gen(seed) {}

    // A card number of 13 to 19 digits whose last digit is the Luhn check digit.
    std::string pan() {
        const size_t length = 13 + m_gen() % 7;
        std::string digits = "4";
        while (digits.size() < length - 1) digits += static_cast<char>('0' + m_gen() % 10);
        digits += luhnDigit(digits);
        m_pans.push_back(digits);
        return digits;
    }
    // Secrets that must not appear between separators: expiry dates and CVVs.
    std::string expiry() {
        std::string e = field(std::to_string(1 + m_gen() % 12), 2) + digits(2);
        m_bounded.push_back(e);
        return e;
    }
    std::string cvv() { return digitsField(3 + m_gen() % 2); }
    // Secrets that must not appear anywhere: PIN blocks, typed text, track data.
    std::string pinBlock() { return kept(hex(16)); }
    std::string typedText() { return kept("TYPED" + digits(8)); }
    std::string keptAnywhere(std::string secret) { return kept(std::move(secret)); }
    std::string digits(size_t n) {
        std::string out;
        while (out.size() < n) out += static_cast<char>('0' + m_gen() % 10);
        return out;
    }

    const std::vector<std::string>& pans() const { return m_pans; }
    const std::vector<std::string>& bounded() const { return m_bounded; }
    const std::vector<std::string>& anywhere() const { return m_anywhere; }

    static char luhnDigit(const std::string& body) {
        int sum = 0;
        for (size_t i = 0; i < body.size(); ++i) {
            int d = body[body.size() - 1 - i] - '0';
            if (i % 2 == 0) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
            sum += d;
        }
        return static_cast<char>('0' + (10 - sum % 10) % 10);
    }

  private:
    std::string field(std::string text, size_t width) {
        while (text.size() < width) text.insert(0, "0");
        return text;
    }
    std::string digitsField(size_t n) {
        std::string d = digits(n);
        m_bounded.push_back(d);
        return d;
    }
    std::string hex(size_t n) {
        static const char* const kHex = "0123456789ABCDEF";
        std::string out;
        while (out.size() < n) out += kHex[m_gen() % 16];
        return out;
    }
    std::string kept(std::string secret) {
        m_anywhere.push_back(secret);
        return secret;
    }

    std::mt19937 m_gen;
    std::vector<std::string> m_pans;
    std::vector<std::string> m_bounded;
    std::vector<std::string> m_anywhere;
};

// Whether `value` stands in `line` as a whole field: between separators of a logged frame
// ("[1c]", "[1f]", "[03]") or of a keyed item ("=") or a track ("^").
bool inTheClearAsField(const std::string& line, const std::string& value) {
    static const std::vector<std::string> before = {"[1c]", "[1f]", "=", "^"};
    static const std::vector<std::string> after = {"[1c]", "[1f]", "[03]", "^"};
    for (size_t at = line.find(value); at != std::string::npos; at = line.find(value, at + 1)) {
        const std::string_view left = std::string_view(line).substr(0, at);
        const std::string_view right = std::string_view(line).substr(at + value.size());
        bool l = false, r = right.empty();
        for (const std::string& b : before) l = l || left.ends_with(b);
        for (const std::string& a : after) r = r || right.starts_with(a);
        if (l && r) return true;
    }
    return false;
}

// One exchange: the request the caller sets and what the terminal answers on each link.
struct Exchange {
    std::string label;
    std::function<void(Velquin&)> request;
    // The terminal's script on the byte links (TCP, serial, TLS) and on the HTTP links;
    // nullopt leaves the exchange out there.
    std::optional<sim::Script> bytes;
    std::optional<sim::Script> http = std::nullopt;
};

// A reply sent in the frames `bodies` (packet flag "1" on all but the last), each until
// it is acknowledged; `spoilFirst` spoils the first sending of the first frame.
sim::Script inFrames(const std::vector<std::string>& bodies, bool spoilFirst) {
    sim::Script script = {Step::ack()};
    for (size_t i = 0; i < bodies.size(); ++i) {
        sim::ResendOptions options =
            spoilFirst && i == 0 ? sim::spoiledOn({1}) : sim::ResendOptions{};
        options.flag = i + 1 < bodies.size() ? '1' : '0';
        script.push_back(Step::replyUntilAck(sim::fixedBody(bodies[i]), options));
    }
    script.push_back(Step::eot());
    return script;
}

sim::Script exchangeOf(const std::string& body) {
    return sim::standardExchange(sim::fixedBody(body));
}

std::vector<Exchange> cardExchanges(Secrets& s) {
    std::vector<Exchange> out;

    // Payment requests and replies of every card tender.
    struct Tender {
        int32_t type;
        const char* request;
        const char* reply;
    };
    for (Tender t : {Tender{1, "T00", "T01"}, Tender{2, "T02", "T03"}, Tender{9, "T04", "T05"},
                     Tender{6, "T06", "T07"}, Tender{7, "T08", "T09"}}) {
        const std::string pan = s.pan(), exp = s.expiry(), cvv = s.cvv();
        const std::string origPan = s.pan(), origExp = s.expiry();
        const std::string replyPan = s.pan(), replyExp = s.expiry(), newPan = s.pan();
        PaymentRequest sale = test::creditSale();
        sale.TenderType = t.type;
        sale.ExtData = "<Account>" + pan + "</Account><ExpDate>" + exp + "</ExpDate><CVV>" + cvv +
                       "</CVV><OrigPAN>" + origPan + "</OrigPAN><OrigExpiryDate>" + origExp +
                       "</OrigExpiryDate><TableNum>7</TableNum>";
        const std::string account = items({replyPan, "0", replyExp, "", "", newPan, "01"});
        std::vector<std::string> reply = {t.reply, "1.40", "000000", "OK", "000000",
                                          "01",    "100",  account,  "1"};
        const std::string original = items({"ORIGPAN=" + origPan, "ORIGEXPIRYDATE=" + s.expiry()});
        if (std::string(t.reply) == "T01") {
            reply.insert(reply.end(), {"", "", "", original});
        } else {
            reply.push_back(original);
        }
        const std::string body = fields(reply);
        out.push_back({std::string(t.request) + " and " + t.reply,
                       [sale](Velquin& pos) { pos.setPaymentRequest(sale); }, exchangeOf(body),
                       sim::Script{sim::httpReply(body)}});
    }

    // The check group.
    {
        const std::string routing = s.keptAnywhere(s.digits(9)), account = s.pan();
        const std::string checkNum = s.keptAnywhere(s.digits(7));
        PaymentRequest check = test::creditSale();
        check.TenderType = 3;  // CHECK
        check.ExtData = "<CheckSaleType>1</CheckSaleType><CheckRoutingNum>" + routing +
                        "</CheckRoutingNum><Account>" + account + "</Account><CheckNum>" +
                        checkNum + "</CheckNum><OrigPAN>" + s.pan() + "</OrigPAN><OrigExpiryDate>" +
                        s.expiry() + "</OrigExpiryDate>";
        const std::string replyAccount = s.pan();
        const std::string body = fields(
            {"T13", "1.40", "000000", "OK", "000000", "01", "100", items({"", "", replyAccount}),
             "1", items({"ORIGPAN=" + s.pan(), "ORIGEXPIRYDATE=" + s.expiry()})});
        out.push_back({"T12 and T13", [check](Velquin& pos) { pos.setPaymentRequest(check); },
                       exchangeOf(body), sim::Script{sim::httpReply(body)}});
    }

    // Cash: no account group, the original card in the additional group.
    {
        PaymentRequest cash = test::creditSale();
        cash.TenderType = 8;  // CASH
        cash.ExtData =
            "<OrigPAN>" + s.pan() + "</OrigPAN><OrigExpiryDate>" + s.expiry() + "</OrigExpiryDate>";
        const std::string body =
            fields({"T11", "1.40", "000000", "OK", "000000", "01", "100", "", "1"});
        out.push_back({"T10 and T11", [cash](Velquin& pos) { pos.setPaymentRequest(cash); },
                       exchangeOf(body), sim::Script{sim::httpReply(body)}});
    }

    // The EMV steps that send issuer data or TLV data to the terminal; each field holds an
    // account number among its tags.
    {
        auto emvText = [&s]() { return s.keptAnywhere("9F18" + s.digits(8) + "5A08" + s.pan()); };
        ManageRequest online;
        online.TransType = 20;  // COMPLETEONLINEEMV
        online.EDCType = 1;
        online.IssuerAuthenticationData = emvText();
        online.IssuerScript1 = emvText();
        online.IssuerScript2 = emvText();
        ManageRequest set;
        set.TransType = 23;  // SETEMVTLVDATA
        set.TLVType = "1";
        set.EMVData = s.keptAnywhere("5A08" + s.pan() + "5F2403" + s.expiry() + "57" + s.pan() +
                                     "D" + s.expiry() + "101");
        ManageRequest contactless;
        contactless.TransType = 25;  // COMPLETECONTACTLESSEMV
        contactless.IssuerAuthenticationData = emvText();
        contactless.IssuerScript1 = emvText();
        contactless.IssuerScript2 = emvText();
        for (const auto& step :
             {std::pair{online, "A43"}, std::pair{set, "A49"}, std::pair{contactless, "A53"}}) {
            const ManageRequest request = step.first;
            const std::string body = fields({step.second, "1.40", "000000", "OK"});
            out.push_back({std::string(step.second) + " request",
                           [request](Velquin& pos) { pos.setManageRequest(request); },
                           exchangeOf(body), sim::Script{sim::httpReply(body)}});
        }
    }

    // A PIN block for an account number.
    {
        ManageRequest pin;
        pin.TransType = 14;  // GETPINBLOCK
        pin.EDCType = 1;
        pin.AccountNumber = s.pan();
        const std::string body = fields({"A29", "1.40", "000000", "OK", s.pinBlock(), "KSN0"});
        out.push_back({"A28 and A29", [pin](Velquin& pos) { pos.setManageRequest(pin); },
                       exchangeOf(body), sim::Script{sim::httpReply(body)}});
    }

    // Account input: tracks, account number and expiry date, in one frame and in several.
    for (const char* command : {"A31", "A51"}) {
        auto accountInput = [&s, command]() {
            const std::string pan = s.pan(), exp = s.expiry();
            const std::string tail1 =
                s.keptAnywhere("^CARDHOLDER/TEST^" + exp + "101" + s.digits(9));
            const std::string tail2 = s.keptAnywhere("=" + exp + "101" + s.digits(10));
            const std::string tail3 = s.keptAnywhere("=" + s.digits(12) + "=" + exp);
            std::vector<std::string> f = {command, "1.40",      "000000",    "OK",
                                          "01",    pan + tail1, pan + tail2, pan + tail3,
                                          pan,     exp,         "",          "KSN1"};
            if (std::string(command) == "A51") f.push_back("EMV");
            return f;
        };
        ManageRequest input;
        input.TransType = std::string(command) == "A31" ? 15 : 24;  // INPUTACCOUNT(WITHEMV)
        input.EDCType = 1;
        auto set = [input](Velquin& pos) { pos.setManageRequest(input); };
        const std::string one = fields(accountInput());
        out.push_back({std::string(command) + " in one frame", set, exchangeOf(one),
                       sim::Script{sim::httpReply(one)}});

        // Split behind track 1, so track 2 starts the second frame.
        std::vector<std::string> f = accountInput();
        const std::string head = fields({f.begin(), f.begin() + 6}) + std::string(1, sim::kFs);
        const std::string rest = fields({f.begin() + 6, f.end()});
        out.push_back(
            {std::string(command) + " in two frames", set, inFrames({head, rest}, false)});
        f = accountInput();
        const std::string head2 = fields({f.begin(), f.begin() + 6}) + std::string(1, sim::kFs);
        const std::string rest2 = fields({f.begin() + 6, f.end()});
        out.push_back({std::string(command) + " in two frames, the first sent twice", set,
                       inFrames({head2, rest2}, true)});
        // Split behind track 2, so tracks 1 and 2 are in the first frame.
        f = accountInput();
        const std::string head3 = fields({f.begin(), f.begin() + 7}) + std::string(1, sim::kFs);
        const std::string rest3 = fields({f.begin() + 7, f.end()});
        out.push_back({std::string(command) + " in two frames split behind track 2", set,
                       inFrames({head3, rest3}, false)});
        // Cut inside track 1, inside the account number and inside the expiry date, in four
        // frames, each cut in the middle of the field.
        f = accountInput();
        const std::string whole = fields(f);
        std::vector<std::string> cuts;
        size_t from = 0;
        for (const std::string& inside : {f[5], f[8], f[9]}) {
            const size_t at = whole.find(inside, from) + inside.size() / 2;
            cuts.push_back(whole.substr(from, at - from));
            from = at;
        }
        cuts.push_back(whole.substr(from));
        out.push_back(
            {std::string(command) + " cut inside its fields", set, inFrames(cuts, false)});
    }

    // Typed text and the PIN block of a card authorisation.
    {
        ManageRequest text;
        text.TransType = 17;  // INPUTTEXT
        text.EDCType = 1;
        const std::string body = fields({"A37", "1.40", "000000", "OK", s.typedText()});
        out.push_back({"A36 and A37", [text](Velquin& pos) { pos.setManageRequest(text); },
                       exchangeOf(body), sim::Script{sim::httpReply(body)}});
    }
    {
        ManageRequest authorize;
        authorize.TransType = 19;  // AUTHORIZECARD
        authorize.EDCType = 1;
        const std::string body =
            fields({"A41", "1.40", "000000", "OK", "1", "0", s.pinBlock(), "KSN2", "", ""});
        out.push_back({"A40 and A41",
                       [authorize](Velquin& pos) { pos.setManageRequest(authorize); },
                       exchangeOf(body), sim::Script{sim::httpReply(body)}});
    }

    // Payment and report replies cut inside the account number and the expiry date.
    {
        const std::string pan = s.pan(), exp = s.expiry(), newPan = s.pan();
        const std::string body = fields({"T01", "1.40", "000000", "OK", "000000", "01", "100",
                                         items({pan, "0", exp, "", "", newPan, "01"}), "1"});
        const size_t inPan = body.find(pan) + 7, inExp = body.find(exp) + 2;
        const size_t inNew = body.find(newPan) + 3;
        out.push_back({"T01 cut inside its account group",
                       [](Velquin& pos) { pos.setPaymentRequest(test::creditSale()); },
                       inFrames({body.substr(0, inPan), body.substr(inPan, inExp - inPan),
                                 body.substr(inExp, inNew - inExp), body.substr(inNew)},
                                false)});
    }
    for (int32_t report : {2, 3}) {  // LOCALDETAILREPORT (R03), LOCALFAILEDREPORT (R05)
        const std::string pan = s.pan(), exp = s.expiry(), newPan = s.pan();
        const std::string account = items({pan, "0", exp, "", "", newPan, "01"});
        // The original card of a return: in R03's additional group, beyond R05's layout.
        const std::string original = items({"ORIGPAN=" + s.pan(), "ORIGEXPIRYDATE=" + s.expiry()});
        const std::string body =
            report == 2
                ? fields({"R03", "1.40", "000000", "OK", "1", "1", "000000", "01", "01", "", "100",
                          account, "ref", "", "", items({"", "", s.pan()}), original})
                : fields({"R05", "1.40", "000000", "OK", "000000", "01", "01", "100", account,
                          "ref", original});
        ReportRequest request = test::localTotals();
        request.TransType = report;
        auto set = [request](Velquin& pos) { pos.setReportRequest(request); };
        const std::string label = body.substr(0, 3);
        out.push_back({label, set, exchangeOf(body), sim::Script{sim::httpReply(body)}});
        const size_t inPan = body.find(pan) + 5;
        out.push_back({label + " cut inside the account number", set,
                       inFrames({body.substr(0, inPan), body.substr(inPan)}, false)});
        // Cut inside the key of the original card, inside its number and its expiry date.
        const size_t inKey = body.find("ORIGPAN=") + 4, inOrig = inKey + 10;
        const size_t inExp = body.find("ORIGEXPIRYDATE=") + 16;
        out.push_back({label + " cut inside the original card", set,
                       inFrames({body.substr(0, inKey), body.substr(inKey, inOrig - inKey),
                                 body.substr(inOrig, inExp - inOrig), body.substr(inExp)},
                                false)});
    }

    // EMV data: its tags hold the account number, the track 2 equivalent and the expiry.
    for (int32_t step : {20, 22}) {  // COMPLETEONLINEEMV (A43), GETEMVTLVDATA (A47)
        const std::string pan = s.pan(), exp = s.expiry();
        const std::string emv = s.keptAnywhere("5A08" + pan + "5F2403" + exp + "01");
        const std::string body = step == 20
                                     ? fields({"A43", "1.40", "000000", "OK", "1", "0", emv, ""})
                                     : fields({"A47", "1.40", "000000", "OK", emv, ""});
        ManageRequest request;
        request.TransType = step;
        request.EDCType = 1;
        out.push_back({body.substr(0, 3),
                       [request](Velquin& pos) { pos.setManageRequest(request); }, exchangeOf(body),
                       sim::Script{sim::httpReply(body)}});
    }

    // A reply that carries card data behind stray bytes, and one sent before the ACK.
    {
        const std::string pan = s.pan(), exp = s.expiry();
        const std::string body = fields({"T01", "1.40", "000000", "OK", "000000", "01", "100",
                                         items({pan, "0", exp, "", "", "", "01"}), "1"});
        auto set = [](Velquin& pos) { pos.setPaymentRequest(test::creditSale()); };
        out.push_back({"stray bytes before the reply", set,
                       sim::Script{Step::ack(), Step::bytes("noise" + sim::replyFrame(body)),
                                   Step::waitAck(), Step::eot()},
                       std::nullopt});
        const std::string pan2 = s.pan(), exp2 = s.expiry();
        const std::string early = fields({"T01", "1.40", "000000", "OK", "000000", "01", "100",
                                          items({pan2, "0", exp2, "", "", "", "01"}), "1"});
        const std::string pan3 = s.pan(), exp3 = s.expiry();
        const std::string noisy = fields({"T01", "1.40", "000000", "OK", "000000", "01", "100",
                                          items({pan3, "0", exp3, "", "", "", "01"}), "1"});
        out.push_back(
            {"the reply behind 1.5 KiB of noise", set,
             sim::Script{Step::ack(), Step::bytes(std::string(1536, 'n') + sim::replyFrame(noisy)),
                         Step::waitAck(), Step::eot()},
             std::nullopt});
        const std::string pan4 = s.pan(), exp4 = s.expiry();
        const std::string longEarly = fields({"T01", "1.40", "000000", "OK", "000000", "01", "100",
                                              items({pan4, "0", exp4, "", "", "", "01"}), "1", "",
                                              "", "", "PRINTLINE1=" + std::string(2000, 'p')});
        out.push_back({"a reply over 1 KiB before the ACK", set,
                       sim::Script{Step::bytes(sim::replyFrame(longEarly)), Step::ack(),
                                   Step::replyUntilAck(sim::fixedBody(longEarly)), Step::eot()},
                       std::nullopt});
        out.push_back({"the reply before the ACK", set,
                       sim::Script{Step::bytes(sim::replyFrame(early)), Step::ack(),
                                   Step::replyUntilAck(sim::fixedBody(early)), Step::eot()},
                       std::nullopt});
    }
    return out;
}

// The texts a person sees of the last transaction of pos: velquin-cli's text and JSON
// (maskCardData on copies, as the CLI and the C API's JSON do).
template <class Response>
std::string shownOf(const ProcessTransResult& result, const Response* response) {
    if (response == nullptr) return "";
    ProcessTransResult r = result;
    Response copy = *response;
    maskCardData(r);
    maskCardData(copy);
    return summaryText(r, &copy) + jsonText(r, &copy);
}

std::string shownTexts(Velquin& pos, const ProcessTransResult& result) {
    return shownOf(result, pos.getPaymentResponse()) + shownOf(result, pos.getManageResponse()) +
           shownOf(result, pos.getBatchResponse()) + shownOf(result, pos.getReportResponse());
}

class CardDataAudit : public test::InTempDir {
  protected:
    static void SetUpTestSuite() { Clock::setSpeedUp(kSpeedUp); }
};

TEST_F(CardDataAudit, NoCardDataReachesTheLogInTheClear) {
    // The generator's check digits, on numbers whose check digit is known.
    EXPECT_EQ(Secrets::luhnDigit("7992739871"), '3');
    EXPECT_EQ(Secrets::luhnDigit("401288888888188"), '1');
    uint32_t seed = 20240305;
    for (LinkKind kind : test::allLinks()) {
        SCOPED_TRACE(test::linkName(kind));
        Secrets secrets(seed++);
        std::vector<Exchange> exchanges = cardExchanges(secrets);
        LinkFront front(kind);
        size_t ran = 0;
        for (const Exchange& e : exchanges) {
            const std::optional<sim::Script>& script = test::isHttp(kind) ? e.http : e.bytes;
            if (!script) continue;
            SCOPED_TRACE(e.label);
            front.terminal().addScript(*script);
            Velquin pos;
            pos.setCommSetting(front.setting("20000"));
            std::string events;
            pos.setEventHandler(
                [&events](const Event& event) { events += capi::eventJson(event) + "\n"; });
            e.request(pos);
            const ProcessTransResult& result = pos.ProcessTrans();
            EXPECT_NE(result.Msg, "") << test::codeName(result.Code);
            // What velquin-cli prints (text and JSON) and the C API's JSON show, and the events.
            const std::string shown = shownTexts(pos, result) + events;
            for (const std::string& pan : secrets.pans()) {
                for (size_t i = 0; i + 6 <= pan.size(); ++i)
                    EXPECT_EQ(shown.find(pan.substr(i, 6)), std::string::npos)
                        << "six digits of card number " << pan << " in " << shown;
            }
            for (const std::string& secret : secrets.anywhere())
                EXPECT_EQ(shown.find(secret), std::string::npos) << secret << " in " << shown;
            for (const std::string& secret : secrets.bounded()) {
                for (const std::string& around :
                     {">" + secret + "<", ": " + secret + "\n", "\"" + secret + "\""})
                    EXPECT_EQ(shown.find(around), std::string::npos) << secret << " in " << shown;
            }
            ++ran;
        }
        EXPECT_GT(ran, 0u);
        front.stop();

        // The frames were logged (so the search below is not vacuous), each secret masked.
        const std::vector<fs::path> logs = test::logFilesBelow(dir());
        ASSERT_FALSE(logs.empty());
        size_t sent = 0, received = 0;
        for (const fs::path& file : logs) {
            for (const std::string& line : test::readLines(file)) {
                sent += line.find("Send Message =[02]") != std::string::npos;
                received += line.find("Receive Message =[02]") != std::string::npos;
                // The message of the record: the head holds the thread id, whose digits
                // are no card data.
                const size_t at = line.find("} : ");
                const std::string message = at == std::string::npos ? line : line.substr(at);
                for (const std::string& pan : secrets.pans()) {
                    for (size_t i = 0; i + 6 <= pan.size(); ++i) {
                        EXPECT_EQ(message.find(pan.substr(i, 6)), std::string::npos)
                            << "six digits of card number " << pan << " in " << line;
                    }
                }
                for (const std::string& secret : secrets.anywhere()) {
                    EXPECT_EQ(line.find(secret), std::string::npos)
                        << "secret " << secret << " in " << line;
                }
                for (const std::string& secret : secrets.bounded()) {
                    EXPECT_FALSE(inTheClearAsField(line, secret))
                        << "field " << secret << " in " << line;
                }
            }
        }
        EXPECT_GE(sent, ran);
        EXPECT_GE(received, ran / 2);
        for (const fs::path& file : logs) fs::remove(file);
    }
}

// A reply in several frames is one reply on every link: its bodies are joined. Unpacking
// the last frame alone would put its fields into the wrong properties (the expiry date
// would become the result text, and the failure summary record would show it).
TEST_F(CardDataAudit, AReplyInSeveralFramesIsUnpackedWhole) {
    for (LinkKind kind : {LinkKind::Serial, LinkKind::Tcp, LinkKind::Tls}) {
        SCOPED_TRACE(test::linkName(kind));
        const std::string pan = "4111111111111111", expiry = "2512";
        const std::string head =
            fields({"A31", "1.40", "000000", "OK", "01", "%B" + pan + "^A/B^"}) +
            std::string(1, sim::kFs);
        const std::string rest = fields({";" + pan + "=2512", "", pan, expiry, "", "KSN"});
        LinkFront front(kind);
        front.terminal().addScript(inFrames({head, rest}, false));
        fs::remove(test::todaysLogFile());
        Velquin pos;
        pos.setCommSetting(front.setting());
        ManageRequest input;
        input.TransType = 15;  // INPUTACCOUNT
        input.EDCType = 1;
        pos.setManageRequest(input);
        ASSERT_EQ(pos.ProcessTrans().Code, ProcessTransResultCode::OK);
        const ManageResponse* r = pos.getManageResponse();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->ResultCode.value_or(""), "000000");
        EXPECT_EQ(r->PAN.value_or(""), pan);
        EXPECT_EQ(r->ExpiryDate.value_or(""), expiry);
        for (const std::string& line : test::readLines(test::todaysLogFile()))
            EXPECT_FALSE(inTheClearAsField(line, expiry) ||
                         line.find("ResultTxt =" + expiry) != std::string::npos)
                << line;
    }
}

// The fail-closed rule end to end, through the C API. A reply of every family whose every
// field and item holds a card number of its own, beside additional items of every key the
// tables know and of keys no table knows, in one frame and in three. A number the
// allow-list names (a reference, trace, batch, time, id or token field) is in the clear in
// the response the C API shows (velquin_response_json), and then in the log as the terminal
// sent it; every other number is in neither, nor in the events.
struct FailClosedCase {
    const char* family;
    std::vector<std::pair<const char*, const char*>> request;  // property, value
    std::string command;                                       // the reply's
};

// Fields of a reply's layout: up to the last one its placement row sends to a slot; and
// the most fields a reply of its family may have.
size_t mostFields(char family) {
    switch (family) {
        case 'T':
            return paytables::kMaxFields;
        case 'R':
            return reporttables::kMaxFields;
        case 'A':
            return managetables::kMaxFields;
        default:
            return batchtables::kMaxFields;
    }
}

size_t layoutFields(const std::string& command) {
    const int32_t number = std::stoi(command.substr(1));
    std::span<const int32_t> row;
    switch (command[0]) {
        case 'T':
            row = placementRow(paytables::zor_pay, number);
            break;
        case 'R':
            row = placementRow(reporttables::zor_report, number);
            break;
        case 'A':
            row = placementRow(managetables::zor_manage, number);
            break;
        default:
            row = placementRow(batchtables::zor_batch, number);
            break;
    }
    size_t fields = 0;
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i] > 0) fields = i + 1;
    return fields;
}

// The additional keys a reply of command may carry: every key the tables rename, the
// original card and two keys no table knows.
std::vector<std::string> additionalKeys(char family) {
    std::vector<std::string> keys = {"ORIGPAN", "NOTE", "X_UNKNOWN"};
    for (const RenamedKey& k : kCommonRenamedKeys) keys.emplace_back(k.key);
    if (family == 'T')
        for (const RenamedKey& k : paytables::kRenamedKeys) keys.emplace_back(k.key);
    if (family == 'R')
        for (const RenamedKey& k : reporttables::kRenamedKeys) keys.emplace_back(k.key);
    if (family == 'A')
        for (const RenamedKey& k : managetables::kRenamedKeys) keys.emplace_back(k.key);
    if (family == 'B')
        for (const RenamedKey& k : batchtables::kRenamedKeys) keys.emplace_back(k.key);
    return keys;
}

// Whether part `part` (-1: the whole field) of field `field` of a reply of command is read as
// a code (card, tender, transaction type): it must hold one for the reply to unpack.
bool isCodedPart(const std::string& command, size_t field, int32_t part) {
    const int32_t number = std::stoi(command.substr(1));
    auto coded = [&](std::span<const int32_t> row, std::span<const MappingRow> rows,
                     std::initializer_list<int32_t> kinds) {
        if (field >= row.size()) return false;
        for (const MappingRow& r : rows) {
            if (r.enabled != 1 || r.slot != row[field]) continue;
            if (r.part != part && !(part == -1 && r.part == -1)) continue;
            for (int32_t k : kinds)
                if (r.kind == k) return true;
        }
        return false;
    };
    switch (command[0]) {
        case 'T':
            return coded(placementRow(paytables::zor_pay, number), paytables::pay_zor_drovo,
                         {paytables::KIND_CARD});
        case 'R':
            return coded(placementRow(reporttables::zor_report, number),
                         reporttables::report_zor_drovo,
                         {reporttables::KIND_CARD_CODE, reporttables::KIND_TENDER_CODE,
                          reporttables::KIND_TRANS_TYPE_CODE});
        default:
            return false;
    }
}

bool isKeyedField(const std::string& command, size_t field) {
    const int32_t number = std::stoi(command.substr(1));
    auto slotOf = [field](std::span<const int32_t> row) {
        return field < row.size() ? row[field] : -1;
    };
    switch (command[0]) {
        case 'T':
            return slotOf(placementRow(paytables::zor_pay, number)) == paytables::slot::ADDITIONS;
        case 'R':
            return slotOf(placementRow(reporttables::zor_report, number)) ==
                   reporttables::slot::ADDITIONAL;
        case 'A':
            return slotOf(placementRow(managetables::zor_manage, number)) ==
                   managetables::slot::EXT_DATA;
        default:
            return slotOf(placementRow(batchtables::zor_batch, number)) ==
                   batchtables::slot::ADDITIONAL;
    }
}

// The reply: command, version, then card numbers (codes where the unpacker reads one), and
// one more field beyond the layout where the family allows it.
std::string failClosedReply(const FailClosedCase& c, Secrets& s) {
    // The result code too: the events show it.
    std::vector<std::string> f = {c.command, "1.40", s.pan()};
    const size_t count = std::min(layoutFields(c.command) + 1, mostFields(c.command[0]));
    for (size_t i = 3; i < count; ++i) {
        if (isCodedPart(c.command, i, -1)) {
            f.push_back("01");
            continue;
        }
        std::vector<std::string> parts;
        if (isKeyedField(c.command, i)) {
            for (const std::string& key : additionalKeys(c.command[0]))
                parts.push_back(key + "=" + s.pan());
        } else {
            for (int32_t n = 0; n < 12; ++n)
                parts.push_back(isCodedPart(c.command, i, n) ? "01" : s.pan());
        }
        f.push_back(items(parts));
    }
    return fields(f);
}

template <class Response>
std::vector<std::pair<std::string, std::string>> clearProperties(velquin_client* c) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const ResponseProperty<Response>& p : responseProperties<Response>()) {
        const char* value = velquin_get(c, std::string(p.name).c_str());
        if (value != nullptr) out.emplace_back(std::string(p.name), value);
    }
    return out;
}

// The numbers the allow-list lets through: the values of allowed properties and the text of
// allowed elements in the XML properties, as the C API gives them unmasked.
std::string allowedValues(velquin_client* c, const char* family) {
    std::vector<std::pair<std::string, std::string>> props =
        std::string(family) == "payment"  ? clearProperties<PaymentResponse>(c)
        : std::string(family) == "manage" ? clearProperties<ManageResponse>(c)
        : std::string(family) == "batch"  ? clearProperties<BatchResponse>(c)
                                          : clearProperties<ReportResponse>(c);
    static const std::regex element("<([A-Za-z_][A-Za-z0-9_]*)>([^<]*)</\\1>");
    std::string out;
    for (const auto& [name, value] : props) {
        if (isSafeFieldName(name)) out += value + "\n";
        for (auto it = std::sregex_iterator(value.begin(), value.end(), element);
             it != std::sregex_iterator(); ++it) {
            if (isSafeFieldName((*it)[1].str())) out += (*it)[2].str() + "\n";
        }
    }
    return out;
}

TEST_F(CardDataAudit, CardNumbersNoRuleNamesAreMaskedWhereverTheyAreShown) {
    const std::string amount = "100";
    const std::vector<FailClosedCase> cases = {
        {"payment", {{"TenderType", "CREDIT"}, {"TransType", "SALE"}, {"Amount", "100"}}, "T01"},
        {"payment", {{"TenderType", "DEBIT"}, {"TransType", "SALE"}, {"Amount", "100"}}, "T03"},
        {"payment", {{"TenderType", "EBT"}, {"TransType", "SALE"}, {"Amount", "100"}}, "T05"},
        {"payment", {{"TenderType", "GIFT"}, {"TransType", "SALE"}, {"Amount", "100"}}, "T07"},
        {"payment", {{"TenderType", "LOYALTY"}, {"TransType", "SALE"}, {"Amount", "100"}}, "T09"},
        {"payment", {{"TenderType", "CASH"}, {"TransType", "SALE"}, {"Amount", "100"}}, "T11"},
        {"payment", {{"TenderType", "CHECK"}, {"TransType", "SALE"}, {"Amount", "100"}}, "T13"},
        {"report", {{"TransType", "LOCALTOTALREPORT"}, {"EDCType", "CREDIT"}}, "R01"},
        {"report", {{"TransType", "LOCALDETAILREPORT"}, {"EDCType", "CREDIT"}}, "R03"},
        {"report", {{"TransType", "LOCALFAILEDREPORT"}, {"EDCType", "CREDIT"}}, "R05"},
        {"report", {{"TransType", "HOSTREPORT"}, {"EDCType", "CREDIT"}}, "R07"},
        {"report", {{"TransType", "HISTORYREPORT"}, {"EDCType", "CREDIT"}}, "R09"},
        {"report", {{"TransType", "SAFSUMMARYREPORT"}, {"EDCType", "CREDIT"}}, "R11"},
        {"batch", {{"TransType", "BATCHCLOSE"}, {"EDCType", "CREDIT"}}, "B01"},
        {"batch", {{"TransType", "FORCEBATCHCLOSE"}, {"EDCType", "CREDIT"}}, "B03"},
        {"batch", {{"TransType", "BATCHCLEAR"}, {"EDCType", "CREDIT"}}, "B05"},
        {"manage", {{"TransType", "INIT"}}, "A01"},
        {"manage",
         {{"TransType", "GETPINBLOCK"}, {"EDCType", "CREDIT"}, {"AccountNumber", "4111"}},
         "A29"},
        {"manage", {{"TransType", "INPUTACCOUNT"}, {"EDCType", "CREDIT"}}, "A31"},
        {"manage", {{"TransType", "INPUTTEXT"}, {"EDCType", "CREDIT"}}, "A37"},
        {"manage", {{"TransType", "AUTHORIZECARD"}, {"EDCType", "CREDIT"}}, "A41"},
        {"manage", {{"TransType", "GETEMVTLVDATA"}, {"EDCType", "CREDIT"}}, "A47"},
        {"manage", {{"TransType", "INPUTACCOUNTWITHEMV"}, {"EDCType", "CREDIT"}}, "A51"},
    };
    LinkFront front(LinkKind::Tcp);
    const CommSetting link = front.setting("20000");
    uint32_t seed = 20270101;
    size_t keptInAll = 0;
    for (const FailClosedCase& c : cases) {
        for (size_t frames : {1, 3}) {
            SCOPED_TRACE(c.command + (frames == 1 ? " in one frame" : " in three frames"));
            Secrets s(seed++);
            const std::string body = failClosedReply(c, s);
            std::vector<std::string> bodies;
            for (size_t i = 0; i < frames; ++i)
                bodies.push_back(
                    body.substr(body.size() * i / frames,
                                body.size() * (i + 1) / frames - body.size() * i / frames));
            front.terminal().addScript(inFrames(bodies, false));
            fs::remove(test::todaysLogFile());

            velquin_client* client = velquin_client_new();
            ASSERT_NE(client, nullptr);
            for (const auto& [key, value] :
                 {std::pair<const char*, std::string>{"CommType", link.getCommType()},
                  {"IP", link.getDestIP()},
                  {"PORT", link.getDestPort()},
                  {"TIMEOUT", link.getTimeOut()}})
                ASSERT_EQ(velquin_set_comm(client, key, value.c_str()), 0) << key;
            std::string events;
            velquin_set_event_callback(
                client,
                [](void* user, const char* json) {
                    *static_cast<std::string*>(user) += std::string(json) + "\n";
                },
                &events);
            ASSERT_EQ(velquin_begin(client, c.family), 0);
            for (const auto& [property, value] : c.request)
                ASSERT_EQ(velquin_set(client, property, value), 0) << velquin_last_error(client);
            EXPECT_EQ(velquin_process(client), VELQUIN_OK) << velquin_result_msg(client);
            const std::string allowed = allowedValues(client, c.family);
            const std::string masked = velquin_response_json(client);
            const std::string clear = velquin_response_json_clear(client);
            velquin_client_free(client);

            std::string log;
            for (const std::string& line : test::readLines(test::todaysLogFile())) {
                const size_t at = line.find("} : ");
                log += (at == std::string::npos ? line : line.substr(at)) + "\n";
            }
            size_t hidden = 0, kept = 0;
            for (const std::string& pan : s.pans()) {
                const std::string head = pan.substr(0, pan.size() - 4);
                if (allowed.find(pan) != std::string::npos) {
                    ++kept;
                    EXPECT_NE(masked.find(pan), std::string::npos) << pan << " in " << masked;
                    if (frames == 1) {
                        EXPECT_NE(log.find(pan), std::string::npos) << pan << " in " << log;
                    }
                    continue;
                }
                hidden += clear.find(pan) != std::string::npos;
                EXPECT_EQ(masked.find(head), std::string::npos) << pan << " in " << masked;
                EXPECT_EQ(events.find(head), std::string::npos) << pan << " in " << events;
                EXPECT_EQ(log.find(head), std::string::npos) << pan << " in " << log;
            }
            // The numbers reached the response, so the checks above saw something.
            EXPECT_GT(hidden, 0u) << clear;
            keptInAll += kept;
        }
    }
    EXPECT_GT(keptInAll, 0u);
}

// The journal is a file too: the free texts it keeps of a payment (the terminal's result
// text, the reason in words) hold no card number whole, nor do the texts velquin-cli and
// the C API make of its entries and of recovery results.
TEST_F(CardDataAudit, TheJournalAndItsTextsHoldNoCardNumberWhole) {
    const std::string pan = "4000056655665556", masked = std::string(12, '*') + "5556";
    LinkFront front(LinkKind::Tcp);
    const std::string body = fields({"T01", "1.40", "100001", "DECLINED " + pan,
                                     items({"DECLINE", "", ""}), "01", "0", "", "ref"});
    front.terminal().addScript(exchangeOf(body));
    CommSetting link = front.setting();
    link.setJournal("journal.jsonl");
    Velquin pos;
    pos.setCommSetting(link);
    pos.setPaymentRequest(test::creditSale());
    ASSERT_EQ(pos.ProcessTrans().Code, ProcessTransResultCode::OK);
    ASSERT_EQ(pos.getPaymentResponse()->ResultTxt.value_or(""), "DECLINED " + pan);
    std::string journal;
    for (const std::string& line : test::readLines("journal.jsonl")) journal += line + "\n";
    EXPECT_NE(journal.find("DECLINED " + masked), std::string::npos) << journal;
    EXPECT_EQ(journal.find(pan.substr(0, 6)), std::string::npos) << journal;

    RecoveryResult recovered;
    recovered.ResultTxt = "DECLINED " + pan;
    recovered.Detail = "the terminal holds the payment as declined (host response " + pan + ")";
    recovered.RefNum = pan;  // a reference stays
    const std::string text = entriesJson({entryMembers(recovered)});
    EXPECT_EQ(text.find(pan.substr(0, 6)), text.find(pan)) << text;
    EXPECT_EQ(text.find(pan), text.rfind(pan)) << text;
    EXPECT_NE(text.find("\"ResultTxt\":\"DECLINED " + masked), std::string::npos) << text;
}

// Log files hold masked card data still; they are created readable by the owner and the
// group only, whatever wider umask the process has.
TEST_F(CardDataAudit, LogFilesAreCreatedForTheOwnerAndGroupOnly) {
    struct Row {
        mode_t umask;
        mode_t mode;
    } rows[] = {{0, 0640}, {022, 0640}, {027, 0640}, {077, 0600}};
    LinkFront front(LinkKind::Tcp);
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << row.umask);
        fs::remove(test::todaysLogFile());
        const mode_t previous = ::umask(row.umask);
        Velquin pos;
        pos.setCommSetting(front.setting());
        pos.setBatchRequest(test::batchClose());
        const ProcessTransResult result = pos.ProcessTrans();
        ::umask(previous);
        EXPECT_EQ(result.Code, ProcessTransResultCode::OK) << result.Msg;
        struct stat st {};
        ASSERT_EQ(::stat(test::todaysLogFile().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, row.mode) << std::oct << (st.st_mode & 07777);
    }
}

}  // namespace
}  // namespace velquin
