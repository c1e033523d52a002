// Where every TLS client of this program takes its trust from, and the checks it makes on the server.
//
//   SSL_CTX* context = SSL_CTX_new(TLS_client_method());
//   std::string error;
//   if (!tls::configureClientContext(context, error)) { log(error); ... }   // TLS 1.2+, suites, verify, trust
//   SSL* session = SSL_new(context);
//   tls::configureClientSession(session, host, error);                     // SNI and name check
//   ... handshake ...; on failure log tls::handshakeFailureText(session)
//
// Trust is the system store, plus the file named by $SSL_CERT_FILE when it is set, plus the optional CA
// file of the configuration folder (configurationCaFile()). Verification is never turned off here.
#pragma once

#include <string>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;

namespace vms_common::network::tls {

// "<configuration folder>/vexor/trusted-ca.pem"; it need not exist.
std::string configurationCaFile();

// The trust files beyond the system's certificate folder: the system's default file, $SSL_CERT_FILE
// when set, and the configuration CA file; only those that exist.
std::vector<std::string> caFiles();

// Minimum TLS 1.2, the suites of restrictCipherSuites, server verification required, the trust above loaded.
// False with a text when a trust file that exists cannot be loaded.
bool configureClientContext(ssl_ctx_st* context, std::string& error);

// The same trust for a context whose own certificate store another library fills, flags and keeps for its
// next contexts (libcurl): the shared store is given as the store the server's chain is verified against and
// the context's own store is left to that library, so that nothing it does to the store reaches the other
// connections or outlives a change of the trust files. An authority of the trust files counts as an anchor
// even when it is no root, as in libcurl's own store.
bool configureClientVerification(ssl_ctx_st* context, std::string& error);

// Reads the trust above into the store every context shares, unless it holds the current trust already: a
// program may do it on a thread of its own at its start, so that its first connection finds it. False with
// a text as above.
bool loadSharedTrust(std::string& error);

// The suites every TLS client and server of this program offers: forward secrecy (ECDHE) with authenticated
// encryption (AES-GCM, ChaCha20-Poly1305), in OpenSSL's list form for TLS 1.2 and for TLS 1.3. No CBC, no
// SHA-1 MAC, no static RSA or finite-field key exchange.
extern const char* const kTls12CipherList;
extern const char* const kTls13CipherSuites;

// Restricts a context, client or server, to those suites. False with a text when OpenSSL takes none of them.
bool restrictCipherSuites(ssl_ctx_st* context, std::string& error);

// The server name (SNI) for a host name, and the check of the certificate against the host name or the
// IP address the connection was made to.
bool configureClientSession(ssl_st* session, const std::string& host, std::string& error);

// What was wrong with a server's certificate, from OpenSSL's verification result: none, its validity
// (expired, not valid yet), or anything else (an unknown authority, another host's name, a broken chain).
// Each refused certificate is named in the log (subject, issuer, validity, reason) as it is refused.
enum class CertificateFault { None, Expired, NotYetValid, Refused };
CertificateFault certificateFault(long verifyResult);

// Why a handshake failed: the verification result when the certificate was refused, else OpenSSL's
// error queue, else "no reason given". Empties the calling thread's error queue.
std::string handshakeFailureText(ssl_st* session);

// Whether NVPacket connections use TLS: yes, unless VEXOR_DISABLE_TLS is exactly "true". The first
// call that finds it switched off logs a warning (once per process).
bool nvPacketTlsEnabled();

}  // namespace vms_common::network::tls
