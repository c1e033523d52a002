#include "common/network/http/http_digest.h"

#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"

#include <sodium.h>

namespace vms_common::network {

namespace {

// A client nonce nobody can predict; decimal, as peers have always received it.
std::string digestClientNonce()
{
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    return std::to_string(randombytes_random());
}

}  // namespace

DigestAuthentication::~DigestAuthentication()
{
    crypto::wipe(password);
}

void DigestAuthentication::clear()
{
    realm.clear();
    nonce.clear();
    qop.clear();
    uri.clear();
    method.clear();
    userName.clear();
    crypto::wipe(password);
    challenge.clear();
}

void DigestAuthentication::setChallenge(const std::string& text)
{
    challenge = text;
    kova::StringList parameters;
    parameters.setDelimitedText(kova::removeChars(text, "\""), ",");
    realm = parameters.getValue("realm");
    nonce = parameters.getValue("nonce");
    qop = parameters.getValue("qop");
    nonceCount = 0;
}

std::string DigestAuthentication::hashA1() const
{
    std::string text = userName + ":" + realm + ":" + password;
    std::string hash = crypto::md5Hex(text, true);
    crypto::wipe(text);
    return hash;
}

std::string DigestAuthentication::hashA2() const
{
    return crypto::md5Hex(method + ":" + uri, true);
}

std::string DigestAuthentication::authorizationHeader()
{
    return authorizationHeader(digestClientNonce());
}

std::string DigestAuthentication::authorizationHeader(const std::string& cnonce)
{
    ++nonceCount;
    std::string ha1 = hashA1();
    const std::string ha2 = hashA2();
    std::string line;
    if (qop.empty()) {
        const std::string response = crypto::md5Hex(ha1 + ":" + nonce + ":" + ha2, true);
        line = kova::format("Authorization: Digest username=\"%s\", realm=\"%s\", nonce=\"%s\", uri=\"%s\", "
                            "response=\"%s\"\r\n",
                            userName.c_str(), realm.c_str(), nonce.c_str(), uri.c_str(), response.c_str());
    } else {
        const std::string nc = kova::format("%.8u", nonceCount);
        const std::string response =
            crypto::md5Hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2, true);
        line = kova::format("Authorization: Digest username=\"%s\", realm=\"%s\", nonce=\"%s\", uri=\"%s\", "
                            "response=\"%s\", qop=auth, nc=\"%s\", cnonce=\"%s\", algorithm=MD5\r\n",
                            userName.c_str(), realm.c_str(), nonce.c_str(), uri.c_str(), response.c_str(), nc.c_str(),
                            cnonce.c_str());
    }
    crypto::wipe(ha1);
    return line;
}

}  // namespace vms_common::network
