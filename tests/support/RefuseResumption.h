#pragma once

// A client-hello callback for a test terminal's TLS context (SSL_CTX_set_client_hello_cb):
// it refuses every handshake whose hello offers a TLS 1.3 session, as some terminals do.

#include <openssl/ssl.h>
#include <openssl/tls1.h>

#include <cstddef>

namespace velquin::test {

inline int refuseResumption(SSL* ssl, int* alert, void*) {
    const unsigned char* ext = nullptr;
    std::size_t len = 0;
    if (SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_psk, &ext, &len) == 1) {
        *alert = SSL_AD_HANDSHAKE_FAILURE;
        return SSL_CLIENT_HELLO_ERROR;
    }
    return SSL_CLIENT_HELLO_SUCCESS;
}

}  // namespace velquin::test
