// One reused libcurl easy handle that fetches a URL into a string over HTTP/1.1 and a kept-alive
// connection: the reference of the benchmarks that measure the client's HTTP stack, as a careful engineer
// would fetch without it.
//
//   BenchCurlFetch fetch(server.url());
//   std::string body;
//   for (auto _ : state) { if (!fetch.get(body)) { state.SkipWithError("transfer failed"); break; } ... }
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <utility>

class BenchCurlFetch {
public:
    explicit BenchCurlFetch(std::string url) : easy_(curl_easy_init()), url_(std::move(url))
    {
        curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &BenchCurlFetch::append);
    }
    ~BenchCurlFetch() { curl_easy_cleanup(easy_); }
    BenchCurlFetch(const BenchCurlFetch&) = delete;
    BenchCurlFetch& operator=(const BenchCurlFetch&) = delete;

    // The body of a 200 reply replaces the string's content; false after any other outcome.
    bool get(std::string& body)
    {
        body.clear();
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body);
        long status = 0;
        return curl_easy_perform(easy_) == CURLE_OK &&
               curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    }

private:
    static size_t append(char* data, size_t size, size_t count, void* target)
    {
        static_cast<std::string*>(target)->append(data, size * count);
        return size * count;
    }

    CURL* easy_;
    std::string url_;
};
