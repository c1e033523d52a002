#include "tests/peers/postgres_test_server.h"

#include "common/system/os/os_utilities.h"
#include "tests/common/test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

namespace vexor::test {

namespace {

namespace fs = std::filesystem;

// The newest installed PostgreSQL's program folder; empty when there is none.
std::string postgresBinFolder()
{
    std::string best;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string bin = entry.path().string() + "/bin";
        if (access((bin + "/initdb").c_str(), X_OK) == 0 && access((bin + "/pg_ctl").c_str(), X_OK) == 0 &&
            (best.empty() || std::stoi(entry.path().filename().string()) >
                                 std::stoi(fs::path(best).parent_path().filename().string()))) {
            best = bin;
        }
    }
    return best;
}

uint16_t postgresFreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

std::string randomPassword()
{
    std::random_device device;
    std::string text = "Pw-";
    for (int i = 0; i < 20; ++i) {
        text += "abcdefghijkmnpqrstuvwxyz23456789"[device() % 32];
    }
    return text;
}

void appendToFile(const std::string& path, const std::string& text)
{
    writeFile(path, readFile(path) + text);
}

// Whether this process's user namespace maps the user id: as root of a namespace of its own (the network
// namespace of a test, made with unshare -rn), only root itself is mapped, and no other user can be
// switched to.
bool postgresUserMapped(uid_t uid)
{
    const std::string map = readFile("/proc/self/uid_map");
    std::istringstream lines(map);
    unsigned long inside = 0;
    unsigned long outside = 0;
    unsigned long count = 0;
    while (lines >> inside >> outside >> count) {
        if (uid >= inside && uid - inside < count) {
            return true;
        }
    }
    return false;
}

// A user id that is not root inside a user namespace of its own, which PostgreSQL takes for its owner.
constexpr unsigned kPostgresInnerUid = 1000;

}  // namespace

std::unique_ptr<PostgresTestServer> PostgresTestServer::start(std::string& error, bool& missingProgram)
{
    missingProgram = false;
    std::unique_ptr<PostgresTestServer> server(new PostgresTestServer());
    server->binFolder_ = postgresBinFolder();
    const std::string openssl = findProgram("openssl");
    if (server->binFolder_.empty() || openssl.empty()) {
        missingProgram = true;
        error = server->binFolder_.empty() ? "PostgreSQL server programs not installed" : "openssl missing";
        return nullptr;
    }

    // PostgreSQL will not run as root: then the cluster belongs to the "postgres" user, in a folder it
    // can reach (the test's own temporary folders are closed to other users). Where that user cannot be
    // switched to (root of a user namespace that maps root alone), the server's programs run as a plain user
    // of a user namespace of their own instead, in which this process's files are that user's.
    uid_t ownerUid = geteuid();
    gid_t ownerGid = getegid();
    std::string runuser;
    if (ownerUid == 0) {
        const passwd* account = getpwnam("postgres");
        if (account != nullptr && postgresUserMapped(account->pw_uid)) {
            runuser = findProgram("runuser");
            for (const char* known : {"/usr/sbin/runuser", "/sbin/runuser"}) {
                if (runuser.empty() && access(known, X_OK) == 0) {
                    runuser = known;
                }
            }
            if (!runuser.empty()) {
                ownerUid = account->pw_uid;
                ownerGid = account->pw_gid;
                server->asPostgresUser_ = true;
                server->runuser_ = {runuser, "-u", "postgres", "--"};
            }
        }
        if (runuser.empty()) {
            const std::string unshare = findProgram("unshare");
            if (unshare.empty()) {
                missingProgram = true;
                error = "no postgres user, runuser or unshare to run the server as another user than root";
                return nullptr;
            }
            const std::string inner = std::to_string(kPostgresInnerUid);
            server->runuser_ = {unshare, "--map-user=" + inner, "--map-group=" + inner, "--"};
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(server->asPostgresUser_ || !tmp || !*tmp ? "/tmp" : tmp) + "/vexor-pg-XXXXXX";
    if (mkdtemp(base.data()) == nullptr) {
        error = "mkdtemp failed";
        return nullptr;
    }
    server->baseFolder_ = base;
    server->dataFolder_ = base + "/data";
    const auto run = [&](std::vector<std::string> command) {
        command.insert(command.begin(), server->runuser_.begin(), server->runuser_.end());
        const std::string program = command.front();
        command.erase(command.begin());
        return kova::executeProcessAndWait(program, command);
    };

    server->adminPassword_ = randomPassword();
    const std::string passwordFile = base + "/admin.pw";
    const std::string keyFile = base + "/server.key";
    server->certificateFile_ = base + "/server.crt";
    writeFile(passwordFile, server->adminPassword_ + "\n");
    if (kova::executeProcessAndWait(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                                              "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", keyFile, "-out",
                                              server->certificateFile_, "-days", "2", "-subj", "/CN=localhost",
                                              "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"}) != 0) {
        error = "openssl could not make the server certificate";
        return nullptr;
    }
    for (const std::string& path : {base, passwordFile, keyFile, server->certificateFile_}) {
        if (::chown(path.c_str(), ownerUid, ownerGid) != 0 || ::chmod(path.c_str(), path == base ? 0700 : 0600) != 0) {
            error = "cannot hand " + path + " to the server's user";
            return nullptr;
        }
    }

    if (run({server->binFolder_ + "/initdb", "-D", server->dataFolder_, "-U", server->adminUser_,
             "--pwfile=" + passwordFile, "--auth=scram-sha-256", "-E", "UTF8", "--locale=C", "--no-sync",
             "--no-instructions"}) != 0) {
        error = "initdb failed";
        return nullptr;
    }
    server->port_ = postgresFreePort();
    appendToFile(server->dataFolder_ + "/postgresql.conf",
                 "\nlisten_addresses = '127.0.0.1'\nport = " + std::to_string(server->port_) +
                     "\nunix_socket_directories = ''\nssl = on\nssl_cert_file = '" + server->certificateFile_ +
                     "'\nssl_key_file = '" + keyFile + "'\nfsync = off\nmax_connections = 40\nlog_connections = on\n");
    // TLS connections only: a client that does not ask for TLS is turned away.
    writeFile(server->dataFolder_ + "/pg_hba.conf", "hostssl all all 127.0.0.1/32 scram-sha-256\n");

    if (run({server->binFolder_ + "/pg_ctl", "-D", server->dataFolder_, "-l", base + "/server.log", "-w", "-t", "60",
             "start"}) != 0) {
        error = "the server did not start: " + readFile(base + "/server.log");
        return nullptr;
    }
    server->running_ = true;
    return server;
}

PostgresTestServer::~PostgresTestServer()
{
    if (running_) {
        std::vector<std::string> command = {binFolder_ + "/pg_ctl", "-D", dataFolder_, "-m", "immediate", "-w", "stop"};
        command.insert(command.begin(), runuser_.begin(), runuser_.end());
        const std::string program = command.front();
        command.erase(command.begin());
        kova::executeProcessAndWait(program, command);
    }
    if (!baseFolder_.empty()) {
        std::error_code ec;
        fs::remove_all(baseFolder_, ec);
    }
}

}  // namespace vexor::test
