// Throw-away certificates made with OpenSSL's library for the tests of TLS faults: a certificate authority and
// one server certificate it signed, with the key kind, validity and names a test asks for (an expired one, one
// not yet valid, one for another host, an RSA key for the suites only RSA can serve).
//
//   vexor::test::ServerCertificateOptions options;
//   options.validFrom = -2 * 86400; options.validUntil = -86400;     // expired yesterday
//   ASSERT_TRUE(vexor::test::writeTestCertificates(folder, options));   // ca.pem, server.pem, server.key
#pragma once

#include <string>

namespace vexor::test {

struct ServerCertificateOptions {
    // The server's key: RSA (2048 bits) or EC (P-256).
    bool rsa = false;
    // Comma-separated subjectAltName entries.
    std::string subjectAltNames = "IP:127.0.0.1,DNS:localhost";
    // Seconds from now.
    long validFrom = -3600;
    long validUntil = 2 * 86400;
};

// In folder: ca.pem (a new authority, valid from an hour ago for two days), server.pem and server.key (a
// certificate it signed with the options). False when OpenSSL failed or a file could not be written.
bool writeTestCertificates(const std::string& folder, const ServerCertificateOptions& options);

}  // namespace vexor::test
