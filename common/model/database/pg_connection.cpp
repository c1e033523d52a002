/*
 * Wraps a libpq connection handle: it builds the connection string from the public fields, opens
 * the connection and runs queries whose outcome is stored in the caller's PGQuery. Waiting calls
 * such as executeCommand return with the result in place. The sending calls just hand the query
 * over, after which isBusy and getResult collect the answers. New connections copy their user and
 * password from process-wide defaults guarded by a mutex. Passwords are overwritten in memory
 * before their buffers are let go.
 */
#include "common/model/database/pg_connection.h"

#include "common/base/files/file_functions.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace vms_common::Postgres {

namespace {

// The folder below the all-users data folder that the installation's directory layout uses.
constexpr const char* kVendorFolder = "vexor";
constexpr int kFlushWaitMs = 10;
constexpr size_t kCancelErrorBytes = 1024;

// clear() alone resets the length and leaves the characters in the buffer. explicit_bzero is used
// because the compiler may drop an ordinary memset on memory that is not read again.
void wipe(std::string& secret)
{
    if (!secret.empty()) {
        explicit_bzero(secret.data(), secret.size());
    }
    secret.clear();
}

struct DefaultCredentials {
    std::mutex mutex;
    std::string user = "root";  // Guarded by mutex.
    std::string password;  // Guarded by mutex.
};

DefaultCredentials& defaults()
{
    // Created on first use, with initialisation that C++ makes thread-safe, so it also works for a
    // connection built during static initialisation.
    static DefaultCredentials credentials;
    return credentials;
}

// libpq's keyword/value syntax: the value in single quotes, "'" and "\" preceded by "\".
void appendPair(std::string& out, const char* keyword, const std::string& value)
{
    if (!out.empty()) {
        out += ' ';
    }
    out += keyword;
    out += "='";
    for (char c : value) {
        // The value it's becomes 'it\'s'. Unescaped, the quote would end the value and libpq would
        // read the rest as further keywords.
        if (c == '\'' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '\'';
}

// PQresultStatus reports a null result as a fatal error, so callers may pass one. An empty query
// string has a status of its own and counts as failed too.
bool succeeded(const PGresult* result)
{
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// The pointers refer to the query's own strings, so the query must stay unchanged until libpq has
// been called. libpq takes a null pointer as SQL NULL, but c_str() is not null: an empty parameter
// arrives as an empty string.
std::vector<const char*> parameterPointers(const PGQuery& query)
{
    std::vector<const char*> values;
    for (const std::string& value : query.parameterValues()) {
        values.push_back(value.c_str());
    }
    return values;
}

}  // namespace

void PGResultDeleter::operator()(pg_result* result) const
{
    PQclear(result);
}

PGQuery::PGQuery(std::string text, std::string statementName, std::vector<std::string> parameters)
    : text(std::move(text)), statementName(std::move(statementName)), parameters(std::move(parameters))
{
}

// The defaults are copied once, under their lock. Later calls to setDefaultCredentials do not
// reach this connection, and its fields may be changed freely before connect.
PGConnection::PGConnection(bool nonBlocking, const std::string& host) : host(host), nonBlocking(nonBlocking)
{
    DefaultCredentials& credentials = defaults();
    std::lock_guard<std::mutex> lock(credentials.mutex);
    user = credentials.user;
    password = credentials.password;
}

PGConnection::~PGConnection()
{
    finish();
    wipe(password);
}

void PGConnection::setDefaultCredentials(const std::string& user, const std::string& password)
{
    DefaultCredentials& credentials = defaults();
    std::lock_guard<std::mutex> lock(credentials.mutex);
    credentials.user = user;
    // Wiped before the assignment, which may allocate a new buffer and free the old one with the
    // former password in it.
    wipe(credentials.password);
    credentials.password = password;
}

std::string PGConnection::defaultUser()
{
    DefaultCredentials& credentials = defaults();
    std::lock_guard<std::mutex> lock(credentials.mutex);
    return credentials.user;
}

std::string PGConnection::certificateFolder()
{
    std::string folder = kova::GetCommonAppDataFolder() + kVendorFolder + "/";
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

std::string PGConnection::sslMode()
{
    static constexpr std::array<const char*, 6> kModes = {"disable", "allow",     "prefer",
                                                          "require", "verify-ca", "verify-full"};
    if (const char* value = std::getenv(kSslModeVariable)) {
        for (const char* mode : kModes) {
            // The match is exact and case-sensitive: "verify-full" is accepted, while "Require"
            // falls through to the default. The returned text comes from the table, not from the
            // environment.
            if (std::strcmp(value, mode) == 0) {
                return mode;
            }
        }
    }
    return "require";
}

std::string PGConnection::connectionString(const std::string& applicationName) const
{
    const std::string certificates = certificateFolder();
    std::string text;
    // One allocation, so no copy of the password is left behind in a freed buffer (every value may
    // double when escaped).
    text.reserve(512 + 2 * (host.size() + database.size() + user.size() + password.size() + 2 * applicationName.size() +
                            2 * certificates.size()));
    // The order of the pairs does not matter to libpq. The reserve above counts the application
    // name and the certificate folder twice because each goes into two values.
    appendPair(text, "host", host);
    appendPair(text, "port", std::to_string(port));
    appendPair(text, "dbname", database);
    appendPair(text, "user", user);
    appendPair(text, "password", password);
    appendPair(text, "connect_timeout", std::to_string(connectTimeout));
    appendPair(text, "application_name", applicationName);
    appendPair(text, "fallback_application_name", applicationName);
    appendPair(text, "sslmode", sslMode());
    appendPair(text, "sslcert", certificates + "VexorOpenAPI/settings/fullchain.crt");
    appendPair(text, "sslkey", certificates + "VexorOpenAPI/settings/private.key");
    return text;
}

// The fields are read afresh on each call, so changed settings take effect at the next connect.
// Prepared statements belong to the server session and must be prepared again afterwards.
bool PGConnection::connect(const std::string& applicationName)
{
    if (isConnected()) {
        finish();
    }

    std::string conninfo = connectionString(applicationName);
    PGconn* connection = PQconnectdb(conninfo.c_str());
    // Wiped right after the call and before any return; libpq keeps the values it needs itself.
    wipe(conninfo);
    // Releases a handle left over from a connection that had gone bad, which the isConnected test
    // above does not catch.
    finish();
    handle_ = connection;
    // libpq returns null just when it cannot allocate the handle, so there is no message to log.
    if (handle_ == nullptr) {
        return false;
    }

    // A failed attempt still yields a handle, which holds the error message. It must therefore be
    // released after the message has been logged, not before.
    if (PQstatus(handle_) != CONNECTION_OK) {
        {
            // libpq's own message names the user too; the password never reaches the log.
            Error entry(0);
            entry.cmd("DB connection failed")
                .add("databaseName", database)
                .add("host", host)
                .add("connection name", applicationName)
                .add("username", user)
                .add("error", std::string(PQerrorMessage(handle_)));
        }
        finish();
        return false;
    }
    {
        Info entry(0);
        entry.cmd("DB connected")
            .add("databaseName", database)
            .add("host", host)
            .add("connection name", applicationName);
    }
    PQsetnonblocking(handle_, nonBlocking ? 1 : 0);
    return true;
}

bool PGConnection::isConnected() const
{
    // This is the state libpq last noticed; nothing is sent, so a lost server shows up after the
    // next operation fails.
    return handle_ != nullptr && PQstatus(handle_) == CONNECTION_OK;
}

void PGConnection::close()
{
    if (isConnected()) {
        finish();
    }
}

void PGConnection::finish()
{
    if (handle_ != nullptr) {
        PQfinish(handle_);
    }
    // Resetting the pointer makes a second call harmless, as when the destructor runs after
    // close().
    handle_ = nullptr;
}

// Blocks until the server has answered. On failure the query holds both the failed result and the
// message. A success does not clear an older message, so go by the return value.
bool PGConnection::executeCommand(PGQuery& query)
{
    if (handle_ == nullptr) {
        return false;
    }
    try {
        query.result.reset(PQexec(handle_, query.sqlText().c_str()));
        if (succeeded(query.result.get())) {
            return true;
        }
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().criticalf("%s %s", "executeCommand", e.what());
    }
    query.error = PQerrorMessage(handle_);
    return false;
}

// PQflush returns 1 while data remains, 0 when all is sent and -1 on an error; the last two both
// end the loop.
void PGConnection::flushOutput()
{
    // libpq asks to wait for the socket to become writable (or readable, then consume input) and try
    // again; a bounded wait keeps a dead socket from blocking forever.
    while (PQflush(handle_) == 1) {
        pollfd descriptor{PQsocket(handle_), POLLIN | POLLOUT, 0};
        // Reading matters even while sending: the server may be unable to take more until its own
        // output has been read.
        if (::poll(&descriptor, 1, kFlushWaitMs) > 0 && (descriptor.revents & POLLIN) != 0) {
            PQconsumeInput(handle_);
        }
    }
}

// True means the query was handed over, not that it succeeded. Call getResult until it returns
// false before sending the next query on this connection.
bool PGConnection::sendQuery(PGQuery& query)
{
    if (handle_ == nullptr) {
        return false;
    }
    const bool sent = PQsendQuery(handle_, query.sqlText().c_str()) == 1;
    if (!sent) {
        query.error = PQerrorMessage(handle_);
    }
    flushOutput();
    return sent;
}

// Blocks if the answer has not arrived. True also covers a result that reports an SQL error, so
// check its status. At the end of the results the query keeps the last one.
bool PGConnection::getResult(PGQuery& query)
{
    if (handle_ == nullptr) {
        return false;
    }
    PGresult* result = PQgetResult(handle_);
    if (result == nullptr) {
        return false;
    }
    query.result.reset(result);
    return true;
}

bool PGConnection::isBusy()
{
    if (handle_ == nullptr) {
        return false;
    }
    // PQisBusy judges just what has already been read, so without this call a polling loop would
    // never see the answer arrive. Once it reports false, getResult does not block.
    PQconsumeInput(handle_);
    return PQisBusy(handle_) == 1;
}

bool PGConnection::prepare(PGQuery& query, int32_t parameterCount)
{
    if (handle_ == nullptr) {
        return false;
    }
    // The null type list leaves the server to infer the parameter types. With an empty statement
    // name this is the unnamed statement, which the next unnamed one replaces.
    query.result.reset(PQprepare(handle_, query.statement().c_str(), query.sqlText().c_str(), parameterCount, nullptr));
    if (succeeded(query.result.get())) {
        return true;
    }
    query.error = PQerrorMessage(handle_);
    Error entry(0);
    entry.cmd("Database")
        .message("Preparing a query failed")
        .add("command", query.statement())
        .add("error", query.errorText());
    return false;
}

bool PGConnection::isPrepared(PGQuery& query)
{
    if (handle_ == nullptr) {
        return false;
    }
    // Asks the server and waits for the reply. The answer goes into a local handle, so the query's
    // own result and message stay untouched.
    const PGResultHandle description(PQdescribePrepared(handle_, query.statement().c_str()));
    return PQresultStatus(description.get()) == PGRES_COMMAND_OK;
}

bool PGConnection::executePrepared(PGQuery& query)
{
    if (handle_ == nullptr) {
        return false;
    }
    const std::vector<const char*> values = parameterPointers(query);
    // The parameter count comes from the query's list and must match the statement. Null lengths
    // and formats mean text parameters, and the final 0 asks for text results.
    query.result.reset(PQexecPrepared(handle_, query.statement().c_str(), static_cast<int>(values.size()),
                                      values.data(), nullptr, nullptr, 0));
    if (succeeded(query.result.get())) {
        return true;
    }
    query.error = PQerrorMessage(handle_);
    Error entry(0);
    entry.cmd("Database")
        .message("Executing a prepared query failed")
        .add("command", query.statement())
        .add("error", query.errorText());
    return false;
}

// The counterpart of executePrepared that does not wait for the result; collect it with getResult
// as after sendQuery.
bool PGConnection::sendPrepared(PGQuery& query)
{
    if (handle_ == nullptr) {
        return false;
    }
    const std::vector<const char*> values = parameterPointers(query);
    const bool sent = PQsendQueryPrepared(handle_, query.statement().c_str(), static_cast<int>(values.size()),
                                          values.data(), nullptr, nullptr, 0) == 1;
    if (!sent) {
        query.error = PQerrorMessage(handle_);
    }
    flushOutput();
    return sent;
}

std::string PGConnection::escapeString(const std::string& text)
{
    if (handle_ == nullptr) {
        return {};
    }
    // Each byte may double, plus the closing zero: "O'Brien" has 7 characters, gets 15 bytes and
    // becomes O''Brien. The surrounding quotes are left to the caller.
    std::vector<char> buffer(text.size() * 2 + 1, '\0');
    PQescapeStringConn(handle_, buffer.data(), text.c_str(), text.size(), nullptr);
    return std::string(buffer.data());
}

void PGConnection::cancel()
{
    if (handle_ == nullptr) {
        return;
    }
    // The cancel request is a separate object that PQcancel sends over its own connection, so the
    // busy one is not disturbed. It must be freed whether or not the request succeeded.
    PGcancel* request = PQgetCancel(handle_);
    if (request == nullptr) {
        return;
    }
    std::array<char, kCancelErrorBytes> error{};
    // A cancelled query still ends with an error result, which has to be fetched with getResult
    // before the connection can take another.
    PQcancel(request, error.data(), static_cast<int>(error.size()));
    PQfreeCancel(request);
}

}  // namespace vms_common::Postgres
