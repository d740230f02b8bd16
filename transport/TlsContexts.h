#pragma once

#include <openssl/ssl.h>

#include <cstdint>
#include <memory>
#include <string>

namespace velquin {

struct SslCtxFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;

// A client context as the TLS links use it: TLS 1.2 at least, the peer's certificate
// required and verified against the system store and the CA file, client sessions handed
// to the process's session cache (transport/TlsSessions.h).
struct TlsContext {
    CtxPtr ctx;  // a reference of its own; null when the context cannot be made
    // Counts the contexts the process made: sessions are resumed only under the context
    // (and so the trust) they were made with.
    uint64_t generation = 0;
};

// The context for caFile ("" for the system store alone), made once and shared by the
// connections of every thread. Made again when the file changes (another inode, size,
// modification or change time) and at the latest after ten minutes, so that a changed
// system store is seen too.
//
// The CA file is opened with O_NONBLOCK and must be a regular file: a FIFO or a device
// named there is refused at once instead of blocking the open. No file is read while the
// cache's lock is held, so one object's slow or broken file never stalls the TLS
// connections of the others. Null ctx with the reason in error when the context cannot be
// made (the file is missing, not a regular file, unreadable, or holds no certificate).
TlsContext clientContext(const std::string& caFile, std::string& error);

// OpenSSL's error queue of this thread as one text, oldest first; emptied.
std::string queuedTlsErrors();

}  // namespace velquin
