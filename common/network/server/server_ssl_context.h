// The TLS set-up of a server context: no peer certificate asked for, OpenSSL's compatibility
// work-arounds, the program's suites (forward secrecy with authenticated encryption, tls_trust.h), the
// certificate chain and the private key from PEM files.
//
//   vms_common::tcp::ssl::SslContextInitFields fields{folder + "/fullchain.crt", folder + "/private.key", true};
//   bool ok = vms_common::tcp::ssl::initContext(context, fields, [](std::string_view step, std::string_view text) {
//       log("%s error: %s", step, text);
//   });
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace boost::asio::ssl {
class context;
}

namespace vms_common::tcp::ssl {

struct SslContextInitFields {
    std::string certificateChainFile;  // PEM: the server certificate followed by its chain
    std::string privateKeyFile;  // PEM
    bool tlsEnabled = false;  // whether the server serves TLS at all
};

// Called with the step that failed ("set_verify_mode", "set_cipher_list", "use_certificate_chain_file",
// "use_private_key_file") and the TLS library's text.
using ContextErrorHandler = std::function<void(std::string_view operation, std::string_view message)>;

// Applies the fields to a server context. Every step runs, also after one failed; each failure is
// reported to onError and nothing is thrown. Returns true when every step succeeded, so that a server can
// refuse to listen with a certificate or key it could not load. A key that does not belong to the
// certificate fails its own step: the TLS library checks the pair when the key is loaded.
bool initContext(boost::asio::ssl::context& context, const SslContextInitFields& fields,
                 const ContextErrorHandler& onError);

}  // namespace vms_common::tcp::ssl
