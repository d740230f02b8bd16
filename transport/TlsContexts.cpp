#include "transport/TlsContexts.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <utility>

#include "core/Clock.h"
#include "core/FileHead.h"
#include "transport/TlsSessions.h"

namespace velquin {

namespace {

constexpr int64_t kRefreshMs = 10 * 60 * 1000;
constexpr size_t kMaxEntries = 16;
// Far above any real set of trusted CAs (the whole public store is about 200 KB).
constexpr size_t kMaxCaFileBytes = size_t{16} << 20;

std::string cannotLoad(const std::string& path, const std::string& why) {
    return "cannot load the CA file \"" + path + "\": " + why;
}

// Reads the CA file through the one reader of files named from outside: regular files
// only, opened without blocking (a FIFO would block a plain open until a writer came),
// bounded. False with the reason in error.
bool readCaFile(const std::string& path, FileHead& file, std::string& error) {
    if (path.find('\0') != std::string::npos) {
        error = cannotLoad(path, "the name holds a NUL byte");  // it would name another file
        return false;
    }
    const int failure = readFileHead(path, kMaxCaFileBytes, file);
    if (failure == EISDIR || failure == kNotRegular) {
        error = cannotLoad(path, "not a regular file");
        return false;
    }
    if (failure != 0) {
        error = cannotLoad(path, std::generic_category().message(failure));  // an errno value
        return false;
    }
    if (file.truncated) {
        error = cannotLoad(path, "larger than 16 MiB");
        return false;
    }
    return true;
}

// Adds every certificate and revocation list of the PEM text to the context's store, as
// loading the file by name would. False when it holds none.
bool addCertificates(SSL_CTX* ctx, const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr) return false;
    STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (infos == nullptr) return false;
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    int added = 0;
    bool ok = true;
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
        X509_INFO* info = sk_X509_INFO_value(infos, i);
        if (info->x509 != nullptr) {
            ok = ok && X509_STORE_add_cert(store, info->x509) == 1;
            ++added;
        }
        if (info->crl != nullptr) {
            ok = ok && X509_STORE_add_crl(store, info->crl) == 1;
            ++added;
        }
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    return ok && added > 0;
}

// A new client context trusting the system store and caPem (when hasCaFile). Null with
// the reason in error.
CtxPtr makeClientContext(bool hasCaFile, const std::string& caFile, const std::string& caPem,
                         std::string& error) {
    CtxPtr ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx || SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1) {
        error = queuedTlsErrors();
        return nullptr;
    }
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_mode(ctx.get(),
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_set_default_verify_paths(ctx.get()) != 1) {
        error = "cannot use the system certificate store: " + queuedTlsErrors();
        return nullptr;
    }
    if (hasCaFile && !addCertificates(ctx.get(), caPem)) {
        std::string why = queuedTlsErrors();
        error = cannotLoad(caFile, why.empty() ? "no certificate in it" : why);
        return nullptr;
    }
    keepClientSessions(ctx.get());
    return ctx;
}

// Making a context parses the whole system store (tens of milliseconds), and a context
// that is set up may be shared by connections on any thread: one is kept per CA file.
class ClientContexts {
  public:
    TlsContext get(const std::string& caFile, std::string& error) {
        // The file is read at each look (a CA file is small); what it makes, the context, is
        // kept while the file's version stays.
        FileHead file;
        if (!caFile.empty() && !readCaFile(caFile, file, error)) return {};
        const int64_t now = Clock::nowMs();
        {
            std::shared_lock<std::shared_mutex> lock(m_mutex);
            auto it = m_entries.find(caFile);
            if (it != m_entries.end() && it->second.stamp == file.version &&
                now - it->second.madeMs <= kRefreshMs) {
                return share(it->second);
            }
        }
        // Parsed without the lock: two threads that both find the context stale each make
        // one, and the later one stays.
        Entry made{makeClientContext(!caFile.empty(), caFile, file.bytes, error), file.version, now,
                   m_generations.fetch_add(1) + 1};
        if (!made.ctx) return {};
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        if (m_entries.size() >= kMaxEntries && m_entries.count(caFile) == 0) m_entries.clear();
        Entry& kept = m_entries[caFile] = std::move(made);
        return share(kept);
    }

  private:
    struct Entry {
        CtxPtr ctx;
        std::string stamp;
        int64_t madeMs = 0;
        uint64_t generation = 0;
    };

    static TlsContext share(const Entry& e) {
        SSL_CTX_up_ref(e.ctx.get());
        return TlsContext{CtxPtr(e.ctx.get()), e.generation};
    }

    std::shared_mutex m_mutex;
    std::map<std::string, Entry> m_entries;
    std::atomic<uint64_t> m_generations{0};
};

ClientContexts g_contexts;

}  // namespace

TlsContext clientContext(const std::string& caFile, std::string& error) {
    return g_contexts.get(caFile, error);
}

std::string queuedTlsErrors() {
    std::string text;
    char buf[256];
    while (unsigned long e = ERR_get_error()) {
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text;
}

}  // namespace velquin
