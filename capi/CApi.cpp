// The C interface: each function turns its C arguments into calls of the public C++ API on
// the client's Velquin object and never lets an exception out.
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "capi/Client.h"
#include "capi/EventJson.h"
#include "capi/Settings.h"
#include "core/Messages.h"
#include "core/RunningCall.h"
#include "core/VelquinImpl.h"
#include "velquin/CardMask.h"
#include "velquin/Properties.h"
#include "velquin/ResultText.h"
#include "velquin/velquin_c.h"
#include "velquin/version.h"

using namespace velquin;

namespace {

// Stores the reason for velquin_last_error and hands the code back, so a caller can refuse in one
// return statement. The client may be const because error is mutable.
int refuse(const velquin_client* c, int code, std::string why) {
    c->error = std::move(why);
    return code;
}

// Clears the error, so a text left by an earlier refused call is not taken for the result of this
// one.
int succeed(const velquin_client* c) {
    c->error.clear();
    return 0;
}

// Runs `body` (which returns the call's result), turning an exception into VELQUIN_E_FAILED.
template <class Body>
int guarded(const velquin_client* c, Body body) {
    // An exception must not cross into C callers, so both handlers turn it into a code and a text.
    try {
        return body();
    } catch (const std::exception& e) {
        return refuse(c, VELQUIN_E_FAILED, e.what());
    } catch (...) {
        return refuse(c, VELQUIN_E_FAILED, "unexpected failure");
    }
}

// `body` under the client's lock, guarded, unless a call holds the client (velquin_process or
// a journal call): then VELQUIN_E_BUSY at once, and nothing of the client changes.
template <class Body>
int whenIdle(const velquin_client* c, Body body) {
    std::lock_guard lock(c->lock);
    if (c->processing) return VELQUIN_E_BUSY;
    return guarded(c, body);
}

// What the result accessors show: the last transaction's result, or while one runs the
// refusal a second velquin_process got; nullptr before the first.
const ProcessTransResult* shownResult(const velquin_client* c) {
    std::lock_guard lock(c->lock);
    return c->processing ? &c->busy.result : c->result;
}

// The name of the request begun, as the refusal of a second call names it ("payment SALE").
std::string requestName(const velquin_client* c) {
    return std::visit(
        [](const auto& request) -> std::string {
            using Request = std::decay_t<decltype(request)>;
            if constexpr (std::is_same_v<Request, std::monostate>) {
                return "velquin_process";
            } else {
                return callName(request);
            }
        },
        c->request);
}

// Marks the client held by the call `running` (under the lock): until it is freed, the
// other calls are refused and the result calls show the refusal, written here.
void hold(velquin_client* c, const std::string& running) {
    c->busy.result = ProcessTransResult{};
    c->busy.result.Msg = msg::kTransactionInProgress;
    c->busy.result.Detail = inProgressDetail(running);
    c->busy.error = inProgressError(running);
    c->busy.json = jsonText(c->busy.result, static_cast<const PaymentResponse*>(nullptr));
    if (!c->busy.json.empty() && c->busy.json.back() == '\n') c->busy.json.pop_back();
    c->processing = true;
}

// Runs `body(error, text)` holding the client as velquin_process holds it for a transaction
// (the journal calls hold the Velquin object as a transaction does, so whichever comes
// second is refused with VELQUIN_E_BUSY, in both directions): VELQUIN_E_BUSY at once, nothing
// changed, when a call holds the client. Otherwise body runs outside the lock (a recovery
// asks the terminal; the event callback may call in) and returns 0, with `text` becoming the
// client's text, or a negative code with `error` saying why; an exception is
// VELQUIN_E_FAILED.
template <class Body>
int holding(velquin_client* c, const std::string& name, Body body) {
    {
        std::lock_guard lock(c->lock);
        if (c->processing) return VELQUIN_E_BUSY;
        hold(c, name);
    }
    std::string error;
    std::string text;
    int code = VELQUIN_E_FAILED;
    try {
        code = body(error, text);
    } catch (const std::exception& e) {
        code = VELQUIN_E_FAILED;
        error = e.what();
    } catch (...) {
        code = VELQUIN_E_FAILED;
        error = "unexpected failure";
    }
    std::lock_guard lock(c->lock);
    c->processing = false;
    if (code < 0) return refuse(c, code, std::move(error));
    c->text = std::move(text);
    return succeed(c);
}

// The names of velquin_begin, in the order of the client's request variant (from 1).
constexpr std::string_view kFamilies[] = {"payment", "manage", "batch", "report"};

// Lets velquin_set tell an unknown name (VELQUIN_E_NAME) from a value the property refuses
// (VELQUIN_E_VALUE), since setProperty reports a problem only as text.
template <class Request>
bool hasProperty(std::string_view name) {
    for (const RequestProperty<Request>& property : requestProperties<Request>()) {
        if (property.name == name) return true;
    }
    return false;
}

// The response of the last transaction as its family's type; nullptr for none. Visits
// `use(response)` with a typed pointer.
template <class Use>
auto withResponse(const velquin_client* c, Use use) {
    // The numbers are the variant indexes of velquin_client::Request, so a new or moved
    // alternative there must be matched here and in kFamilies. The switch goes by the family last
    // processed, not by the request being built, which velquin_begin may since have replaced.
    switch (c->processed) {
        case 1:
            return use(c->pos.getPaymentResponse());
        case 2:
            return use(c->pos.getManageResponse());
        case 3:
            return use(c->pos.getBatchResponse());
        case 4:
            return use(c->pos.getReportResponse());
        default:
            // The null still needs a type, because `use` is a generic lambda; each branch must
            // give the same return type.
            return use(static_cast<const PaymentResponse*>(nullptr));
    }
}

// The response's JSON, card data masked (velquin/CardMask.h) or as received.
const char* responseJson(const velquin_client* c, bool masked) {
    if (c == nullptr) return "{}";
    try {
        std::lock_guard lock(c->lock);
        if (c->processing) {
            return c->busy.json.c_str();
        } else if (c->result == nullptr) {
            c->text = "{}";
        } else {
            c->text = withResponse(c, [&](const auto* response) {
                if (!masked) return jsonText(*c->result, response);
                ProcessTransResult result = *c->result;
                maskCardData(result);
                if (response == nullptr) return jsonText(result, response);
                auto shown = *response;
                maskCardData(shown);
                return jsonText(result, &shown);
            });
            if (!c->text.empty() && c->text.back() == '\n') c->text.pop_back();
        }
        return c->text.c_str();
    } catch (...) {
        return "{}";
    }
}

// The JSON of what `list(error)` gives (a vector of journal entries or recovery results),
// run holding the client (`name` is the call's): the client's text, or nullptr with the
// error when `error` was set, or at once while another call holds the client.
template <class List>
const char* journalJson(velquin_client* c, const std::string& name, List list) {
    if (c == nullptr) return nullptr;
    const int code = holding(c, name, [&](std::string& error, std::string& text) {
        auto entries = list(error);
        if (!error.empty()) return VELQUIN_E_FAILED;
        std::vector<EntryMembers> objects;
        for (const auto& e : entries) objects.push_back(entryMembers(e));
        text = entriesJson(objects);
        text.pop_back();  // the line end
        return 0;
    });
    return code == 0 ? c->text.c_str() : nullptr;
}

}  // namespace

extern "C" {

velquin_client* velquin_client_new(void) {
    // With no client there is nowhere to keep an error text, so a failure shows only as NULL.
    try {
        auto* c = new velquin_client;
        // Starting from the settings the Velquin object already holds means that setting one key
        // later leaves the others as they were.
        c->comm = c->pos.getCommSetting();
        c->log = capi::readLogSettings();
        return c;
    } catch (...) {
        return nullptr;
    }
}

void velquin_client_free(velquin_client* c) {
    delete c;
}

int velquin_set_comm(velquin_client* c, const char* key, const char* value) {
    if (c == nullptr) return VELQUIN_E_ARGUMENT;
    return whenIdle(c, [&] {
        if (key == nullptr || value == nullptr) {
            return refuse(c, VELQUIN_E_ARGUMENT, "NULL key or value");
        }
        CommSetting changed = c->comm;
        bool unknownKey = false;
        std::string why = capi::setCommKey(changed, key, value, &unknownKey);
        if (!why.empty()) return refuse(c, unknownKey ? VELQUIN_E_NAME : VELQUIN_E_VALUE, why);
        c->comm = changed;
        c->pos.setCommSetting(c->comm);
        return succeed(c);
    });
}

int velquin_set_log(velquin_client* c, const char* key, const char* value) {
    if (c == nullptr) return VELQUIN_E_ARGUMENT;
    return whenIdle(c, [&] {
        if (key == nullptr || value == nullptr) {
            return refuse(c, VELQUIN_E_ARGUMENT, "NULL key or value");
        }
        LogManagement changed = c->log;
        LogManagement::Key which{};
        bool unknownKey = false;
        std::string why = capi::setLogKey(changed, key, value, &which, &unknownKey);
        if (!why.empty()) return refuse(c, unknownKey ? VELQUIN_E_NAME : VELQUIN_E_VALUE, why);
        c->log = changed;
        c->logKeys.push_back(which);
        c->pos.setLogManageMent(c->log);
        // The C++ object takes the switch, level and days from LogSetting.ini only; a C
        // caller who set them expects them from the next transaction on, saved or not.
        using Key = LogManagement::Key;
        if (which == Key::LogSwitchMode) c->logSwitches.mode = changed.LogSwitchMode;
        if (which == Key::LogLevel) c->logSwitches.level = changed.LogLevel;
        if (which == Key::LogDays) c->logSwitches.days = changed.LogDays;
        setLogSwitches(c->pos, c->logSwitches);
        return succeed(c);
    });
}

int velquin_save_log(velquin_client* c) {
    if (c == nullptr) return VELQUIN_E_ARGUMENT;
    return whenIdle(c, [&] {
        // Only the keys given are written: the others keep what the file says.
        c->log.saveFile(c->logKeys);
        c->logKeys.clear();
        return succeed(c);
    });
}

int velquin_begin(velquin_client* c, const char* family) {
    if (c == nullptr) return VELQUIN_E_ARGUMENT;
    return whenIdle(c, [&] {
        if (family == nullptr) return refuse(c, VELQUIN_E_ARGUMENT, "NULL family");
        const std::string_view name = family;
        if (name == kFamilies[0]) {
            c->request.emplace<PaymentRequest>();
        } else if (name == kFamilies[1]) {
            c->request.emplace<ManageRequest>();
        } else if (name == kFamilies[2]) {
            c->request.emplace<BatchRequest>();
        } else if (name == kFamilies[3]) {
            c->request.emplace<ReportRequest>();
        } else {
            return refuse(
                c, VELQUIN_E_NAME,
                "no family \"" + std::string(name) + "\" (payment, manage, batch, report)");
        }
        return succeed(c);
    });
}

int velquin_set(velquin_client* c, const char* property, const char* value) {
    if (c == nullptr) return VELQUIN_E_ARGUMENT;
    return whenIdle(c, [&] {
        if (property == nullptr || value == nullptr) {
            return refuse(c, VELQUIN_E_ARGUMENT, "NULL property or value");
        }
        return std::visit(
            [&](auto& request) {
                using Request = std::decay_t<decltype(request)>;
                if constexpr (std::is_same_v<Request, std::monostate>) {
                    return refuse(c, VELQUIN_E_STATE, "no request: call velquin_begin first");
                } else {
                    if (!hasProperty<Request>(property)) {
                        return refuse(c, VELQUIN_E_NAME,
                                      "no property \"" + std::string(property) + "\"");
                    }
                    // Amounts are whole cents in digits: "12.50" would reach the terminal
                    // and be refused only after the card wait.
                    std::string why =
                        isAmountProperty(property) ? amountProblem(property, value) : std::string();
                    if (why.empty()) why = setProperty(request, property, value);
                    if (!why.empty()) return refuse(c, VELQUIN_E_VALUE, why);
                    return succeed(c);
                }
            },
            c->request);
    });
}

int velquin_process(velquin_client* c) {
    if (c == nullptr) return VELQUIN_E_ARGUMENT;
    size_t family = 0;
    const int started = whenIdle(c, [&] {
        if (c->request.index() == 0) {
            return refuse(c, VELQUIN_E_STATE, "no request: call velquin_begin first");
        }
        std::visit(
            [&](const auto& request) {
                using Request = std::decay_t<decltype(request)>;
                if constexpr (std::is_same_v<Request, PaymentRequest>) {
                    c->pos.setPaymentRequest(request);
                } else if constexpr (std::is_same_v<Request, ManageRequest>) {
                    c->pos.setManageRequest(request);
                } else if constexpr (std::is_same_v<Request, BatchRequest>) {
                    c->pos.setBatchRequest(request);
                } else if constexpr (std::is_same_v<Request, ReportRequest>) {
                    c->pos.setReportRequest(request);
                }
            },
            c->request);
        hold(c, requestName(c));
        family = c->request.index();
        c->processed = 0;
        c->result = nullptr;
        return 0;
    });
    if (started < 0) return started;

    // Outside the lock: the other calls see `processing` and leave the client alone.
    const ProcessTransResult* result = nullptr;
    std::string failure;
    try {
        result = &c->pos.ProcessTrans();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unexpected failure";
    }

    std::lock_guard lock(c->lock);
    c->processing = false;
    if (result == nullptr) return refuse(c, VELQUIN_E_FAILED, failure);
    c->processed = family;
    c->result = result;
    c->error.clear();
    return static_cast<int>(result->Code);
}

const char* velquin_result_msg(const velquin_client* c) {
    const ProcessTransResult* result = c == nullptr ? nullptr : shownResult(c);
    return result == nullptr ? "" : result->Msg.c_str();
}

const char* velquin_result_outcome(const velquin_client* c) {
    const ProcessTransResult* result = c == nullptr ? nullptr : shownResult(c);
    // outcomeName gives views of string literals, so the text is NUL-terminated and static.
    return result == nullptr ? "" : outcomeName(result->Outcome).data();
}

const char* velquin_result_detail(const velquin_client* c) {
    const ProcessTransResult* result = c == nullptr ? nullptr : shownResult(c);
    return result == nullptr ? "" : result->Detail.c_str();
}

const char* velquin_result_ecr_refnum(const velquin_client* c) {
    const ProcessTransResult* result = c == nullptr ? nullptr : shownResult(c);
    return result == nullptr ? "" : result->ECRRefNum.c_str();
}

const char* velquin_get(const velquin_client* c, const char* property) {
    if (c == nullptr) return nullptr;
    std::lock_guard lock(c->lock);
    if (c->processing) return nullptr;  // the refusal has no response
    if (property == nullptr) {
        refuse(c, VELQUIN_E_ARGUMENT, "NULL property");
        return nullptr;
    }
    c->error.clear();
    return withResponse(c, [&](const auto* response) -> const char* {
        if (response == nullptr) return nullptr;
        using Response = std::decay_t<decltype(*response)>;
        for (const ResponseProperty<Response>& entry : responseProperties<Response>()) {
            if (entry.name != property) continue;
            const std::optional<std::string>& value = response->*entry.member;
            return value ? value->c_str() : nullptr;
        }
        refuse(c, VELQUIN_E_NAME, "no property \"" + std::string(property) + "\"");
        return nullptr;
    });
}

const char* velquin_response_json(const velquin_client* c) {
    return responseJson(c, true);
}

const char* velquin_response_json_clear(const velquin_client* c) {
    return responseJson(c, false);
}

void velquin_cancel(velquin_client* c) {
    // Touches neither the stored error nor the result.
    if (c != nullptr) c->pos.CancelTrans();
}

int velquin_reported_status(velquin_client* c) {
    if (c == nullptr) return -1;
    return c->pos.GetReportedStatus();
}

void velquin_set_event_callback(velquin_client* c, void (*cb)(void* user, const char* event_json),
                                void* user) {
    if (c == nullptr) return;
    // Velquin::setEventHandler waits for a running transaction to end before it changes
    // the handler, so the callback and its user pointer live in the handler itself.
    if (cb == nullptr) {
        c->pos.setEventHandler({});
        return;
    }
    c->pos.setEventHandler([cb, user](const Event& event) {
        const std::string json = capi::eventJson(event);
        cb(user, json.c_str());
    });
}

const char* velquin_pending_json(velquin_client* c) {
    return journalJson(c, "velquin_pending_json",
                       [&](std::string& error) { return c->pos.PendingTransactions(&error); });
}

const char* velquin_unacknowledged_json(velquin_client* c) {
    return journalJson(c, "velquin_unacknowledged_json", [&](std::string& error) {
        return c->pos.UnacknowledgedTransactions(&error);
    });
}

const char* velquin_recover_json(velquin_client* c, const char* which) {
    return journalJson(c, "velquin_recover_json", [&](std::string& error) {
        if (which == nullptr) {
            error = "NULL entry";
            return std::vector<RecoveryResult>{};
        }
        return c->pos.RecoverTransactions(which, &error);
    });
}

int velquin_acknowledge(velquin_client* c, const char* which) {
    if (c == nullptr) return VELQUIN_E_ARGUMENT;
    return holding(c, "velquin_acknowledge", [&](std::string& error, std::string&) {
        if (which == nullptr) {
            error = "NULL entry";
            return VELQUIN_E_ARGUMENT;
        }
        if (c->pos.AcknowledgeTransaction(which, &error)) return 0;
        return error.starts_with("no journal entry") ? VELQUIN_E_NAME : VELQUIN_E_FAILED;
    });
}

int velquin_is_amount(const char* property) {
    return property != nullptr && isAmountProperty(property) ? 1 : 0;
}

const char* velquin_last_error(const velquin_client* c) {
    if (c == nullptr) return "NULL client";
    std::lock_guard lock(c->lock);
    return c->processing ? c->busy.error.c_str() : c->error.c_str();
}

const char* velquin_version(void) {
    return VELQUIN_VERSION_STRING;
}

}  // extern "C"
