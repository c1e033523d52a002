// A collection of 10,000 edge servers (about 2 MB of JSON) loaded from lighttpd on 127.0.0.1: through a
// repository's reload (CurlClient, the member-map reader, records copied into a table model with one row
// insertion) against the reference a careful engineer would write without the repository: one reused
// libcurl easy handle fetching into a string and nlohmann::json::parse of it. Both are synchronous over
// one kept-alive connection; the reference stops at the parsed document, so the ratio is the price of
// typed records in a Qt model.
//
// Needs /usr/sbin/lighttpd; run: build/bench/repository_load_bench
#include "common/http/client/http_curl_client.h"
#include "common/repositories/repositories_openapi.h"
#include "common/repositories/repositories_table_model.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

extern char** environ;

namespace {

constexpr int kRecords = 10000;

std::string collectionText()
{
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < kRecords; ++i) {
        items.push_back({{"id", "server-" + std::to_string(i)},
                         {"href", "/edge/servers/server-" + std::to_string(i)},
                         {"type", "edgeservers"},
                         {"name", "Edge server " + std::to_string(i)},
                         {"host", "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256)},
                         {"username", "admin"},
                         {"port", 443 + i % 7},
                         {"retention", 168},
                         {"bandwidth", 10000000},
                         {"authorised", i % 2 == 0},
                         {"threshold", 120}});
    }
    return nlohmann::json{{"count", kRecords}, {"items", items}}.dump();
}

// lighttpd serving the collection as one file, for the whole program.
class LoadBenchServer {
public:
    LoadBenchServer()
    {
        char folder[] = "/tmp/vexor-repository-bench-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            return;
        }
        folder_ = folder;
        ::mkdir((folder_ + "/www").c_str(), 0700);
        std::ofstream(folder_ + "/www/servers.json") << collectionText();
        port_ = freePort();
        std::ofstream(folder_ + "/lighttpd.conf")
            << "server.document-root = \"" << folder_ << "/www\"\nserver.bind = \"127.0.0.1\"\nserver.port = " << port_
            << "\nserver.max-keep-alive-requests = 1000000\nserver.errorlog = \"" << folder_ << "/error.log\"\n";
        const std::string conf = folder_ + "/lighttpd.conf";
        char* argv[] = {const_cast<char*>("lighttpd"), const_cast<char*>("-D"), const_cast<char*>("-f"),
                        const_cast<char*>(conf.c_str()), nullptr};
        if (::posix_spawn(&pid_, "/usr/sbin/lighttpd", nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
            return;
        }
        for (int i = 0; i < 500 && !listening(); ++i) {
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 10);
        }
    }
    ~LoadBenchServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (!folder_.empty()) {
            for (const char* name : {"/www/servers.json", "/lighttpd.conf", "/error.log"}) {
                ::unlink((folder_ + name).c_str());
            }
            ::rmdir((folder_ + "/www").c_str());
            ::rmdir(folder_.c_str());
        }
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/servers.json"; }
    bool ok() const { return pid_ > 0; }

private:
    static uint16_t freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }
    bool listening() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return ok;
    }

    std::string folder_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

LoadBenchServer& loadServer()
{
    static LoadBenchServer instance;
    return instance;
}

void RepositoryReload(benchmark::State& state)
{
    if (!loadServer().ok()) {
        state.SkipWithError("lighttpd did not start");
        return;
    }
    auto model =
        std::make_unique<vms_common::repositories::TableModel<vms_common::data_dict::resources::EdgeServers>>();
    auto* view = model.get();
    auto repository = vms_common::openapi::makeRepository(std::make_shared<vms_common::http::client::CurlClient>(true),
                                                          std::move(model));
    for (auto _ : state) {
        vms_common::data_dict::resources::ErrorResponse error;
        if (!repository->reload(loadServer().url(), "application/json", error) || view->count() != kRecords) {
            state.SkipWithError("reload failed");
            return;
        }
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(RepositoryReload)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t loadBenchAppend(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void CurlAndJsonParse(benchmark::State& state)
{
    if (!loadServer().ok()) {
        state.SkipWithError("lighttpd did not start");
        return;
    }
    CURL* easy = curl_easy_init();
    std::string body;
    const std::string url = loadServer().url();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &loadBenchAppend);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        body.clear();
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
            state.SkipWithError("transfer failed");
            break;
        }
        const nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
        if (document.is_discarded() || document["items"].size() != kRecords) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    curl_easy_cleanup(easy);
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(CurlAndJsonParse)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
