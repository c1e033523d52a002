#include "tests/peers/http_peers.h"

#include "tests/common/test_support.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vexor::test {

namespace {

using namespace std::chrono_literals;

void peersWriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string peersBase64Decode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        const std::size_t digit = alphabet.find(c);
        if (digit == std::string::npos) {
            break;
        }
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

}  // namespace

std::string peersDir()
{
    return dataDir() + "/../peers";
}

bool plainHttpExchange(uint16_t port, const std::string& method, const std::string& path, const std::string& body,
                       int& status, std::string& replyBody)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return false;
    }
    const std::string request = method + " " + path +
                                " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[16384];
    while (true) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 10000) <= 0) {
            break;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            break;
        }
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const std::size_t headEnd = reply.find("\r\n\r\n");
    if (reply.compare(0, 5, "HTTP/") != 0 || headEnd == std::string::npos || reply.size() < 12) {
        return false;
    }
    status = std::atoi(reply.c_str() + 9);
    replyBody = reply.substr(headEnd + 4);
    return true;
}

// ---- HttpStandin ------------------------------------------------------------------------------------------

HttpStandin::HttpStandin(const Options& options)
{
    std::vector<std::string> arguments{peersDir() + "/" + options.script};
    if (!options.unixPath.empty()) {
        arguments.insert(arguments.end(), {"--unix", options.unixPath});
    }
    if (!options.keytab.empty()) {
        arguments.insert(arguments.end(), {"--keytab", options.keytab});
    }
    if (!options.keyfile.empty()) {
        arguments.insert(arguments.end(), {"--keyfile", options.keyfile});
    }
    if (!options.certificate.empty()) {
        arguments.insert(arguments.end(), {"--cert", options.certificate, "--key", options.key});
        tls_ = true;
    }
    if (options.port != 0) {
        arguments.insert(arguments.end(), {"--port", std::to_string(options.port)});
    }
    if (options.host != "127.0.0.1") {
        arguments.insert(arguments.end(), {"--host", options.host});
    }
    if (options.extraPort != 0) {
        arguments.insert(arguments.end(), {"--extra-port", std::to_string(options.extraPort)});
    }
    if (!options.seed.empty()) {
        arguments.insert(arguments.end(), {"--seed", options.seed});
    }
    if (!options.receivedLog.empty()) {
        arguments.insert(arguments.end(), {"--received-log", options.receivedLog});
    }
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment = options.environment;
    if (!options.accounts.empty()) {
        nlohmann::json accounts = nlohmann::json::array();
        for (const Account& account : options.accounts) {
            nlohmann::json answer = nlohmann::json::parse(account.answer, nullptr, false);
            accounts.push_back({{"username", account.username},
                                {"password", account.password},
                                {"answer", answer.is_discarded() ? nlohmann::json::object() : answer}});
        }
        environment.push_back("VEXOR_STANDIN_ACCOUNTS=" +
                              accounts.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    std::string program = "/usr/bin/python3";
    const std::string setpriv = options.endWithParent ? findProgram("setpriv") : std::string();
    if (!setpriv.empty()) {
        arguments.insert(arguments.begin(), {"--pdeathsig", "TERM", program});
        program = setpriv;
    }
    process_ = std::make_unique<PeerProcess>(program, arguments, environment);
    const std::string control = process_->waitForLine("CONTROL ", 20s);
    const std::string line = control.empty() ? std::string() : process_->waitForLine("PORT ", 20s);
    if (!line.empty()) {
        controlPort_ = static_cast<uint16_t>(std::atoi(control.c_str() + 8));
        port_ = static_cast<uint16_t>(std::atoi(line.c_str() + 5));
    }
}

std::string HttpStandin::url(const std::string& path) const
{
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

bool HttpStandin::script(const std::string& path, int status, const std::string& body, const std::string& headers,
                         int delayMs)
{
    nlohmann::json entry;
    entry["path"] = path;
    entry["status"] = status;
    entry["body"] = body;
    entry["headers"] = nlohmann::json::parse(headers);
    entry["delay"] = delayMs;
    int replyStatus = 0;
    std::string reply;
    return plainHttpExchange(controlPort_, "POST", "/_script", entry.dump(), replyStatus, reply) && replyStatus == 200;
}

std::string HttpStandin::Recorded::header(const std::string& name) const
{
    for (const auto& pair : headers) {
        if (pair.first == name) {
            return pair.second;
        }
    }
    return std::string();
}

std::vector<HttpStandin::Recorded> HttpStandin::requests()
{
    std::vector<Recorded> result;
    int status = 0;
    std::string reply;
    if (!plainHttpExchange(controlPort_, "GET", "/_requests", "", status, reply) || status != 200) {
        return result;
    }
    for (const auto& item : nlohmann::json::parse(reply)) {
        Recorded recorded;
        recorded.method = item.at("method").get<std::string>();
        recorded.path = item.at("path").get<std::string>();
        recorded.target = item.value("target", std::string());
        for (const auto& pair : item.at("headers")) {
            recorded.headers.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
        }
        recorded.body = peersBase64Decode(item.at("body").get<std::string>());
        recorded.time = item.value("time", 0.0);
        result.push_back(std::move(recorded));
    }
    return result;
}

bool HttpStandin::seed(const std::string& seedJson)
{
    int status = 0;
    std::string reply;
    return plainHttpExchange(controlPort_, "POST", "/_seed", seedJson, status, reply) && status == 200;
}

bool HttpStandin::fail(const std::string& method, const std::string& path, int status, const std::string& body,
                       int times)
{
    const nlohmann::json entry = {
        {"method", method}, {"path", path}, {"status", status}, {"body", body}, {"times", times}};
    int replyStatus = 0;
    std::string reply;
    return plainHttpExchange(controlPort_, "POST", "/_fail", entry.dump(), replyStatus, reply) && replyStatus == 200;
}

bool HttpStandin::setItems(const std::string& path, const std::string& type, const std::string& itemsJson)
{
    const nlohmann::json items = nlohmann::json::parse(itemsJson, nullptr, false);
    if (!items.is_array()) {
        return false;
    }
    const nlohmann::json entry = {{"path", path}, {"type", type}, {"items", items}};
    int replyStatus = 0;
    std::string reply;
    return plainHttpExchange(controlPort_, "POST", "/_items", entry.dump(), replyStatus, reply) && replyStatus == 200;
}

int HttpStandin::push(const std::string& text)
{
    int status = 0;
    std::string reply;
    if (!plainHttpExchange(controlPort_, "POST", "/_push", nlohmann::json({{"text", text}}).dump(), status, reply) ||
        status != 200) {
        return -1;
    }
    const nlohmann::json answer = nlohmann::json::parse(reply, nullptr, false);
    return answer.is_object() && answer.value("sockets", -1) >= 0 ? answer.value("sockets", -1) : -1;
}

int HttpStandin::dropSockets()
{
    int status = 0;
    std::string reply;
    if (!plainHttpExchange(controlPort_, "POST", "/_drop", "{}", status, reply) || status != 200) {
        return -1;
    }
    const nlohmann::json answer = nlohmann::json::parse(reply, nullptr, false);
    return answer.is_object() && answer.value("sockets", -1) >= 0 ? answer.value("sockets", -1) : -1;
}

std::string HttpStandin::state()
{
    int status = 0;
    std::string reply;
    if (!plainHttpExchange(controlPort_, "GET", "/_state", "", status, reply) || status != 200) {
        return "null";
    }
    return reply;
}

bool HttpStandin::otherClient(const std::string& method, const std::string& path, const std::string& body, int& status,
                              std::string& replyBody)
{
    return plainHttpExchange(controlPort_, method, path, body, status, replyBody);
}

// ---- TLS ---------------------------------------------------------------------------------------------------

namespace {

// server.key and server.pem in folder, signed by the authority of caFile and caKey.
// Where the certificate steps' openssl writes what it says: a failed step is told there.
std::string peersCertificateLog(const std::string& folder)
{
    return folder + "/openssl.log";
}

bool peersSignServerCertificate(const std::string& openssl, const std::string& folder, const std::string& caFile,
                                const std::string& caKey, const std::string& subjectAltNames)
{
    const std::string key = folder + "/server.key";
    const std::string request = folder + "/server.csr";
    const std::string extensions = folder + "/server.ext";
    const std::string certificate = folder + "/server.pem";
    if (runLogged(openssl,
                  {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
                   "/CN=vexor-test-server", "-keyout", key, "-out", request},
                  peersCertificateLog(folder)) != 0) {
        return false;
    }
    peersWriteFile(extensions, "subjectAltName=" + subjectAltNames + "\nbasicConstraints=CA:FALSE\n");
    return runLogged(openssl,
                     {"x509", "-req", "-in", request, "-CA", caFile, "-CAkey", caKey, "-CAcreateserial", "-days", "2",
                      "-extfile", extensions, "-out", certificate},
                     peersCertificateLog(folder)) == 0;
}

// A self-signed authority: file and key.
bool peersMakeRootAuthority(const std::string& openssl, const std::string& name, const std::string& file,
                            const std::string& key)
{
    return runLogged(openssl,
                     {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                      "2", "-subj", "/CN=" + name, "-keyout", key, "-out", file},
                     peersCertificateLog(std::filesystem::path(key).parent_path().string())) == 0;
}

}  // namespace

bool makeTestCertificates(const std::string& folder, const std::string& subjectAltNames)
{
    const std::string openssl = findProgram("openssl");
    if (openssl.empty()) {
        return false;
    }
    const std::string ca = folder + "/ca.pem";
    const std::string caKey = folder + "/ca.key";
    return peersMakeRootAuthority(openssl, "Vexor test CA", ca, caKey) &&
           peersSignServerCertificate(openssl, folder, ca, caKey, subjectAltNames);
}

bool makeTestCertificatesUnderIntermediate(const std::string& folder, const std::string& subjectAltNames)
{
    const std::string openssl = findProgram("openssl");
    if (openssl.empty()) {
        return false;
    }
    const std::string root = folder + "/root.pem";
    const std::string rootKey = folder + "/root.key";
    const std::string ca = folder + "/ca.pem";
    const std::string caKey = folder + "/ca.key";
    const std::string caRequest = folder + "/ca.csr";
    const std::string caExtensions = folder + "/ca.ext";
    if (!peersMakeRootAuthority(openssl, "Vexor test root", root, rootKey) ||
        runLogged(openssl,
                  {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
                   "/CN=Vexor test intermediate CA", "-keyout", caKey, "-out", caRequest},
                  peersCertificateLog(folder)) != 0) {
        return false;
    }
    peersWriteFile(caExtensions, "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
    if (runLogged(openssl,
                  {"x509", "-req", "-in", caRequest, "-CA", root, "-CAkey", rootKey, "-CAcreateserial", "-days", "2",
                   "-extfile", caExtensions, "-out", ca},
                  peersCertificateLog(folder)) != 0) {
        return false;
    }
    return peersSignServerCertificate(openssl, folder, ca, caKey, subjectAltNames);
}

OpenSslServer::OpenSslServer(const std::string& certificate, const std::string& key,
                             const std::vector<std::string>& options)
{
    const std::string openssl = findProgram("openssl");
    if (openssl.empty()) {
        return;
    }
    // s_server buffers what it prints when its output is a pipe, so the port is chosen here.
    const uint16_t port = freeLoopbackPort();
    std::vector<std::string> arguments{"s_server", "-accept",   "127.0.0.1:" + std::to_string(port),
                                       "-cert",    certificate, "-key",
                                       key,        "-www",      "-quiet"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    process_ = std::make_unique<PeerProcess>(openssl, arguments);
    if (waitForLoopbackPort(port, 20s)) {
        port_ = port;
    }
}

// ---- lighttpd ----------------------------------------------------------------------------------------------

LighttpdPeer::LighttpdPeer(const std::string& folder)
{
    const std::string lighttpd = findProgram("/usr/sbin/lighttpd");
    const std::string md5sum = findProgram("md5sum");
    if (lighttpd.empty()) {
        return;
    }
    ::mkdir((folder + "/www").c_str(), 0700);
    ::mkdir((folder + "/www/files").c_str(), 0700);
    ::mkdir((folder + "/www/protected").c_str(), 0700);
    peersWriteFile(folder + "/www/files/1k.bin", std::string(1024, 'k'));
    peersWriteFile(folder + "/www/files/hello.txt", "hello");
    peersWriteFile(folder + "/www/protected/secret.txt", kSecret);
    // htdigest lines are user:realm:MD5(user:realm:password); the digest comes from the system's md5sum
    // rather than the code under test.
    peersWriteFile(folder + "/pair.txt", std::string(kUser) + ":" + kRealm + ":" + kPassword);
    PeerProcess digest(md5sum, {folder + "/pair.txt"});
    const std::string line = digest.waitForLine("", 10s);
    peersWriteFile(folder + "/htdigest", std::string(kUser) + ":" + kRealm + ":" + line.substr(0, 32) + "\n");

    const uint16_t port = freeLoopbackPort();
    peersWriteFile(folder + "/lighttpd.conf",
                   "server.document-root = \"" + folder +
                       "/www\"\n"
                       "server.bind = \"127.0.0.1\"\n"
                       "server.port = " +
                       std::to_string(port) +
                       "\n"
                       "server.modules = (\"mod_auth\", \"mod_authn_file\")\n"
                       "server.errorlog = \"" +
                       folder +
                       "/error.log\"\n"
                       "server.max-keep-alive-requests = 100000\n"
                       "server.max-connections = 1024\n"
                       "mimetype.assign = (\".txt\" => \"text/plain\", \".bin\" => \"application/octet-stream\")\n"
                       "auth.backend = \"htdigest\"\n"
                       "auth.backend.htdigest.userfile = \"" +
                       folder +
                       "/htdigest\"\n"
                       "auth.require = ( \"/protected/\" => ( \"method\" => \"digest\", \"realm\" => \"" +
                       kRealm + "\", \"require\" => \"valid-user\" ) )\n");
    process_ = std::make_unique<PeerProcess>(lighttpd, std::vector<std::string>{"-D", "-f", folder + "/lighttpd.conf"});
    if (waitForLoopbackPort(port, 20s)) {
        port_ = port;
    }
}

// ---- Kerberos ----------------------------------------------------------------------------------------------

KerberosRealm::KerberosRealm(const std::string& folder)
{
    const std::string kdb5Util = findProgram("/usr/sbin/kdb5_util");
    const std::string kadmin = findProgram("/usr/sbin/kadmin.local");
    const std::string krb5kdc = findProgram("/usr/sbin/krb5kdc");
    const std::string kinit = findProgram("kinit");
    if (kdb5Util.empty() || kadmin.empty() || krb5kdc.empty() || kinit.empty()) {
        fail("Kerberos programs missing");
        return;
    }
    const std::string port = std::to_string(freeLoopbackPort());
    config_ = folder + "/krb5.conf";
    cache_ = folder + "/ticket.cache";
    serviceKeytab_ = folder + "/service.keytab";
    const std::string userKeytab = folder + "/user.keytab";
    const std::string kdcConfig = folder + "/kdc.conf";
    peersWriteFile(config_, std::string("[libdefaults]\n  default_realm = ") + kRealm +
                                "\n  dns_lookup_realm = false\n  dns_lookup_kdc = false\n  rdns = false\n"
                                "  dns_canonicalize_hostname = false\n  udp_preference_limit = 1\n"
                                "[realms]\n  " +
                                kRealm + " = {\n    kdc = 127.0.0.1:" + port +
                                "\n  }\n[domain_realm]\n  localhost = " + kRealm + "\n");
    peersWriteFile(kdcConfig, "[kdcdefaults]\n  kdc_ports = " + port + "\n  kdc_tcp_ports = " + port +
                                  "\n[realms]\n  " + kRealm + " = {\n    database_name = " + folder +
                                  "/principal\n    key_stash_file = " + folder + "/stash\n    acl_file = " + folder +
                                  "/kadm5.acl\n    kdc_listen = 127.0.0.1:" + port +
                                  "\n    kdc_tcp_listen = 127.0.0.1:" + port + "\n  }\n");
    const std::vector<std::string> environment{"KRB5_CONFIG=" + config_, "KRB5_KDC_PROFILE=" + kdcConfig,
                                               "KRB5CCNAME=FILE:" + cache_};
    if (runQuietly(kdb5Util, {"create", "-s", "-r", kRealm, "-P", "throwaway-master"}, environment) != 0) {
        fail("kdb5_util create failed");
        return;
    }
    for (const std::string& query :
         {std::string("addprinc -randkey HTTP/localhost"), std::string("addprinc -randkey ") + kUser,
          "ktadd -k " + serviceKeytab_ + " HTTP/localhost", "ktadd -k " + userKeytab + " " + kUser}) {
        if (runQuietly(kadmin, {"-q", query}, environment) != 0) {
            fail("kadmin.local " + query + " failed");
            return;
        }
    }
    kdc_ = std::make_unique<PeerProcess>(krb5kdc, std::vector<std::string>{"-n"}, environment);
    if (!waitForLoopbackPort(static_cast<uint16_t>(std::atoi(port.c_str())), 20s)) {
        fail("the KDC does not listen");
        return;
    }
    if (runQuietly(kinit, {"-k", "-t", userKeytab, kUser}, environment) != 0) {
        fail("kinit failed");
        return;
    }
    ok_ = true;
}

bool KerberosRealm::fail(const std::string& text)
{
    error_ = text;
    ok_ = false;
    return false;
}

std::vector<std::pair<std::string, std::string>> KerberosRealm::clientEnvironment() const
{
    return {{"KRB5_CONFIG", config_}, {"KRB5CCNAME", "FILE:" + cache_}};
}

}  // namespace vexor::test
