/* A sale the cashier cancels while the terminal waits for the card, through the C API:
 *   cancel_sale HOST PORT
 *
 *   cc -std=c99 -pthread cancel_sale.c $(pkg-config --cflags --libs velquin) -o cancel_sale
 *
 * velquin_process blocks for the whole transaction, so a register runs it on a worker
 * thread and keeps its own thread free for the Cancel button. velquin_cancel is safe from
 * any thread: before the request went out it ends the sale at once with nothing sent; after,
 * it sends the terminal the cancel command, and the terminal's answer (usually ABORTED) is
 * the result. The terminal may have approved the sale just before the cancel arrived: the
 * outcome, not the button, says whether the customer paid.
 *
 * Here the "button" is pressed as soon as the terminal reports that it waits for the card
 * (velquin-sim --card-delay 60000 waits a minute, and answers a cancel at once).
 *
 * Exit status: 0 when the sale was cancelled; 1 when it was approved or declined all the
 * same; 2 when it was not delivered for another reason, or on a usage error; 4 when its
 * outcome is unknown (never run it again first: recover it, see recover_lost_reply.c). */
#define _POSIX_C_SOURCE 200809L /* pthreads and clock_gettime under -std=c99 */
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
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

/* What the worker thread tells the cashier's thread. */
struct till {
    velquin_client* c;
    pthread_mutex_t mutex;
    pthread_cond_t changed;
    int waiting_for_card, finished, code;
};

/* On the worker thread, inside velquin_process. */
static void on_event(void* user, const char* event_json) {
    struct till* till = (struct till*)user;
    /* What a value means is the terminal's: 1 is velquin-sim's "waiting for the card". */
    if (strstr(event_json, "{\"kind\":\"StatusReport\"") != NULL &&
        strstr(event_json, "\"status\":1}") != NULL) {
        pthread_mutex_lock(&till->mutex);
        till->waiting_for_card = 1;
        pthread_cond_broadcast(&till->changed);
        pthread_mutex_unlock(&till->mutex);
    }
}

static void* run_sale(void* user) {
    struct till* till = (struct till*)user;
    int code = velquin_process(till->c);
    pthread_mutex_lock(&till->mutex);
    till->code = code;
    till->finished = 1;
    pthread_cond_broadcast(&till->changed);
    pthread_mutex_unlock(&till->mutex);
    return NULL;
}

/* The cashier's thread: presses Cancel once the customer is asked for the card. A terminal
 * that never reports its card wait ends the sale by itself (or the time-out does); the
 * bound only keeps this example from waiting for ever. */
static void cashier(struct till* till) {
    struct timespec deadline;
    int timed_out = 0, press;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 30;
    pthread_mutex_lock(&till->mutex);
    while (!till->waiting_for_card && !till->finished && !timed_out)
        timed_out = pthread_cond_timedwait(&till->changed, &till->mutex, &deadline) != 0;
    press = !till->finished;
    pthread_mutex_unlock(&till->mutex);
    if (press) {
        printf("the terminal waits for the card; the cashier presses Cancel\n");
        velquin_cancel(till->c);
    }
}

/* What the outcome means after a cancel: the exit status. */
static int judge(const struct result* r) {
    if (strcmp(r->outcome, "Accepted") == 0) {
        /* Too late: the terminal approved before the cancel arrived. The customer paid; book
         * the sale, and void it if it is still not wanted (void_sale.c). */
        printf("approved before the cancel took effect: RefNum %s\n", r->ref_num);
        return 1;
    }
    if (strcmp(r->outcome, "Refused") == 0) {
        if (strcmp(r->result_code, "100002") == 0) { /* ABORTED: the cancel took effect */
            printf("cancelled at the terminal: %s %s\n", r->result_code, r->result_txt);
            return 0;
        }
        printf("declined: %s %s\n", r->result_code, r->result_txt);
        return 1;
    }
    if (strcmp(r->outcome, "NotDelivered") == 0) {
        if (strcmp(r->msg, "TRANSACTION CANCELLED") == 0) { /* before the request went out */
            printf("cancelled before anything was sent\n");
            return 0;
        }
        fprintf(stderr, "not delivered: %s %s (safe to try again)\n", r->msg, r->detail);
        return 2;
    }
    /* Unknown: no answer to the sale nor to the cancel; the customer may have paid. */
    fprintf(stderr, "outcome unknown: %s %s (do not run it again: recover it)\n", r->msg,
            r->detail);
    return 4;
}

int main(int argc, char** argv) {
    struct till till;
    struct result sale;
    pthread_t worker;
    if (argc != 3) {
        fprintf(stderr, "usage: cancel_sale HOST PORT\n");
        return 2;
    }
    till.c = velquin_client_new();
    if (till.c == NULL) return 2;
    till.waiting_for_card = till.finished = 0;
    till.code = VELQUIN_ERROR;
    {
        /* TIMEOUT in milliseconds: the cashier, not the time-out, ends this one. */
        const struct pair link[] = {
            {"CommType", "TCP"},   {"IP", argv[1]}, {"PORT", argv[2]},
            {"TIMEOUT", "120000"}, {NULL, NULL},
        };
        const struct pair sale_request[] = {
            {"TenderType", "CREDIT"},
            {"TransType", "SALE"},
            {"Amount", "1250"},        /* whole cents: 12.50 */
            {"ECRRefNum", "CANCEL-1"}, /* the register's own reference of the sale */
            {NULL, NULL},
        };
        if (!set_all(till.c, velquin_set_comm, link) || velquin_begin(till.c, "payment") < 0 ||
            !set_all(till.c, velquin_set, sale_request)) {
            velquin_client_free(till.c);
            return 2;
        }
    }
    pthread_mutex_init(&till.mutex, NULL);
    pthread_cond_init(&till.changed, NULL);
    velquin_set_event_callback(till.c, on_event, &till);
    if (pthread_create(&worker, NULL, run_sale, &till) != 0) {
        fprintf(stderr, "cannot start the worker thread\n");
        velquin_client_free(till.c);
        return 2;
    }
    cashier(&till);
    pthread_join(worker, NULL); /* never free the client while velquin_process runs */
    if (till.code < 0) {
        fprintf(stderr, "sale: %s\n", velquin_last_error(till.c));
        velquin_client_free(till.c);
        return 2;
    }
    keep(till.c, &sale);
    velquin_client_free(till.c);
    pthread_cond_destroy(&till.changed);
    pthread_mutex_destroy(&till.mutex);
    return judge(&sale);
}
