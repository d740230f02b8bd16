/* A credit sale through the C API, with the transaction's steps printed as they happen.
 *
 *   cc -std=c99 sale.c $(pkg-config --cflags --libs velquin) -o sale
 *   ./sale 127.0.0.1 10009
 *
 * Installed under a prefix the loader does not search (say /tmp/velquin), point
 * PKG_CONFIG_PATH at its lib/pkgconfig and add the run path when linking:
 *   -Wl,-rpath,$(pkg-config --variable=libdir velquin)
 *
 * Exit status 0 when the terminal approved. */
#include <stdio.h>
#include <string.h>
#include <velquin/velquin_c.h>

static void on_event(void* user, const char* event_json) {
    (void)user;
    printf("event %s\n", event_json); /* a point of sale would update its display here */
}

/* Prints why a call was refused and ends the program. */
static int check(velquin_client* c, int rc, const char* what) {
    if (rc < 0) {
        fprintf(stderr, "sale: %s: %s\n", what, velquin_last_error(c));
        velquin_client_free(c);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: sale HOST PORT\n");
        return 2;
    }
    velquin_client* c = velquin_client_new();
    if (c == NULL) return 1;
    printf("velquin %s\n", velquin_version());
    if (!check(c, velquin_set_comm(c, "CommType", "TCP"), "CommType") ||
        !check(c, velquin_set_comm(c, "IP", argv[1]), "IP") ||
        !check(c, velquin_set_comm(c, "PORT", argv[2]), "PORT") ||
        !check(c, velquin_set_comm(c, "TIMEOUT", "60000"), "TIMEOUT"))
        return 1;
    velquin_set_event_callback(c, on_event, NULL);

    if (!check(c, velquin_begin(c, "payment"), "begin") ||
        !check(c, velquin_set(c, "TenderType", "CREDIT"), "TenderType") ||
        !check(c, velquin_set(c, "TransType", "SALE"), "TransType") ||
        !check(c, velquin_set(c, "Amount", "100"), "Amount") ||
        !check(c, velquin_set(c, "ECRRefNum", "C-1"), "ECRRefNum"))
        return 1;

    int code = velquin_process(c);
    /* A returned string is valid until the next call on the client: print (or copy) each
     * before asking for the next. */
    const char* result = velquin_get(c, "ResultCode");
    printf("code %d, result code %s", code, result ? result : "(none)");
    printf(", msg %s", velquin_result_msg(c));
    printf(", outcome %s\n", velquin_result_outcome(c));
    printf("%s\n", velquin_response_json(c));
    int approved = strcmp(velquin_result_outcome(c), "Accepted") == 0;
    velquin_client_free(c);
    return approved ? 0 : 1;
}
