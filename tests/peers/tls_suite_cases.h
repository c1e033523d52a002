// The TLS suites a test peer offers alone (openssl s_server or s_client with an RSA certificate, so that
// static RSA and CBC suites can be served), and whether the program's clients and servers take each: only
// the forward-secret suites with authenticated encryption (ECDHE with AES-GCM or ChaCha20-Poly1305) and
// TLS 1.3.
//
//   INSTANTIATE_TEST_SUITE_P(Suites, MySuites_peer, ::testing::ValuesIn(vexor::test::tlsSuiteCases(true)),
//                            vexor::test::tlsSuiteCaseName);
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vexor::test {

struct TlsSuiteCase {
    const char* name;
    // The peer's protocol and suite options ("-tls1_2", "-cipher", "AES128-SHA").
    std::vector<std::string> peerOptions;
    bool accepted;
};

inline void PrintTo(const TlsSuiteCase& c, std::ostream* out)
{
    *out << c.name;
}

// Suites of TLS 1.2, and with tls13 one suite of TLS 1.3 (for peers that speak it).
inline std::vector<TlsSuiteCase> tlsSuiteCases(bool tls13)
{
    const auto tls12 = [](const char* suite) { return std::vector<std::string>{"-tls1_2", "-cipher", suite}; };
    std::vector<TlsSuiteCase> cases = {
        {"StaticRsaCbcSha1", tls12("AES128-SHA"), false},
        {"StaticRsaGcm", tls12("AES256-GCM-SHA384"), false},
        {"EcdheCbcSha1", tls12("ECDHE-RSA-AES128-SHA"), false},
        {"EcdheCbcSha384", tls12("ECDHE-RSA-AES256-SHA384"), false},
        {"EcdheAesGcm", tls12("ECDHE-RSA-AES128-GCM-SHA256"), true},
        {"EcdheChaCha20", tls12("ECDHE-RSA-CHACHA20-POLY1305"), true},
    };
    if (tls13) {
        cases.push_back({"Tls13ChaCha20", {"-tls1_3", "-ciphersuites", "TLS_CHACHA20_POLY1305_SHA256"}, true});
    }
    return cases;
}

inline std::string tlsSuiteCaseName(const ::testing::TestParamInfo<TlsSuiteCase>& info)
{
    return info.param.name;
}

}  // namespace vexor::test
