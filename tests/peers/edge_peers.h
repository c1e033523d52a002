// The edge-recording service played for the tests: tests/peers/edge_standin.py (aiohttp) on 127.0.0.1, over
// TLS with a certificate the test made (its authority trusted through SSL_CERT_FILE) or plain HTTP. Cameras
// are scripted (recordings, search results revealed one per poll, sync steps one per poll), single replies
// can be scripted, the REST collections "edge/requests", "edge/servers" and each server's "devices" are kept
// in memory (read back with collection()), and every request is logged with its arrival and reply times.
//
//   TempDir dir;
//   makeTestCertificates(dir.path(), "IP:127.0.0.1,DNS:localhost");
//   EdgeStandin edge({dir.file("server.pem"), dir.file("server.key")});
//   edge.setCamera(R"({"server":7,"device":5,"recordings":[...]})");
//   ... requests to https://127.0.0.1:<edge.port()>/edge/recordings/7/5 ...
//   for (const auto& r : edge.requests()) { r.method, r.path, r.header("vexor-originid"), r.time, r.replied }
#pragma once

#include "tests/peers/peer_process.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexor::test {

class EdgeStandin {
public:
    struct Options {
        std::string certificate;  // with key: HTTPS; empty: plain HTTP
        std::string key;
        uint16_t port = 0;  // 0: any free port
        std::string user;  // with password: Basic authentication asked on every edge route
        std::string password;
        std::string token;  // the collection routes ask for "Bearer <token>"; empty: no check
    };
    struct Recorded {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        double time = 0;  // arrival, seconds of the stand-in's monotonic clock
        double replied = 0;  // when the reply was handed over; 0 while the reply is under way
        // The value of the first header of that name (exact case); "" when absent.
        std::string header(const std::string& name) const;
    };

    explicit EdgeStandin(const Options& options);

    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    // A camera's whole state: {"server", "device", "recordings", "search_results", "sync_steps",
    // "request_state", "sync_state"}.
    bool setCamera(const std::string& cameraJson);
    // The next `times` requests of that method and path (-1: all) get this reply after delayMs.
    bool script(const std::string& method, const std::string& path, int status, const std::string& body, int times = 1,
                int delayMs = 0);
    // An in-memory collection's whole content ("/edge/requests", "/edge/servers/42/devices"): a JSON array.
    bool setCollection(const std::string& path, const std::string& itemsJson);
    // Its content as the stand-in holds it now, a JSON array ("[]" when unknown or unreachable).
    std::string collection(const std::string& path);
    std::vector<Recorded> requests();
    // The logged requests of that method whose path begins with the prefix.
    std::vector<Recorded> requests(const std::string& method, const std::string& pathPrefix);

private:
    std::unique_ptr<PeerProcess> process_;
    uint16_t port_ = 0;
    uint16_t controlPort_ = 0;
};

}  // namespace vexor::test
