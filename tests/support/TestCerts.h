#pragma once

// Certificates for the TLS tests, made at run time with the OpenSSL API (EC P-256 keys,
// SHA-256 signatures): a test CA, server certificates it signs (good ones for 127.0.0.1 and
// for the name "localhost", an expired one, ones for another address and another name, one
// that names "localhost" in its subject only),
// and a server certificate of a second CA that the tests never trust. Nothing is read from
// or written to disk here; write caPem to a file for a CA-file setting.
//
// Defined in this header (inline) so every test program that includes it gets it without
// a separate source in the support library.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace velquin::test {

// A PEM certificate and its PEM private key.
struct KeyAndCert {
    std::string certPem;
    std::string keyPem;
};

struct TestCerts {
    std::string caPem;        // the CA the tests trust (the CA file)
    KeyAndCert forAddress;    // SAN IP 127.0.0.1, signed by the CA
    KeyAndCert forName;       // SAN DNS localhost, signed by the CA
    KeyAndCert expired;       // SAN IP 127.0.0.1, valid until yesterday
    KeyAndCert wrongAddress;  // SAN DNS wrong.invalid only: does not name 127.0.0.1
    KeyAndCert wrongName;     // SAN DNS other.example only
    KeyAndCert subjectOnly;   // CN localhost and no subject alternative name at all
    std::string otherCaPem;   // a CA the tests never trust
    KeyAndCert fromOtherCa;   // SAN IP 127.0.0.1, signed by the other CA
};

namespace certs_detail {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* x) const { X509_free(x); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

inline void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

inline Key newKey() {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

inline void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, value);
    check(X509_add_ext(cert, ext, -1) == 1, value);
    X509_EXTENSION_free(ext);
}

// A certificate for subjectKey named cn, valid from `fromDays` to `toDays` days from now,
// signed by issuerKey (issuer: nullptr for a self-signed CA). san: "" for none.
inline Cert makeCert(EVP_PKEY* subjectKey, const char* cn, bool isCa, const char* san,
                     long fromDays, long toDays, X509* issuer, EVP_PKEY* issuerKey) {
    static long serial = 1;
    Cert cert(X509_new());
    check(cert != nullptr, "X509_new");
    X509* x = cert.get();
    check(X509_set_version(x, X509_VERSION_3) == 1, "version");
    check(ASN1_INTEGER_set(X509_get_serialNumber(x), serial++) == 1, "serial");
    check(X509_gmtime_adj(X509_getm_notBefore(x), fromDays * 86400) != nullptr, "notBefore");
    check(X509_gmtime_adj(X509_getm_notAfter(x), toDays * 86400) != nullptr, "notAfter");
    check(X509_set_pubkey(x, subjectKey) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(x);
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("Velquin tests"), -1,
                                     -1, 0) == 1,
          "O");
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>(cn), -1, -1, 0) == 1,
          "CN");
    X509* signer = issuer != nullptr ? issuer : x;
    check(X509_set_issuer_name(x, X509_get_subject_name(signer)) == 1, "issuer");
    addExtension(x, signer, NID_subject_key_identifier, "hash");
    if (isCa) {
        addExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(x, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(x, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(x, signer, NID_ext_key_usage, "serverAuth");
        addExtension(x, signer, NID_authority_key_identifier, "keyid");
        if (*san != '\0') addExtension(x, signer, NID_subject_alt_name, san);
    }
    check(X509_sign(x, issuerKey, EVP_sha256()) > 0, "signature");
    return cert;
}

inline std::string pemOf(X509* cert) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "PEM certificate");
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(n));
}

inline std::string pemOf(EVP_PKEY* key) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    check(
        bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "PEM key");
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(n));
}

inline KeyAndCert server(const char* cn, const char* san, long fromDays, long toDays, X509* ca,
                         EVP_PKEY* caKey) {
    Key key = newKey();
    Cert cert = makeCert(key.get(), cn, false, san, fromDays, toDays, ca, caKey);
    return {pemOf(cert.get()), pemOf(key.get())};
}

inline TestCerts make() {
    TestCerts out;
    Key caKey = newKey();
    Cert ca = makeCert(caKey.get(), "Velquin test CA", true, "", -1, 30, nullptr, caKey.get());
    Key otherKey = newKey();
    Cert other =
        makeCert(otherKey.get(), "Velquin other CA", true, "", -1, 30, nullptr, otherKey.get());
    out.caPem = pemOf(ca.get());
    out.otherCaPem = pemOf(other.get());
    out.forAddress = server("127.0.0.1", "IP:127.0.0.1", -1, 30, ca.get(), caKey.get());
    out.forName = server("localhost", "DNS:localhost", -1, 30, ca.get(), caKey.get());
    out.expired = server("127.0.0.1", "IP:127.0.0.1", -30, -1, ca.get(), caKey.get());
    out.wrongAddress = server("wrong.invalid", "DNS:wrong.invalid", -1, 30, ca.get(), caKey.get());
    out.wrongName = server("other.example", "DNS:other.example", -1, 30, ca.get(), caKey.get());
    out.subjectOnly = server("localhost", "", -1, 30, ca.get(), caKey.get());
    out.fromOtherCa = server("127.0.0.1", "IP:127.0.0.1", -1, 30, other.get(), otherKey.get());
    return out;
}

}  // namespace certs_detail

// The certificates, made on first use and kept for the life of the test program.
inline const TestCerts& testCerts() {
    static const TestCerts certs = certs_detail::make();
    return certs;
}

}  // namespace velquin::test
