// The client side of HTTP Digest access authentication (MD5, and qop "auth" when the server offers it),
// shared by the plain HTTP/1.x client and the RTSP client. A 401 reply hands over the challenge; every
// request sent with authorization then fills in the target and method and adds the returned line:
//
//   DigestAuthentication digest;
//   digest.setChallenge(textAfterDigestWord);   // realm="cam", nonce="abc==", qop="auth"
//   digest.userName = user;
//   digest.password = password;
//   digest.method = "DESCRIBE";
//   digest.uri = "rtsp://10.0.0.5/stream1";
//   request += digest.authorizationHeader();    // "Authorization: Digest username=..., nc=\"00000001\"..."
//
// Only realm, nonce and qop of a challenge are kept (opaque, stale, algorithm and domain are not sent
// back). The password is overwritten when it is cleared and when the record goes. One thread uses a
// record at a time.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::network {

class DigestAuthentication {
public:
    DigestAuthentication() = default;
    DigestAuthentication(const DigestAuthentication&) = default;
    DigestAuthentication& operator=(const DigestAuthentication&) = default;
    ~DigestAuthentication();

    // Empties the eight texts (the password is overwritten first); nonceCount stays.
    void clear();
    // The parameters after the word "Digest" of a WWW-Authenticate line, without the line end. Takes
    // realm, nonce and qop (names matched exactly, quotes removed, a value ends at the first comma) and
    // restarts nonceCount at 0.
    void setChallenge(const std::string& text);
    // Counts the request and returns the whole "Authorization: Digest ..." line, "\r\n" included. With
    // a qop the client nonce is a fresh random number in decimal.
    std::string authorizationHeader();
    // The same with a given client nonce (replayed exchanges and known answers).
    std::string authorizationHeader(const std::string& cnonce);

    std::string realm;
    std::string nonce;
    std::string qop;
    std::string uri;  // request target, set by the caller
    std::string method;  // "GET", "DESCRIBE"..., set by the caller
    std::string userName;
    std::string password;
    std::string challenge;  // the text last given to setChallenge
    uint32_t nonceCount = 0;  // authorizationHeader calls since the last setChallenge

private:
    std::string hashA1() const;
    std::string hashA2() const;
};

}  // namespace vms_common::network
