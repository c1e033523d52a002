/*
 * Builds a throw-away certificate chain in memory and writes it out as PEM files. Two fresh keys
 * come first, then a self-signed authority, then a server certificate that takes its issuer name
 * and signature from that authority. Each certificate is filled in, given its extensions and only
 * then signed, because the signature covers all of those fields. Nothing is written until both
 * certificates are signed.
 */
#include "tests/peers/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace vexor::test {

namespace {

using CertificateKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

CertificateKey certificatesNewKey(bool rsa)
{
    return CertificateKey(rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256"), EVP_PKEY_free);
}

bool certificatesAddExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    // The value is OpenSSL's configuration syntax, where a leading "critical," marks the extension
    // critical. Text that does not parse gives null.
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr) {
        return false;
    }
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed whether or not it was added.
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate of the subject's key, issued by the issuer (itself when issuer is null), not signed yet.
Certificate certificatesMake(EVP_PKEY* subjectKey, const char* commonName, X509* issuer, long validFrom,
                             long validUntil)
{
    Certificate certificate(X509_new(), X509_free);
    unsigned char serial[8];
    // Version numbers count from zero: 2 means X.509 v3, which extensions require.
    if (!certificate || RAND_bytes(serial, sizeof serial) != 1 || X509_set_version(certificate.get(), 2) != 1) {
        return Certificate(nullptr, X509_free);
    }
    // Clearing the top bit keeps the serial's encoding within eight bytes: a first byte of 0xFF
    // becomes 0x7F, while 0xFF would need a zero byte in front to stay positive.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), validFrom);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validUntil);
    X509_set_pubkey(certificate.get(), subjectKey);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
    return certificate;
}

// Writes the certificate, or the key when certificate is null. The key is written unencrypted, so
// no passphrase is needed to load it.
bool certificatesWrite(const std::string& path, X509* certificate, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    const bool written = certificate != nullptr
                             ? PEM_write_X509(file, certificate) == 1
                             : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose comes first so that the file is closed even after a failed write; its result also
    // reports data that could not be flushed.
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool writeTestCertificates(const std::string& folder, const ServerCertificateOptions& options)
{
    const CertificateKey authorityKey = certificatesNewKey(false);
    const CertificateKey serverKey = certificatesNewKey(options.rsa);
    if (!authorityKey || !serverKey) {
        return false;
    }
    Certificate authority = certificatesMake(authorityKey.get(), "Vexor test CA", nullptr, -3600, 2 * 86400);
    if (!authority ||
        !certificatesAddExtension(authority.get(), authority.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !certificatesAddExtension(authority.get(), authority.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        X509_sign(authority.get(), authorityKey.get(), EVP_sha256()) == 0) {
        return false;
    }
    Certificate server =
        certificatesMake(serverKey.get(), "vexor-test-server", authority.get(), options.validFrom, options.validUntil);
    if (!server ||
        !certificatesAddExtension(server.get(), authority.get(), NID_subject_alt_name, options.subjectAltNames) ||
        !certificatesAddExtension(server.get(), authority.get(), NID_basic_constraints, "CA:FALSE") ||
        X509_sign(server.get(), authorityKey.get(), EVP_sha256()) == 0) {
        return false;
    }
    // Stops at the first failure, leaving files already written in the folder.
    return certificatesWrite(folder + "/ca.pem", authority.get(), nullptr) &&
           certificatesWrite(folder + "/server.pem", server.get(), nullptr) &&
           certificatesWrite(folder + "/server.key", nullptr, serverKey.get());
}

}  // namespace vexor::test
