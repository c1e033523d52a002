#include "common/network/tls/tls_trust.h"

#include "common/network/utils/network_utils.h"
#include "common/platform/platform_folders.h"
#include "common/system/logger/logger.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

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

bool isIpAddress(const std::string& host)
{
    unsigned char address[16];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}  // namespace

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
    ERR_clear_error();
    if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1) {
        error = "cannot require TLS 1.2: " + openSslErrors();
        return false;
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // The system's certificate folder (or $SSL_CERT_DIR); the files come with caFiles().
    SSL_CTX_set_default_verify_dir(context);
    ERR_clear_error();
    for (const std::string& file : caFiles()) {
        if (SSL_CTX_load_verify_locations(context, file.c_str(), nullptr) != 1) {
            error = "cannot load trusted certificates from " + file + ": " + openSslErrors();
            return false;
        }
    }
    return true;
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
