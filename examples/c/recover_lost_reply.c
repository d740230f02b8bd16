/* A sale that is neither lost nor doubled when its reply goes astray, through the C API:
 *   recover_lost_reply HOST PORT
 *
 *   cc -std=c99 recover_lost_reply.c $(pkg-config --cflags --libs velquin) -o recover_lost_reply
 *
 * The link can drop after the terminal took the sale and before its reply arrived: the
 * outcome is Unknown, and the customer may have paid. Running the sale again could charge
 * twice; forgetting it would lose the money from the books. So the register keeps a journal
 * (JOURNAL), and:
 *   - never runs a sale again after Unknown: it asks the terminal what became of it
 *     (velquin_recover_json), then books what the terminal says;
 *   - books every result, then acknowledges it (velquin_acknowledge);
 *   - at start-up recovers what a previous run left pending and books every result nobody
 *     acknowledged: a register that died left them.
 * This is the start-up and the sale of docs/recovery.md (steps 1 to 3 of its procedure).
 * Against velquin-sim --lose-reply-rate 1 every sale's reply is lost and the recovery finds
 * it.
 *
 * The "books" are a file of the working folder, books.txt, one line per booked payment;
 * booking is idempotent by ECRRefNum, as a register can die between booking and
 * acknowledging, and the start-up then lists the entry again.
 *
 * Exit status: 0 when the sale was booked as approved (at once or after a recovery); 1 when
 * nothing was charged; 2 on a failure (the journal, the books, usage); 4 when the terminal
 * could not say what became of it: it stays pending, for the cashier to check and a later
 * recovery. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <velquin/velquin_c.h>

static const char* const books_file = "books.txt";

static void copy(char* to, size_t size, const char* text) {
    snprintf(to, size, "%s", text != NULL ? text : "");
}

/* -- The journal's lists -------------------------------------------------------------------
 * The journal calls give a JSON array of objects whose members are all strings
 * ([{"JournalId":"...","Outcome":"Accepted",...}]). A register with a JSON library reads
 * them with it; this reader takes exactly that shape, and keeps the members used here. */

struct entry {
    char JournalId[32], ECRRefNum[80], Outcome[16], Resolution[16];
    char RefNum[64], AuthCode[64], ApprovedAmount[32], Detail[512];
};

static const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    return p;
}

/* Writes code point u (below 0x10000) as UTF-8 into out; the number of bytes. */
static size_t utf8(unsigned long u, char* out) {
    if (u < 0x80) {
        out[0] = (char)u;
        return 1;
    }
    if (u < 0x800) {
        out[0] = (char)(0xC0 | u >> 6);
        out[1] = (char)(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = (char)(0xE0 | u >> 12);
    out[1] = (char)(0x80 | ((u >> 6) & 0x3F));
    out[2] = (char)(0x80 | (u & 0x3F));
    return 3;
}

/* Reads the JSON string starting at p (its opening quote) into out, cut to fit; gives the
 * place after its closing quote, NULL when it is no string. */
static const char* read_string(const char* p, char* out, size_t size) {
    size_t n = 0;
    if (*p++ != '"') return NULL;
    while (*p != '"') {
        char bytes[3];
        size_t count = 1, i;
        if (*p == '\0') return NULL;
        bytes[0] = *p++;
        if (bytes[0] == '\\') {
            switch (*p++) {
                case '"':
                    bytes[0] = '"';
                    break;
                case '\\':
                    bytes[0] = '\\';
                    break;
                case '/':
                    bytes[0] = '/';
                    break;
                case 'b':
                    bytes[0] = '\b';
                    break;
                case 'f':
                    bytes[0] = '\f';
                    break;
                case 'n':
                    bytes[0] = '\n';
                    break;
                case 'r':
                    bytes[0] = '\r';
                    break;
                case 't':
                    bytes[0] = '\t';
                    break;
                case 'u': { /* \uXXXX: the library escapes control characters so */
                    char hex[5] = {0}, *end;
                    strncpy(hex, p, 4);
                    count = utf8(strtoul(hex, &end, 16), bytes);
                    if (strlen(hex) != 4 || *end != '\0') return NULL;
                    p += 4;
                    break;
                }
                default:
                    return NULL;
            }
        }
        for (i = 0; i < count; ++i)
            if (n + 1 < size) out[n++] = bytes[i];
    }
    out[n] = '\0';
    return p + 1;
}

static void put(struct entry* e, const char* name, const char* value) {
    const struct {
        const char* name;
        char* field;
        size_t size;
    } members[] = {
        {"JournalId", e->JournalId, sizeof e->JournalId},
        {"ECRRefNum", e->ECRRefNum, sizeof e->ECRRefNum},
        {"Outcome", e->Outcome, sizeof e->Outcome},
        {"Resolution", e->Resolution, sizeof e->Resolution},
        {"RefNum", e->RefNum, sizeof e->RefNum},
        {"AuthCode", e->AuthCode, sizeof e->AuthCode},
        {"ApprovedAmount", e->ApprovedAmount, sizeof e->ApprovedAmount},
        {"Detail", e->Detail, sizeof e->Detail},
    };
    size_t i;
    for (i = 0; i < sizeof members / sizeof members[0]; ++i)
        if (strcmp(name, members[i].name) == 0) copy(members[i].field, members[i].size, value);
}

/* Reads the object starting at p into e; gives the place after it, NULL when it is none. */
static const char* read_object(const char* p, struct entry* e) {
    memset(e, 0, sizeof *e);
    if (*p != '{') return NULL;
    p = skip_blanks(p + 1);
    if (*p == '}') return p + 1;
    for (;;) {
        char name[32], value[512];
        p = read_string(p, name, sizeof name);
        if (p == NULL || *(p = skip_blanks(p)) != ':') return NULL;
        p = read_string(skip_blanks(p + 1), value, sizeof value);
        if (p == NULL) return NULL;
        put(e, name, value);
        p = skip_blanks(p);
        if (*p == '}') return p + 1;
        if (*p != ',') return NULL;
        p = skip_blanks(p + 1);
    }
}

/* Reads the array `json` into *list (to be freed); the number of entries, -1 when it is not
 * such an array or memory ran out. Copies everything: the library's text is valid only
 * until the next call on the client. */
static int read_entries(const char* json, struct entry** list) {
    int n = 0;
    const char* p = skip_blanks(json);
    *list = NULL;
    if (*p != '[') return -1;
    p = skip_blanks(p + 1);
    while (p != NULL && *p != ']') {
        struct entry e, *grown = NULL;
        if (n > 0) p = *p == ',' ? skip_blanks(p + 1) : NULL;
        if (p != NULL) p = read_object(p, &e);
        if (p != NULL) grown = (struct entry*)realloc(*list, (size_t)(n + 1) * sizeof e);
        if (grown == NULL) {
            p = NULL;
        } else {
            *list = grown;
            (*list)[n++] = e;
            p = skip_blanks(p);
        }
    }
    if (p != NULL) return n;
    free(*list);
    *list = NULL;
    return -1;
}

/* Runs one of the journal calls and reads its list; -1 with the reason printed on failure. */
static int journal_list(velquin_client* c, const char* json, const char* what,
                        struct entry** list) {
    int n;
    *list = NULL;
    if (json == NULL) {
        fprintf(stderr, "%s: %s\n", what, velquin_last_error(c));
        return -1;
    }
    n = read_entries(json, list);
    if (n < 0) fprintf(stderr, "%s: cannot read the list\n", what);
    return n;
}

/* -- The register's books ---------------------------------------------------------------- */

static int booked(const char* ecr_ref_num) {
    char line[512];
    size_t n = strlen(ecr_ref_num);
    int found = 0;
    FILE* books = fopen(books_file, "r");
    if (books == NULL) return 0;
    while (!found && fgets(line, sizeof line, books) != NULL)
        found = strncmp(line, ecr_ref_num, n) == 0 && line[n] == ' ';
    fclose(books);
    return found;
}

/* Books an approved payment once; 0 when the books cannot be written (then it must not be
 * acknowledged: the next start-up hands it over again). */
static int book_unless_booked(const char* ecr_ref_num, const char* ref_num, const char* auth_code,
                              const char* approved_amount) {
    FILE* books;
    int written;
    if (booked(ecr_ref_num)) return 1;
    books = fopen(books_file, "a");
    written = books != NULL &&
              fprintf(books, "%s %s %s %s\n", ecr_ref_num, ref_num, auth_code, approved_amount) > 0;
    if (books != NULL && fclose(books) != 0) written = 0;
    if (!written) {
        fprintf(stderr, "cannot write %s: %s stays unacknowledged\n", books_file, ecr_ref_num);
        return 0;
    }
    printf("booked %s: RefNum %s, AuthCode %s, amount %s\n", ecr_ref_num, ref_num, auth_code,
           approved_amount);
    return 1;
}

static void ask_the_cashier(const char* ecr_ref_num, const char* detail) {
    fprintf(stderr,
            "%s: nobody knows yet whether the customer paid (%s); check the terminal's batch, "
            "and recover again later\n",
            ecr_ref_num, detail);
}

static int acknowledge(velquin_client* c, const char* which) {
    if (velquin_acknowledge(c, which) == 0) return 1;
    fprintf(stderr, "acknowledge %s: %s\n", which, velquin_last_error(c));
    return 0;
}

/* Asks the terminal what became of `which` (a journal id or an ECRRefNum, "" for every
 * pending entry) and records its answers. 0 when the journal cannot be read. */
static int recover(velquin_client* c, const char* which) {
    struct entry* list;
    int n = journal_list(c, velquin_recover_json(c, which), "recover", &list), i;
    for (i = 0; i < n; ++i)
        printf("recovered %s: %s (%s)\n", list[i].ECRRefNum, list[i].Resolution, list[i].Detail);
    free(list);
    return n >= 0;
}

/* Hands every result that was never booked to the books: at start-up, and after every
 * recovery. 0 when the journal or the books cannot be read or written. */
static int book_what_is_settled(velquin_client* c) {
    struct entry* list;
    int n = journal_list(c, velquin_unacknowledged_json(c), "journal", &list), i, ok = n >= 0;
    for (i = 0; i < n; ++i) {
        const struct entry* t = &list[i];
        if (strcmp(t->Outcome, "Unknown") == 0) {
            ask_the_cashier(t->ECRRefNum, t->Detail); /* still pending: recover again later */
            continue;
        }
        if (strcmp(t->Outcome, "Accepted") == 0) {
            if (!book_unless_booked(t->ECRRefNum, t->RefNum, t->AuthCode, t->ApprovedAmount)) {
                ok = 0; /* not booked: not acknowledged, so the next start-up books it */
                continue;
            }
        } /* Refused, NotDelivered: nothing was charged. NotProcessed: the terminal had not
           * taken it when asked; run it again only once the terminal shows no card prompt. */
        ok = acknowledge(c, t->JournalId) && ok;
    }
    free(list);
    return ok;
}

/* 1 when the journal still holds the payment with this ECRRefNum as pending. */
static int pending(velquin_client* c, const char* ecr_ref_num) {
    struct entry* list;
    int n = journal_list(c, velquin_pending_json(c), "pending", &list), i, found = 0;
    for (i = 0; i < n; ++i) found = found || strcmp(list[i].ECRRefNum, ecr_ref_num) == 0;
    free(list);
    return found;
}

/* -- The sale ---------------------------------------------------------------------------- */

/* Runs a sale and settles it as docs/recovery.md says: the exit status. */
static int sell(velquin_client* c) {
    char outcome[16], msg[128], detail[512], ecr_ref_num[80];
    char ref_num[64], auth_code[64], approved_amount[32];
    /* No ECRRefNum of its own: the library gives it a unique one ("VQ", the journal's tag
     * and its journal id), the key the terminal is asked by. Amount in whole cents: 12.50. */
    if (velquin_begin(c, "payment") < 0 || velquin_set(c, "TenderType", "CREDIT") < 0 ||
        velquin_set(c, "TransType", "SALE") < 0 || velquin_set(c, "Amount", "1250") < 0 ||
        velquin_process(c) < 0) {
        fprintf(stderr, "sale: %s\n", velquin_last_error(c));
        return 2;
    }
    copy(outcome, sizeof outcome, velquin_result_outcome(c));
    copy(msg, sizeof msg, velquin_result_msg(c));
    copy(detail, sizeof detail, velquin_result_detail(c));
    copy(ecr_ref_num, sizeof ecr_ref_num, velquin_result_ecr_refnum(c));
    copy(ref_num, sizeof ref_num, velquin_get(c, "RefNum"));
    copy(auth_code, sizeof auth_code, velquin_get(c, "AuthCode"));
    copy(approved_amount, sizeof approved_amount, velquin_get(c, "ApprovedAmount"));

    if (strcmp(outcome, "Accepted") == 0) {
        return book_unless_booked(ecr_ref_num, ref_num, auth_code, approved_amount) &&
                       acknowledge(c, ecr_ref_num)
                   ? 0
                   : 2;
    }
    if (strcmp(outcome, "Refused") == 0 || strcmp(outcome, "NotDelivered") == 0) {
        printf("not charged: %s %s\n", msg, detail);
        /* Nothing was charged. A payment with a journal entry (also one that never
         * connected) reports its ECRRefNum; one refused before its entry (a bad setting)
         * reports none and leaves nothing to acknowledge. */
        if (ecr_ref_num[0] != '\0' && !acknowledge(c, ecr_ref_num)) return 2;
        return strcmp(outcome, "Refused") == 0 ? 1 : 2;
    }
    printf("sale %s: outcome unknown (%s); asking the terminal\n", ecr_ref_num, detail);
    /* Do not run it again: ask the terminal first, then book as at start-up. */
    if (!recover(c, ecr_ref_num) || !book_what_is_settled(c)) return 2;
    if (booked(ecr_ref_num)) return 0;
    return pending(c, ecr_ref_num) ? 4 /* the terminal could not tell */
                                   : 1 /* it never took the sale, or declined it */;
}

int main(int argc, char** argv) {
    velquin_client* c;
    int status;
    if (argc != 3) {
        fprintf(stderr, "usage: recover_lost_reply HOST PORT\n");
        return 2;
    }
    c = velquin_client_new();
    if (c == NULL) return 2;
    /* TIMEOUT in milliseconds: long enough for the customer and the card. The journal: a
     * register keeps it for good (/var/lib/pos/journal.jsonl). */
    if (velquin_set_comm(c, "CommType", "TCP") < 0 || velquin_set_comm(c, "IP", argv[1]) < 0 ||
        velquin_set_comm(c, "PORT", argv[2]) < 0 || velquin_set_comm(c, "TIMEOUT", "60000") < 0 ||
        velquin_set_comm(c, "JOURNAL", "journal.jsonl") < 0) {
        fprintf(stderr, "link: %s\n", velquin_last_error(c));
        velquin_client_free(c);
        return 2;
    }
    /* At start-up, before the first sale: ask the terminal about what a previous run left
     * open, then book what was never booked. */
    status = recover(c, "") && book_what_is_settled(c) ? sell(c) : 2;
    velquin_client_free(c);
    return status;
}
