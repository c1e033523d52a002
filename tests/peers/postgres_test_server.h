// A throw-away PostgreSQL server for the tests that need a real database (the database connection and its
// dialogs, the recording-server stand-in's person database): a fresh cluster in a temporary folder, TLS with
// a self-signed certificate, password (SCRAM) log-in only, listening on 127.0.0.1 at a free port. Started
// from Debian's own PostgreSQL programs; when the tests run as root the server runs as the "postgres" user,
// since PostgreSQL refuses to run as root (as root of a user namespace that maps root alone, as a plain user
// of a user namespace of its own).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexor::test {

class PostgresTestServer {
public:
    // Starts a server; null with the reason in error when that fails. missingProgram tells apart a
    // machine without PostgreSQL (the caller may skip) from a failure.
    static std::unique_ptr<PostgresTestServer> start(std::string& error, bool& missingProgram);
    ~PostgresTestServer();
    PostgresTestServer(const PostgresTestServer&) = delete;
    PostgresTestServer& operator=(const PostgresTestServer&) = delete;

    uint16_t port() const { return port_; }
    const std::string& adminUser() const { return adminUser_; }
    const std::string& adminPassword() const { return adminPassword_; }
    // The server's certificate (its own authority), for clients that verify it.
    const std::string& certificateFile() const { return certificateFile_; }
    // The server's log; every connection attempt and log-in is written to it.
    std::string logFile() const { return baseFolder_ + "/server.log"; }

private:
    PostgresTestServer() = default;

    std::string binFolder_;
    std::string baseFolder_;
    std::string dataFolder_;
    std::string certificateFile_;
    std::string adminUser_ = "vexor_admin";
    std::string adminPassword_;
    uint16_t port_ = 0;
    // What the server's programs run under when the tests run as root: runuser as "postgres", or unshare
    // as a plain user of a user namespace of their own; empty otherwise.
    std::vector<std::string> runuser_;
    bool asPostgresUser_ = false;
    bool running_ = false;
};

}  // namespace vexor::test
