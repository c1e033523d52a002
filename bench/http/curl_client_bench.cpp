// 1,000 GETs of a 1 KiB file from lighttpd on 127.0.0.1, with 1 or 32 requests in flight: through the
// asynchronous CurlClient (a request object and a callback per request, easy handles kept for the next, one
// worker) against a plain loop over libcurl's own multi interface that reuses its easy handles. Both keep
// connections alive. Counters: requests per second and the latency of a request (queued to completed),
// p50 and p99, in microseconds.
//
// Needs /usr/sbin/lighttpd; run: build/bench/http_bench --benchmark_filter=Curl
#include "bench/bench_lighttpd.h"
#include "common/http/client/http_curl_client.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRequests = 1000;

// lighttpd serving one 1 KiB file, for the whole program.
BenchLighttpd& server()
{
    static BenchLighttpd instance("1k.bin", std::string(1024, 'k'), "server.max-connections = 1024\n");
    return instance;
}

// Over every measured round: requests per second, and the latency percentiles of all requests.
struct Figures {
    std::vector<double> latencies;
    double seconds = 0;
    int rounds = 0;

    void add(const std::vector<double>& round, double roundSeconds)
    {
        latencies.insert(latencies.end(), round.begin(), round.end());
        seconds += roundSeconds;
        ++rounds;
    }
    void report(benchmark::State& state)
    {
        if (rounds == 0) {
            return;
        }
        std::sort(latencies.begin(), latencies.end());
        state.counters["req_per_s"] = rounds * kRequests / seconds;
        state.counters["p50_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    }
};

// A round that opens the connections and is not counted, then a counted round an iteration; `round(counted)`
// is false on a failed request, which ends the benchmark with an error.
template <typename Round>
void runRounds(benchmark::State& state, Figures& figures, Round& round)
{
    bool failed = !round(false);
    if (!failed) {
        for (auto _ : state) {
            if (!round(true)) {
                failed = true;
                break;
            }
        }
    }
    if (failed) {
        state.SkipWithError("failed requests");
    } else {
        figures.report(state);
    }
}

void BM_CurlClient(benchmark::State& state)
{
    if (!server().ok()) {
        state.SkipWithError("lighttpd did not start");
        return;
    }
    const int inFlight = static_cast<int>(state.range(0));
    const std::string url = server().url();
    vms_common::http::client::CurlClient client;
    Figures figures;
    // One round: kRequests GETs with inFlight of them on their way at a time. False on a failed request.
    const auto round = [&](bool counted) {
        std::mutex mutex;
        std::condition_variable finished;
        std::vector<double> latencies;
        latencies.reserve(kRequests);
        int started = 0;
        int done = 0;
        int failures = 0;
        std::function<void()> startOne;
        startOne = [&] {
            // Called with the mutex held.
            ++started;
            const Clock::time_point queued = Clock::now();
            client.execute(std::make_unique<vms_common::http::client::Request>(url),
                           [&, queued](const vms_common::http::client::Response& response) {
                               std::lock_guard<std::mutex> lock(mutex);
                               latencies.push_back(
                                   std::chrono::duration<double, std::micro>(Clock::now() - queued).count());
                               failures += response.status != 200 || response.body.size() != 1024;
                               ++done;
                               if (started < kRequests) {
                                   startOne();
                               }
                               if (done == kRequests) {
                                   finished.notify_all();
                               }
                           });
        };
        const Clock::time_point begin = Clock::now();
        {
            std::unique_lock<std::mutex> lock(mutex);
            for (int i = 0; i < inFlight; ++i) {
                startOne();
            }
            finished.wait(lock, [&] { return done == kRequests; });
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        if (counted) {
            figures.add(latencies, seconds);
        }
        return failures == 0;
    };
    runRounds(state, figures, round);
}

size_t referenceWrite(char*, size_t size, size_t count, void* data)
{
    *static_cast<size_t*>(data) += size * count;
    return size * count;
}

void BM_CurlMultiLoop(benchmark::State& state)
{
    if (!server().ok()) {
        state.SkipWithError("lighttpd did not start");
        return;
    }
    const int inFlight = static_cast<int>(state.range(0));
    const std::string url = server().url();
    curl_global_init(CURL_GLOBAL_ALL);
    CURLM* multi = curl_multi_init();
    struct Slot {
        CURL* easy = nullptr;
        Clock::time_point queued;
        size_t bytes = 0;
    };
    std::vector<Slot> slots(static_cast<size_t>(inFlight));
    for (Slot& slot : slots) {
        slot.easy = curl_easy_init();
        curl_easy_setopt(slot.easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(slot.easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(slot.easy, CURLOPT_WRITEFUNCTION, referenceWrite);
        curl_easy_setopt(slot.easy, CURLOPT_WRITEDATA, &slot.bytes);
        curl_easy_setopt(slot.easy, CURLOPT_PRIVATE, &slot);
        curl_easy_setopt(slot.easy, CURLOPT_NOSIGNAL, 1L);
    }
    Figures figures;
    const auto round = [&](bool counted) {
        std::vector<double> latencies;
        latencies.reserve(kRequests);
        int started = 0;
        int done = 0;
        int failures = 0;
        const auto startSlot = [&](Slot& slot) {
            slot.bytes = 0;
            slot.queued = Clock::now();
            curl_multi_add_handle(multi, slot.easy);
            ++started;
        };
        const Clock::time_point begin = Clock::now();
        for (Slot& slot : slots) {
            startSlot(slot);
        }
        while (done < kRequests) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                Slot* slot = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &slot);
                long code = 0;
                curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &code);
                failures += message->data.result != CURLE_OK || code != 200 || slot->bytes != 1024;
                latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - slot->queued).count());
                ++done;
                curl_multi_remove_handle(multi, slot->easy);
                if (started < kRequests) {
                    startSlot(*slot);
                }
            }
            if (done < kRequests) {
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        if (counted) {
            figures.add(latencies, seconds);
        }
        return failures == 0;
    };
    runRounds(state, figures, round);
    for (Slot& slot : slots) {
        curl_easy_cleanup(slot.easy);
    }
    curl_multi_cleanup(multi);
    curl_global_cleanup();
}

// An iteration is a round of kRequests GETs (after a round that is not counted): its process CPU time
// counts the client's worker thread too, and the counters give the rate and the latencies.
BENCHMARK(BM_CurlClient)->Arg(1)->Arg(32)->Iterations(10)->MeasureProcessCPUTime();
BENCHMARK(BM_CurlMultiLoop)->Arg(1)->Arg(32)->Iterations(10)->MeasureProcessCPUTime();

}  // namespace
