/*
 * Runs the development server in TLS mode and talks to it over HTTPS and WSS. A certificate for
 * the loopback address is generated in a temporary folder; the server is given it with its key,
 * and the clients get it as the authority to trust. A second test covers a start with files that
 * cannot be read.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "support/http_client.hpp"
#include "support/temp_dir.hpp"
#include "support/test_account.hpp"

namespace lumora::testing {
namespace {

using devserver::DevServer;

// OpenSSL objects and C streams need their own release functions, which these deleters supply to
// unique_ptr in place of delete.
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Never returns null: an unopened file throws, so the PEM writers can use the pointer unchecked.
std::unique_ptr<FILE, FileCloser> open_for_writing(const std::string& path) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "w"));
    if (!file)
        throw std::runtime_error("cannot write " + path);
    return file;
}

// A self-signed certificate for 127.0.0.1, written as PEM: the test's own CA and server.
void write_loopback_certificate(const std::string& certificate_path, const std::string& key_path) {
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    std::unique_ptr<X509, CertificateDeleter> certificate(X509_new());
    if (!key || !certificate)
        throw std::runtime_error("cannot make a key and certificate");
    X509* cert = certificate.get();
    // The version field counts from zero: 2 means X.509 v3, the version that allows the extensions
    // added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Offsets are seconds from now: valid from a minute ago, which tolerates a small clock
    // difference, until an hour ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key.get());
    // This pointer belongs to the certificate, so the entry added through it changes the
    // certificate directly and nothing is freed here.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The issuer is a copy of the subject, so the common name must already be set. Equal names
    // make the certificate its own issuer.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // Clients match an IP address against the alternative names, and CA:TRUE lets the certificate
    // act as the trusted authority.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        // The certificate takes a copy, so the extension is still ours to free.
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers every field set above. The call returns the
    // signature's size, or 0 on failure.
    if (X509_sign(cert, key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign");
    // Each temporary stream closes at the end of its statement, so both files are flushed before
    // the server reads them. The key is written without a passphrase.
    PEM_write_X509(open_for_writing(certificate_path).get(), cert);
    PEM_write_PrivateKey(open_for_writing(key_path).get(), key.get(), nullptr, nullptr, 0, nullptr,
                         nullptr);
}

TEST(TlsMode, ServesHttpsToAClientThatTrustsTheCertificate) {
    TempDir folder;
    const std::string certificate = folder.file("server.pem");
    const std::string key = folder.file("server.key");
    write_loopback_certificate(certificate, key);
    auto options = test_server_options();
    options.tls = devserver::TlsFiles{certificate, key};
    DevServer server{options};
    ASSERT_TRUE(server.rest_base().starts_with("https://127.0.0.1:"));
    EXPECT_TRUE(server.websocket_url().starts_with("wss://127.0.0.1:"));

    TestIdentity alice;
    const std::string challenge = nlohmann::json{{"public_key", alice.public_key}}.dump();
    const HttpResult trusted = perform(HttpCall{
        "POST", server.rest_base() + "/api/v1/auth/challenge", challenge, "", certificate});
    // The transport error is checked first, as it explains a failed TLS handshake better than a
    // missing status would.
    ASSERT_TRUE(trusted.transport_error.empty()) << trusted.transport_error;
    EXPECT_EQ(trusted.status, 200);
    EXPECT_TRUE(trusted.json().at("challenge").is_string());

    const std::string token = log_in(server, alice, certificate);
    TlsTestSocket socket(server.port(), "/ws?token=" + token, certificate);
    ASSERT_TRUE(socket.open());
    // push_text() addresses Alice by her key, so her socket must be listed first.
    ASSERT_TRUE(wait_for_connections(server, 1));
    server.push_text(alice.public_key, "over wss");
    EXPECT_EQ(socket.next_text(), "over wss");

    // Plain HTTP to the TLS port is not served.
    const std::string plain = "http://127.0.0.1:" + std::to_string(server.port());
    // A status of 0 means that no HTTP answer came at all, not even an error page.
    EXPECT_EQ(get(plain, "/api/v1/me/sessions").status, 0);
}

TEST(TlsMode, UnreadableCertificateFailsAtStart) {
    auto options = test_server_options();
    options.tls = devserver::TlsFiles{"/nonexistent/cert.pem", "/nonexistent/key.pem"};
    // Bad files must stop the constructor, not surface later at the first client's handshake.
    EXPECT_THROW(DevServer{options}, std::runtime_error);
}

}  // namespace
}  // namespace lumora::testing
