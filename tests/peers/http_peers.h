// The HTTP peers of the client's tests, each a real program run on 127.0.0.1 for one test:
// - HttpStandin: our aiohttp stand-in of the authentication service and of plain routes
//   (tests/peers/http_standin.py), optionally on a local socket and with Negotiate through GSS-API; seeded,
//   it also plays the user-management service's REST collections and their notification websocket;
// - LighttpdPeer: lighttpd with a Digest-protected folder and plain files;
// - OpenSslServer: "openssl s_server -www" with a certificate from makeTestCertificates;
// - KerberosRealm: an MIT Kerberos KDC with a test realm, a service key for HTTP/localhost and a user
//   whose ticket sits in a cache of its own.
// Each writes only below the folder it is given and stops its programs when it goes.
#pragma once

#include "tests/peers/peer_process.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexor::test {

// tests/peers of the source tree (found through VEXOR_TEST_DATA).
std::string peersDir();

// One request over a fresh connection to 127.0.0.1:port, written and read here without any of the
// project's clients (for driving peers). False when no reply came.
bool plainHttpExchange(uint16_t port, const std::string& method, const std::string& path, const std::string& body,
                       int& status, std::string& replyBody);

class HttpStandin {
public:
    // An operator the password login knows: its answer (a JSON object, the body of the 200 reply) goes to a
    // request with this user name and this password, or its double SHA-512 as "hashedpassword".
    struct Account {
        std::string username;
        std::string password;
        std::string answer;
    };
    struct Options {
        std::string unixPath;  // also listen on this local socket
        std::string keytab;  // Negotiate on /authentication/v1/sso with this service key
        std::string keyfile;  // the key file whose site set decrypts the single sign-on body
        std::string certificate;  // with key: HTTPS with this certificate chain (PEM)
        std::string key;
        uint16_t port = 0;  // 0: any free port
        // The address of that port (another host's, inside a network namespace); the control port stays on
        // 127.0.0.1.
        std::string host = "127.0.0.1";
        std::vector<std::string> environment;
        std::string seed;  // a seed file of the collections mode (see seed)
        uint16_t extraPort = 0;  // also serve everything on this port (the service's websocket port)
        // Append every write received (one JSON line each, passwords left out) to this file.
        std::string receivedLog;
        // When not empty, "/authentication/v1/basic" answers from these alone: 401 unless user name and
        // password match one. Handed over in the environment, never on the command line.
        std::vector<Account> accounts;
        // The stand-in gets SIGTERM when the thread that started it ends (setpriv --pdeathsig), so that a
        // program killed outright leaves no server behind.
        bool endWithParent = false;
        // The program below tests/peers that plays the service (the failover server's is
        // "failover/failover_standin.py", which takes the same options).
        std::string script = "http_standin.py";
        // Further arguments of the program, after the ones above.
        std::vector<std::string> arguments;
    };
    struct Recorded {
        std::string method;
        std::string path;
        // The request target as it arrived, percent-encoding kept.
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        double time = 0;  // arrival, in seconds of the stand-in's monotonic clock
        // The value of the first header of that name (exact case); "" when absent.
        std::string header(const std::string& name) const;
    };

    HttpStandin() : HttpStandin(Options()) {}
    explicit HttpStandin(const Options& options);

    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    // The stand-in's process id; -1 when it did not start.
    int pid() const { return process_ ? process_->pid() : -1; }
    std::string url(const std::string& path) const;
    // From now on the path answers with this status, body and headers (a JSON object of names to values),
    // delayMs milliseconds after the request has arrived.
    bool script(const std::string& path, int status, const std::string& body, const std::string& headers = "{}",
                int delayMs = 0);
    std::vector<Recorded> requests();

    // ---- Collections mode (http_standin.py tells the routes)
    // Replaces every collection: {"collections": {"<path>": {"type": "<name>", "items": [...]}},
    // "resets": {"<user id>": "<base64 answer>"}}. The notification websocket is on the same port ("wss://").
    bool seed(const std::string& seedJson);
    // The next times (-1: every) requests of that method and exact path answer with status and body.
    bool fail(const std::string& method, const std::string& path, int status, const std::string& body, int times = 1);
    // {"collections": ..., "passwords": {"<user id>": "<last password set>"}}; null when it did not answer.
    std::string state();
    // Replaces the items of one collection (a JSON array), as the service's own changes do: the notification
    // sockets subscribed to the type hear of each item added, changed or removed.
    bool setItems(const std::string& path, const std::string& type, const std::string& itemsJson);
    // Sends the text to every open notification socket; the number of sockets that got it (-1: no answer).
    int push(const std::string& text);
    // Closes every open notification socket, as a server going away does; the number closed (-1: no answer).
    int dropSockets();
    // A request of another client (no origin id, no credentials) over the plain control port.
    bool otherClient(const std::string& method, const std::string& path, const std::string& body, int& status,
                     std::string& replyBody);

private:
    std::unique_ptr<PeerProcess> process_;
    uint16_t port_ = 0;
    uint16_t controlPort_ = 0;  // plain HTTP; the same as port_ without TLS
    bool tls_ = false;
};

// In folder: ca.pem (a throw-away authority), server.pem and server.key (signed by it) with the given
// subjectAltName ("IP:127.0.0.1,DNS:localhost").
bool makeTestCertificates(const std::string& folder, const std::string& subjectAltNames);
// The same one authority lower: root.pem (a throw-away root), ca.pem (an intermediate authority the root
// signed) and server.pem signed by ca.pem, which alone does not reach a root.
bool makeTestCertificatesUnderIntermediate(const std::string& folder, const std::string& subjectAltNames);

class OpenSslServer {
public:
    // options go on s_server's command line after the certificate ("-tls1_2", "-cipher", ...).
    OpenSslServer(const std::string& certificate, const std::string& key, const std::vector<std::string>& options = {});
    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }

private:
    std::unique_ptr<PeerProcess> process_;
    uint16_t port_ = 0;
};

class LighttpdPeer {
public:
    static constexpr const char* kUser = "admin";
    static constexpr const char* kPassword = "secret";
    static constexpr const char* kRealm = "vexor";
    static constexpr const char* kSecret = "top secret";  // the content of /protected/secret.txt

    // Serves folder/www: /files/1k.bin (1024 bytes), /files/hello.txt ("hello"), and /protected/secret.txt
    // behind Digest (kUser, kPassword).
    explicit LighttpdPeer(const std::string& folder);
    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }

private:
    std::unique_ptr<PeerProcess> process_;
    uint16_t port_ = 0;
};

class KerberosRealm {
public:
    static constexpr const char* kRealm = "VEXOR.TEST";
    static constexpr const char* kUser = "alice";

    explicit KerberosRealm(const std::string& folder);
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    // KRB5_CONFIG and KRB5CCNAME with the user's ticket.
    std::vector<std::pair<std::string, std::string>> clientEnvironment() const;
    const std::string& config() const { return config_; }
    const std::string& serviceKeytab() const { return serviceKeytab_; }

private:
    bool fail(const std::string& text);

    std::unique_ptr<PeerProcess> kdc_;
    std::string config_;
    std::string cache_;
    std::string serviceKeytab_;
    bool ok_ = false;
    std::string error_;
};

}  // namespace vexor::test
