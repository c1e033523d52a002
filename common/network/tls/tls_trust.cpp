#include "common/network/tls/tls_trust.h"

#include "common/network/utils/network_utils.h"
#include "common/platform/platform_folders.h"
#include "common/system/logger/logger.h"

#include <arpa/inet.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <tuple>

namespace vms_common::network::tls {

namespace {

bool isFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string openSslErrors()
{
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof(buffer));
        if (!text.empty()) {
            text += "; ";
        }
        text += buffer;
    }
    return text;
}

// What a trust store was loaded from: the certificate folder's name and each file with its size and change
// time, so that a file replaced or an environment variable changed gives another store.
struct TrustSource {
    std::string folder;
    std::vector<std::tuple<std::string, off_t, time_t, long>> files;

    bool operator==(const TrustSource& other) const { return folder == other.folder && files == other.files; }
};

TrustSource currentTrustSource()
{
    TrustSource source;
    const char* folder = std::getenv(X509_get_default_cert_dir_env());
    source.folder = folder != nullptr ? folder : X509_get_default_cert_dir();
    for (const std::string& file : caFiles()) {
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0) {
            source.files.emplace_back(file, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
        }
    }
    return source;
}

// The last trust store built, shared by every client context made while its source stays the same: loading
// the system's bundle costs tens of milliseconds, and panels make their clients on the UI thread.
struct SharedTrust {
    std::mutex mutex;
    TrustSource source;
    X509_STORE* store = nullptr;
};

SharedTrust& sharedTrust()
{
    static SharedTrust* trust = new SharedTrust;  // never destroyed: contexts may outlive static teardown
    return *trust;
}

// A new store over the system's certificate folder and the trust files; null with a text when a file that
// exists cannot be loaded.
X509_STORE* loadTrustStore(const TrustSource& source, std::string& error)
{
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) {
        error = "cannot make a certificate store: " + openSslErrors();
        return nullptr;
    }
    // The system's certificate folder (or $SSL_CERT_DIR), read by hash when a certificate is looked for.
    X509_LOOKUP* folder = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
    if (folder != nullptr) {
        X509_LOOKUP_add_dir(folder, nullptr, X509_FILETYPE_DEFAULT);
    }
    ERR_clear_error();
    for (const auto& file : source.files) {
        const std::string& path = std::get<0>(file);
        if (X509_STORE_load_file(store, path.c_str()) != 1) {
            error = "cannot load trusted certificates from " + path + ": " + openSslErrors();
            X509_STORE_free(store);
            return nullptr;
        }
    }
    return store;
}

// The shared store holds the trust of now, loaded again when its source changed; under trust.mutex.
bool loadSharedTrustLocked(SharedTrust& trust, std::string& error)
{
    const TrustSource source = currentTrustSource();
    if (trust.store != nullptr && trust.source == source) {
        return true;
    }
    X509_STORE* store = loadTrustStore(source, error);
    if (store == nullptr) {
        return false;
    }
    X509_STORE_free(trust.store);
    trust.store = store;
    trust.source = source;
    return true;
}

// A certificate's subject or issuer in OpenSSL's one-line form ("CN = host, O = firm").
std::string certificateName(X509_NAME* name)
{
    std::string text;
    BIO* out = BIO_new(BIO_s_mem());
    if (out != nullptr && X509_NAME_print_ex(out, name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB) >= 0) {
        char* data = nullptr;
        const long length = BIO_get_mem_data(out, &data);
        text.assign(data, static_cast<std::size_t>(length > 0 ? length : 0));
    }
    BIO_free(out);
    return text;
}

std::string certificateTime(const ASN1_TIME* time)
{
    std::string text;
    BIO* out = BIO_new(BIO_s_mem());
    if (out != nullptr && time != nullptr && ASN1_TIME_print(out, time) == 1) {
        char* data = nullptr;
        const long length = BIO_get_mem_data(out, &data);
        text.assign(data, static_cast<std::size_t>(length > 0 ? length : 0));
    }
    BIO_free(out);
    return text;
}

// Leaves OpenSSL's verdict as it is and names the certificate it refused, so that the log tells which one
// and why (a handshake's own error says only the reason). Each refused certificate of a chain once.
int logRefusedCertificate(int preverified, X509_STORE_CTX* store)
{
    if (preverified == 1) {
        return preverified;
    }
    X509* certificate = X509_STORE_CTX_get_current_cert(store);
    const int error = X509_STORE_CTX_get_error(store);
    if (certificate != nullptr) {
        vms_common::logger::Logger::instance().warningf(
            "TLS: the certificate \"%s\" (issuer \"%s\", valid from %s until %s, depth %d) is refused: %s",
            certificateName(X509_get_subject_name(certificate)).c_str(),
            certificateName(X509_get_issuer_name(certificate)).c_str(),
            certificateTime(X509_get0_notBefore(certificate)).c_str(),
            certificateTime(X509_get0_notAfter(certificate)).c_str(), X509_STORE_CTX_get_error_depth(store),
            X509_verify_cert_error_string(error));
    }
    return preverified;
}

// TLS 1.2 at least, the program's suites, the server verified, against the shared store as the context's own
// store or as the store only verification uses; the context takes its own reference, so the store lives while
// it is used.
bool configureWithSharedTrust(ssl_ctx_st* context, bool asVerificationStore, std::string& error)
{
    ERR_clear_error();
    if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1) {
        error = "cannot require TLS 1.2: " + openSslErrors();
        return false;
    }
    if (!restrictCipherSuites(context, error)) {
        return false;
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, logRefusedCertificate);
    SharedTrust& trust = sharedTrust();
    std::lock_guard<std::mutex> lock(trust.mutex);
    if (!loadSharedTrustLocked(trust, error)) {
        return false;
    }
    if (!asVerificationStore) {
        SSL_CTX_set1_cert_store(context, trust.store);
    } else if (SSL_CTX_set1_verify_cert_store(context, trust.store) != 1) {
        error = "cannot set the verification store: " + openSslErrors();
        return false;
    }
    return true;
}

bool isIpAddress(const std::string& host)
{
    unsigned char address[16];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}  // namespace

const char* const kTls12CipherList = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                     "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                     "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
const char* const kTls13CipherSuites = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";

bool restrictCipherSuites(ssl_ctx_st* context, std::string& error)
{
    ERR_clear_error();
    if (SSL_CTX_set_cipher_list(context, kTls12CipherList) != 1 ||
        SSL_CTX_set_ciphersuites(context, kTls13CipherSuites) != 1) {
        error = "cannot restrict the cipher suites: " + openSslErrors();
        return false;
    }
    return true;
}

std::string configurationCaFile()
{
    return vexor::platform::userConfigFolder() + "/vexor/trusted-ca.pem";
}

std::vector<std::string> caFiles()
{
    std::vector<std::string> files;
    const auto add = [&files](const std::string& path) {
        if (isFile(path)) {
            files.push_back(path);
        }
    };
    add(X509_get_default_cert_file());
    if (const char* fromEnvironment = std::getenv(X509_get_default_cert_file_env())) {
        add(fromEnvironment);
    }
    add(configurationCaFile());
    return files;
}

bool configureClientContext(ssl_ctx_st* context, std::string& error)
{
    return configureWithSharedTrust(context, false, error);
}

bool configureClientVerification(ssl_ctx_st* context, std::string& error)
{
    X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(context), X509_V_FLAG_PARTIAL_CHAIN);
    return configureWithSharedTrust(context, true, error);
}

bool loadSharedTrust(std::string& error)
{
    SharedTrust& trust = sharedTrust();
    std::lock_guard<std::mutex> lock(trust.mutex);
    return loadSharedTrustLocked(trust, error);
}

bool configureClientSession(ssl_st* session, const std::string& host, std::string& error)
{
    ERR_clear_error();
    X509_VERIFY_PARAM* parameters = SSL_get0_param(session);
    X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (isIpAddress(host)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) != 1) {
            error = "cannot check the address " + host + ": " + openSslErrors();
            return false;
        }
        return true;
    }
    if (SSL_set_tlsext_host_name(session, host.c_str()) != 1 || SSL_set1_host(session, host.c_str()) != 1) {
        error = "cannot check the host name " + host + ": " + openSslErrors();
        return false;
    }
    return true;
}

CertificateFault certificateFault(long verifyResult)
{
    switch (verifyResult) {
    case X509_V_OK:
        return CertificateFault::None;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return CertificateFault::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return CertificateFault::NotYetValid;
    default:
        return CertificateFault::Refused;
    }
}

std::string handshakeFailureText(ssl_st* session)
{
    const long verification = session != nullptr ? SSL_get_verify_result(session) : X509_V_OK;
    std::string queued = openSslErrors();
    if (verification != X509_V_OK) {
        return std::string("certificate verification failed: ") + X509_verify_cert_error_string(verification);
    }
    return queued.empty() ? std::string("no reason given") : queued;
}

bool nvPacketTlsEnabled()
{
    if (isTlsEnabled()) {
        return true;
    }
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true)) {
        vms_common::logger::Logger::instance().warning(
            "VEXOR_DISABLE_TLS is \"true\": NVPacket connections are made without TLS");
    }
    return false;
}

}  // namespace vms_common::network::tls
