#include "common/network/server/server_ssl_context.h"

#include "common/network/tls/tls_trust.h"

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <openssl/err.h>

namespace vms_common::tcp::ssl {

bool initContext(boost::asio::ssl::context& context, const SslContextInitFields& fields,
                 const ContextErrorHandler& onError)
{
    auto report = [&onError](std::string_view operation, const std::string& text) {
        if (onError) {
            onError(operation, text);
        }
    };
    bool ok = true;
    boost::system::error_code error;
    context.set_verify_mode(boost::asio::ssl::verify_none, error);
    if (error) {
        report("set_verify_mode", error.message());
        ok = false;
    }
    // Adding option bits cannot fail on a context that exists; there is nothing to report.
    context.set_options(boost::asio::ssl::context::default_workarounds, error);
    std::string refused;
    if (!vms_common::network::tls::restrictCipherSuites(context.native_handle(), refused)) {
        report("set_cipher_list", refused);
        ok = false;
    }

    ERR_clear_error();
    context.use_certificate_chain_file(fields.certificateChainFile, error);
    if (error) {
        report("use_certificate_chain_file", error.message());
        ok = false;
    }

    ERR_clear_error();
    context.use_private_key_file(fields.privateKeyFile, boost::asio::ssl::context::pem, error);
    if (error) {
        report("use_private_key_file", error.message());
        ok = false;
    }

    ERR_clear_error();
    return ok;
}

}  // namespace vms_common::tcp::ssl
