/* A sale that tells the cashier what is going on, through the C API: events HOST PORT
 *
 *   cc -std=c99 events.c $(pkg-config --cflags --libs velquin) -o events
 *
 * Every step of a transaction reaches the event callback as one JSON object as it happens:
 * connecting, the request sent and acknowledged, the terminal's status reports while it
 * waits for the card, the reply, and always last Finished (docs/events.md). A register
 * shows them on its display. The callback runs on the thread inside velquin_process and the
 * link waits for it, so it only prints; event_json is valid during the call only.
 *
 * Exit status: 0 when the sale was approved and its events ended with one Finished; 1 when
 * the terminal refused the sale or the events did not end so; 2 when the sale was not
 * delivered (safe to try again) or on a usage error; 4 when its outcome is unknown (never
 * run it again first: recover it, see recover_lost_reply.c). */
#include <stdio.h>
#include <string.h>
#include <velquin/velquin_c.h>

/* What the register keeps of a payment. The library's strings stay valid only until the
 * next call on the client, so they are copied at once. */
struct result {
    char outcome[16], msg[128], detail[512];
    char result_code[16], result_txt[64], ref_num[64], auth_code[64], approved_amount[32];
};

static void copy(char* to, size_t size, const char* text) {
    snprintf(to, size, "%s", text != NULL ? text : "");
}

/* A setting or request property and its value. */
struct pair {
    const char* name;
    const char* value;
};

/* Gives each name of `pairs` (up to one with a NULL name) its value with `set`
 * (velquin_set_comm or velquin_set); 0 with the reason printed when one is refused. */
static int set_all(velquin_client* c, int (*set)(velquin_client*, const char*, const char*),
                   const struct pair* pairs) {
    for (; pairs->name != NULL; ++pairs) {
        if (set(c, pairs->name, pairs->value) < 0) {
            fprintf(stderr, "%s: %s\n", pairs->name, velquin_last_error(c));
            return 0;
        }
    }
    return 1;
}

/* Copies the result of the transaction that ended. */
static void keep(velquin_client* c, struct result* r) {
    copy(r->outcome, sizeof r->outcome, velquin_result_outcome(c));
    copy(r->msg, sizeof r->msg, velquin_result_msg(c));
    copy(r->detail, sizeof r->detail, velquin_result_detail(c));
    copy(r->result_code, sizeof r->result_code, velquin_get(c, "ResultCode"));
    copy(r->result_txt, sizeof r->result_txt, velquin_get(c, "ResultTxt"));
    copy(r->ref_num, sizeof r->ref_num, velquin_get(c, "RefNum"));
    copy(r->auth_code, sizeof r->auth_code, velquin_get(c, "AuthCode"));
    copy(r->approved_amount, sizeof r->approved_amount, velquin_get(c, "ApprovedAmount"));
}

/* Runs the payment `properties` and says what the register does with its outcome
 * (docs/recovery.md): the exit status. */
static int pay(velquin_client* c, const char* what, const struct pair* properties,
               struct result* r) {
    if (velquin_begin(c, "payment") < 0 || !set_all(c, velquin_set, properties) ||
        velquin_process(c) < 0) {
        fprintf(stderr, "%s: %s\n", what, velquin_last_error(c));
        return 2;
    }
    keep(c, r);
    if (strcmp(r->outcome, "Accepted") == 0) {
        printf("%s approved: RefNum %s, AuthCode %s\n", what, r->ref_num, r->auth_code);
        return 0;
    }
    if (strcmp(r->outcome, "Refused") == 0) { /* declined, aborted, format error... */
        printf("%s refused: %s %s\n", what, r->result_code, r->result_txt);
        return 1;
    }
    if (strcmp(r->outcome, "NotDelivered") == 0) { /* the terminal cannot have acted */
        fprintf(stderr, "%s not delivered: %s %s (safe to try again)\n", what, r->msg, r->detail);
        return 2;
    }
    /* Unknown: it may have reached the terminal. */
    fprintf(stderr, "%s: outcome unknown: %s %s (do not run it again: recover it first)\n", what,
            r->msg, r->detail);
    return 4;
}

/* What the callback saw, to check below that Finished came last and once. */
struct seen {
    int events, finished, last_finished;
};

static int has(const char* event_json, const char* member) {
    return strstr(event_json, member) != NULL;
}

static void on_event(void* user, const char* event_json) {
    struct seen* seen = (struct seen*)user;
    int finished = has(event_json, "{\"kind\":\"Finished\"");
    ++seen->events;
    seen->finished += finished;
    seen->last_finished = finished;
    printf("%s\n", event_json);
    /* What a value means is the terminal's: 1 is velquin-sim's "waiting for the card". */
    if (has(event_json, "{\"kind\":\"StatusReport\"") && has(event_json, "\"status\":1}"))
        printf("  display: insert, swipe or tap the card\n");
    fflush(stdout); /* the display follows the transaction, not the buffer */
}

int main(int argc, char** argv) {
    velquin_client* c;
    struct result sale;
    struct seen seen = {0, 0, 0};
    int status;
    if (argc != 3) {
        fprintf(stderr, "usage: events HOST PORT\n");
        return 2;
    }
    c = velquin_client_new();
    if (c == NULL) return 2;
    {
        /* TIMEOUT in milliseconds: long enough for the customer and the card. */
        const struct pair link[] = {
            {"CommType", "TCP"},  {"IP", argv[1]}, {"PORT", argv[2]},
            {"TIMEOUT", "60000"}, {NULL, NULL},
        };
        const struct pair sale_request[] = {
            {"TenderType", "CREDIT"},
            {"TransType", "SALE"},
            {"Amount", "1250"},        /* whole cents: 12.50 */
            {"ECRRefNum", "EVENTS-1"}, /* the register's own reference of the sale */
            {NULL, NULL},
        };
        if (!set_all(c, velquin_set_comm, link)) {
            velquin_client_free(c);
            return 2;
        }
        /* `seen` must outlive every transaction that may call back. */
        velquin_set_event_callback(c, on_event, &seen);
        status = pay(c, "sale", sale_request, &sale);
    }
    velquin_client_free(c);
    /* The callback is never called after velquin_process returned: `seen` is complete. */
    if (seen.events == 0 || seen.finished != 1 || !seen.last_finished) {
        fprintf(stderr, "the events did not end with one Finished\n");
        return status != 0 ? status : 1;
    }
    return status;
}
