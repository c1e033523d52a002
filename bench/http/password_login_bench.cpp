// Password logins (250 per repetition) against the aiohttp stand-in of the authentication service over TLS (a throw-away
// authority): DefaultAuthenticator::authenticate (a libcurl client per login, so a new connection and TLS
// handshake each time, the body built and zeroed, the reply parsed and checked) against bare libcurl: a new
// easy handle per POST of the same body, the same certificate checks against the same trust (libcurl's
// default system bundle plus the test authority, added in its TLS context callback), the reply kept
// unparsed. Both pay for reading the system's certificate bundle once per login.
//
// Needs /usr/bin/python3 with python3-aiohttp and openssl; run:
// build/bench/http_bench --benchmark_filter="BM_DefaultAuthenticator|BM_BareLibcurlPost"
#include "common/http/auth/http_default_authenticator.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr const char* kPath = "/authentication/v1/basic";
const std::string kBody = "{\n  \"password\": \"correct horse\",\n  \"username\": \"jane\"\n}";

// The stand-in with its certificates, for the whole program.
struct LoginPeer {
    LoginPeer()
    {
        if (!std::getenv("VEXOR_TEST_DATA")) {
            setenv("VEXOR_TEST_DATA", VEXOR_TEST_DATA_DIR, 1);
        }
        if (!vexor::test::makeTestCertificates(dir.path(), "IP:127.0.0.1,DNS:localhost")) {
            return;
        }
        setenv("SSL_CERT_FILE", dir.file("ca.pem").c_str(), 1);
        vexor::test::HttpStandin::Options options;
        options.certificate = dir.file("server.pem");
        options.key = dir.file("server.key");
        standin = std::make_unique<vexor::test::HttpStandin>(options);
        ok = standin->ok() && standin->script(kPath, 200,
                                              R"({"success": true, "userId": "u1", "foreignKey": "", "username": "jane",
                                 "isAdmin": false, "firstLogin": false})");
    }

    vexor::test::TempDir dir;
    std::unique_ptr<vexor::test::HttpStandin> standin;
    bool ok = false;
};

LoginPeer& peer()
{
    static LoginPeer instance;
    return instance;
}

void BM_DefaultAuthenticator(benchmark::State& state)
{
    if (!peer().ok) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    vms_common::network::DefaultAuthenticator login("jane", "correct horse", "", 2, "https", peer().standin->port());
    int64_t failed = 0;
    for (auto _ : state) {
        const auto answer = login.authenticate("127.0.0.1");
        failed += answer && answer->success ? 0 : 1;
    }
    state.counters["failed"] = static_cast<double>(failed);
}

// The test authority beside the system bundle, as a program that trusts its own authority would add it.
CURLcode bareCurlAddAuthority(CURL*, void* context, void* file)
{
    return SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(context), static_cast<const char*>(file), nullptr) == 1
               ? CURLE_OK
               : CURLE_SSL_CACERT_BADFILE;
}

std::size_t bareCurlCollect(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void BM_BareLibcurlPost(benchmark::State& state)
{
    if (!peer().ok) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const std::string url = "https://127.0.0.1:" + std::to_string(peer().standin->port()) + kPath;
    const std::string ca = peer().dir.file("ca.pem");
    int64_t failed = 0;
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        std::string reply;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kBody.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(kBody.size()));
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, bareCurlAddAuthority);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, const_cast<char*>(ca.c_str()));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 5000L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, bareCurlCollect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
            ++failed;
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
    }
    state.counters["failed"] = static_cast<double>(failed);
}

// 250 logins of about 24 ms of CPU each give a repetition of 6 s: enough for a steady median; 1,000 made the
// program run two and a half minutes for the same figure.
BENCHMARK(BM_DefaultAuthenticator)
    ->Iterations(250)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_BareLibcurlPost)->Iterations(250)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
