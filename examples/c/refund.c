/* A sale, then a refund of part of it, through the C API: refund HOST PORT
 *
 *   cc -std=c99 refund.c $(pkg-config --cflags --libs velquin) -o refund
 *
 * The customer brings back one item. A refund is a return: money goes back to the card, so
 * the customer presents the card again and the return carries the amount. Naming the sale
 * (OrigRefNum: the sale reply's RefNum) lets the terminal and the host match the refund to
 * it. Unlike a void, a return also works after the batch was closed.
 *
 * Exit status: 0 when the sale was approved and then the refund; 1 when the terminal
 * refused one of them; 2 when one was not delivered (nothing happened at the terminal: safe
 * to try again) or on a usage error; 4 when the outcome of one is unknown (never run it
 * again first: recover it, see recover_lost_reply.c). */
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

int main(int argc, char** argv) {
    velquin_client* c;
    struct result sale, second;
    int status;
    if (argc != 3) {
        fprintf(stderr, "usage: refund HOST PORT\n");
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
            {"Amount", "2500"},        /* whole cents: 25.00 */
            {"ECRRefNum", "REFUND-1"}, /* the register's own reference of the sale */
            {NULL, NULL},
        };
        if (!set_all(c, velquin_set_comm, link)) {
            velquin_client_free(c);
            return 2;
        }
        status = pay(c, "sale", sale_request, &sale);
    }
    if (status == 0) {
        const struct pair refund_request[] = {
            {"TenderType", "CREDIT"},                         /* back to the same kind of card */
            {"TransType", "RETURN"},      {"Amount", "1000"}, /* what goes back to the card: one
                                                                 item of 10.00 */
            {"OrigRefNum", sale.ref_num}, {"ECRRefNum", "REFUND-2"}, {NULL, NULL},
        };
        status = pay(c, "refund", refund_request, &second);
    }
    if (status == 0) printf("refunded %s\n", second.approved_amount);
    velquin_client_free(c);
    return status;
}
