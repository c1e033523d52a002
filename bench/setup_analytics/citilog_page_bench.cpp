// The Citilog page, from being shown to both of its fields filled.
// - Candidate: `CitilogView::show` with the logged-in server on 127.0.0.1:443 over TLS: the page makes its own
//   REST client and notification connection, loads the settings resource and fills the host and the port.
// - Reference: the same resource fetched as a careful engineer would without the client's stack: one libcurl
//   GET over a new TLS connection with the same Basic authorization and the same trust (libcurl's own bundle
//   and the site's authority), its body parsed with nlohmann and both values read.
// Both measured in the process's CPU time per load (the stand-in, a program of its own, is not counted), in
// the benchmark's network namespace, where the stand-in takes the standard HTTPS port the page uses.
#include "bench/bench_offscreen_app.h"
#include "client/setup/analytics/citilog/citilog_view.h"
#include "tests/setup_analytics/citilog_site.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

double citilogBenchCpu()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The logged-in server, with the settings resource the page loads; made once for both benchmarks.
vexor::test::CitilogSite& citilogBenchSite()
{
    static vexor::test::CitilogSite site;
    static const bool scripted =
        site.problem.empty() &&
        site.standin->script(vexor::test::kCitilogSiteConfig, 200, R"({"citilogHost":"T","citilogPort":5000})");
    if (!scripted && site.problem.empty()) {
        site.problem = "the resource could not be scripted";
    }
    return site;
}

void BM_CitilogPageShownToFilled(benchmark::State& state)
{
    benchOffscreenApplication("citilog_page_bench");
    vexor::test::CitilogSite& site = citilogBenchSite();
    if (!site.problem.empty()) {
        state.SkipWithError(site.problem.c_str());
        return;
    }
    CitilogView page;
    page.resize(900, 420);
    auto* host = page.findChild<QLineEdit*>(QStringLiteral("leHost"));
    auto* port = page.findChild<QSpinBox*>(QStringLiteral("sbPort"));
    if (host == nullptr || port == nullptr) {
        state.SkipWithError("the page has no host or port field");
        return;
    }
    double wall = 0;
    for (auto _ : state) {
        const double before = citilogBenchCpu();
        const auto shown = std::chrono::steady_clock::now();
        page.show();
        const bool filled = QTest::qWaitFor(
            [&] { return page.isEnabled() && host->text() == QLatin1String("T") && port->value() == 5000; }, 30000);
        state.SetIterationTime(citilogBenchCpu() - before);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
        // Hidden, the page empties its fields and closes its connections before the next show.
        page.hide();
        if (!filled || !QTest::qWaitFor([&] { return host->text().isEmpty(); }, 30000)) {
            state.SkipWithError("the fields were not filled, or not emptied when hidden");
            return;
        }
    }
    state.counters["wall_ms"] = benchmark::Counter(wall * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CitilogPageShownToFilled)->UseManualTime()->Unit(benchmark::kMillisecond);

size_t citilogBenchAppend(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

CURLcode citilogBenchTrust(CURL*, void* context, void* authority)
{
    const auto* file = static_cast<const std::string*>(authority);
    return SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(context), file->c_str(), nullptr) == 1
               ? CURLE_OK
               : CURLE_SSL_CACERT_BADFILE;
}

void BM_CurlGetAndParse(benchmark::State& state)
{
    vexor::test::CitilogSite& site = citilogBenchSite();
    if (!site.problem.empty()) {
        state.SkipWithError(site.problem.c_str());
        return;
    }
    const std::string url = std::string("https://127.0.0.1") + vexor::test::kCitilogSiteConfig;
    const std::string credentials = std::string("op:") + vexor::test::kCitilogSitePassword;
    const std::string authority = site.authorityFile();
    for (auto _ : state) {
        const double before = citilogBenchCpu();
        CURL* easy = curl_easy_init();
        std::string body;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // The same trust as the client's: libcurl's own bundle and the site's authority beside it.
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &citilogBenchTrust);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &authority);
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(easy, CURLOPT_USERPWD, credentials.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &citilogBenchAppend);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        long status = 0;
        const bool ok = curl_easy_perform(easy) == CURLE_OK &&
                        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
        curl_easy_cleanup(easy);
        const nlohmann::json settings = nlohmann::json::parse(body, nullptr, false);
        const bool read = ok && settings.is_object() && settings.value("citilogHost", std::string()) == "T" &&
                          settings.value("citilogPort", 0) == 5000;
        state.SetIterationTime(citilogBenchCpu() - before);
        if (!read) {
            state.SkipWithError("the GET failed or its body did not hold both fields");
            return;
        }
    }
}
BENCHMARK(BM_CurlGetAndParse)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
