// One connection to an external PostgreSQL database over libpq, with plain, asynchronous and prepared
// queries. Used by the external database configuration to test what an administrator entered:
//
//   vms_common::Postgres::PGConnection connection(false, "localhost");
//   connection.host = kova::trim(enteredHost);
//   connection.port = enteredPort;
//   connection.user = enteredUser;
//   connection.password = enteredPassword;
//   bool ok = connection.connect("DatabaseConfigDlg") && connection.isConnected();
//
// The connection takes no lock: one thread uses it at a time. connect and the waiting query operations
// block their caller (connect until the server answers or connectTimeout passes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace vms_common::Postgres {

struct PGResultDeleter {
    void operator()(pg_result* result) const;
};
// A libpq result, released when replaced or when the owner goes.
using PGResultHandle = std::unique_ptr<pg_result, PGResultDeleter>;

// A query record: the SQL text, the prepared statement's name and parameters, and what the last
// operation on it left behind. The connection reads it only through the virtual accessors and writes
// `result` and `error`. The record owns its result: each operation replaces (and releases) the one
// before.
class PGQuery {
public:
    PGQuery() = default;
    explicit PGQuery(std::string text, std::string statementName = std::string(),
                     std::vector<std::string> parameters = {});
    virtual ~PGQuery() = default;

    virtual const std::string& sqlText() const { return text; }
    virtual const std::string& statement() const { return statementName; }
    virtual const std::vector<std::string>& parameterValues() const { return parameters; }
    virtual const std::string& errorText() const { return error; }

    PGResultHandle result;  // the last operation's result; null when none
    std::string text;
    std::string error;  // libpq's message of the last failure
    std::string statementName;
    std::vector<std::string> parameters;  // all sent as text
};

class PGConnection {
public:
    // The default port, database and time-out of a new connection.
    static constexpr uint16_t kDefaultPort = 5432;
    static constexpr uint32_t kDefaultConnectTimeout = 3;
    // Environment variable that may choose the SSL mode.
    static constexpr const char* kSslModeVariable = "VEXOR_POSTGRES_SSLMODE";

    PGConnection(bool nonBlocking, const std::string& host);
    virtual ~PGConnection();
    PGConnection(const PGConnection&) = delete;
    PGConnection& operator=(const PGConnection&) = delete;

    // Installation settings behind the user and password of new connections ("root" and empty unless
    // configured). They are credentials: never logged.
    static void setDefaultCredentials(const std::string& user, const std::string& password);
    static std::string defaultUser();

    // The certificate folder: the all-users data folder, the vendor folder and "/".
    static std::string certificateFolder();
    // The SSL mode: VEXOR_POSTGRES_SSLMODE when it is exactly one of libpq's six modes, else "require".
    static std::string sslMode();
    // The keyword/value connection string connect() hands to libpq. Every value is single-quoted with
    // "'" and "\" escaped, so no field can add or change a keyword. It holds the password.
    std::string connectionString(const std::string& applicationName) const;

    // Connects (replacing an open connection), logs the outcome, and applies nonBlocking. True when
    // connected; a failure leaves no connection.
    bool connect(const std::string& applicationName);
    bool isConnected() const;
    void close();

    // Every query operation answers false and changes nothing without a connection.
    bool executeCommand(PGQuery& query);
    bool sendQuery(PGQuery& query);
    // The next result of a sent query, stored in the query; false when there is none.
    bool getResult(PGQuery& query);
    bool isBusy();
    bool prepare(PGQuery& query, int32_t parameterCount);
    bool isPrepared(PGQuery& query);
    bool executePrepared(PGQuery& query);
    bool sendPrepared(PGQuery& query);
    // The text escaped for a single-quoted SQL literal of this connection; empty without a connection.
    std::string escapeString(const std::string& text);
    // Asks the server to cancel the query running on the connection; the outcome is not reported.
    void cancel();

    pg_conn* handle() const { return handle_; }

    std::string host;
    uint16_t port = kDefaultPort;
    std::string database = "postgres";
    std::string user;
    std::string password;
    uint32_t connectTimeout = kDefaultConnectTimeout;
    bool nonBlocking = false;

private:
    void finish();
    // Sends queued output until libpq holds none, waiting on the socket between attempts.
    void flushOutput();

    pg_conn* handle_ = nullptr;
};

}  // namespace vms_common::Postgres
