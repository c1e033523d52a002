// The PostgreSQL connection: its connection string, and every operation against a real local server.
#include "common/model/database/pg_connection.h"

#include "common/platform/platform_folders.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/postgres_test_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <filesystem>

using vexor::test::ScopedEnv;
using vexor::test::ScopedLogCapture;
using vms_common::Postgres::PGConnection;
using vms_common::Postgres::PGQuery;

namespace {

// Points the all-users data folder (and so the certificate folder) at a folder of the test.
class ScopedAllUsersFolder {
public:
    // Construction changes one setting of the whole process, and destruction sets a fixed value
    // instead of the one found before. Two of these objects must therefore not overlap: the end of
    // one would also take away the folder of the other.
    explicit ScopedAllUsersFolder(const std::string& folder) { vexor::platform::setAllUsersDataFolder(folder); }
    ~ScopedAllUsersFolder() { vexor::platform::setAllUsersDataFolder(""); }
};

// Gives the first column of the first row as its own string, which outlives the query's result. A
// missing result and a result without rows give the same marker, so a failed comparison prints a
// readable text and nothing reads through a null pointer. libpq returns empty text for an SQL
// NULL, so the two look alike here.
std::string firstValue(const PGQuery& query)
{
    if (query.result == nullptr || PQntuples(query.result.get()) < 1) {
        return "<no rows>";
    }
    return PQgetvalue(query.result.get(), 0, 0);
}

}  // namespace

TEST(PGConnectionString_numbers, DefaultsGiveTheDocumentedString)
{
    vexor::test::TempDir folder;
    // Declared after the temporary folder, so it is destroyed first and the setting never names a
    // folder whose object is already gone.
    ScopedAllUsersFolder allUsers(folder.path());
    // A null value unsets the variable for this test, so a mode set in the developer's shell
    // cannot replace the expected 'require'.
    ScopedEnv noMode(PGConnection::kSslModeVariable, nullptr);
    PGConnection connection(false, "localhost");
    EXPECT_EQ(connection.user, "root");
    EXPECT_EQ(connection.password, "");
    const std::string certificates = folder.path() + "/vexor/VexorOpenAPI/settings/";
    EXPECT_EQ(connection.connectionString("DatabaseConfigDlg"),
              "host='localhost' port='5432' dbname='postgres' user='root' password='' connect_timeout='3' "
              "application_name='DatabaseConfigDlg' fallback_application_name='DatabaseConfigDlg' "
              "sslmode='require' sslcert='" +
                  certificates + "fullchain.crt' sslkey='" + certificates + "private.key'");
}

TEST(PGConnectionString_numbers, QuotesAndBackslashesCannotEndAValue)
{
    // The C++ literal is db\host with one backslash. Inside a quoted libpq value a backslash or
    // quote needs a backslash before it, so the string has to carry db\\host, and o'brien has to
    // become o\'brien.
    PGConnection connection(false, "db\\host");
    connection.user = "o'brien";
    // This password ends in a single backslash. Copied as it is, that backslash would escape the
    // closing quote, and the value would run on into the next keyword. The quotes before it would
    // end the value early and make host a second keyword.
    connection.password = "p' host='evil.example' x='\\";
    const std::string text = connection.connectionString("app 'one'");
    EXPECT_NE(text.find("host='db\\\\host'"), std::string::npos) << text;
    EXPECT_NE(text.find("user='o\\'brien'"), std::string::npos) << text;
    EXPECT_NE(text.find("password='p\\' host=\\'evil.example\\' x=\\'\\\\'"), std::string::npos) << text;
    EXPECT_NE(text.find("application_name='app \\'one\\''"), std::string::npos) << text;
}

TEST(PGConnectionString_numbers, SslModeComesFromTheEnvironmentOnlyWhenExact)
{
    // Each row pairs a value of the variable with the mode it must give; null leaves the variable
    // unset. The match is exact in case and length, so "verify-full " with its trailing space
    // falls back to "require". The last row would add a second sslmode keyword if the value were
    // copied into the string unchecked.
    const std::pair<const char*, const char*> rows[] = {
        {nullptr, "require"},
        {"disable", "disable"},
        {"allow", "allow"},
        {"prefer", "prefer"},
        {"require", "require"},
        {"verify-ca", "verify-ca"},
        {"verify-full", "verify-full"},
        {"Disable", "require"},
        {"VERIFY-FULL", "require"},
        {"verify-full ", "require"},
        {"", "require"},
        {"none", "require"},
        {"disable' sslmode='disable", "require"},
    };
    for (const auto& [value, mode] : rows) {
        // The variable is set before the connection is built and stays set until its string is
        // made, so the check holds at whichever of these points it is read. It ends with the pass,
        // before the next row sets its own.
        ScopedEnv env(PGConnection::kSslModeVariable, value);
        EXPECT_EQ(PGConnection::sslMode(), mode) << (value ? value : "(unset)");
        PGConnection connection(false, "h");
        // Both quotes are part of the searched text, so a longer or shorter mode cannot match by
        // accident.
        EXPECT_NE(connection.connectionString("a").find(std::string("sslmode='") + mode + "'"), std::string::npos);
    }
}

TEST(PGConnectionString_numbers, DefaultCredentialsAreInstallationSettings)
{
    // The defaults belong to the class and are taken over when a connection is constructed: the
    // object built between the two calls keeps "vms_reader" although the defaults change again
    // right after it.
    PGConnection::setDefaultCredentials("vms_reader", "configured secret");
    PGConnection configured(true, "db");
    // Puts back the values that other tests in this process expect of a new connection, such as
    // the user "root" in the test of the default string.
    PGConnection::setDefaultCredentials("root", "");
    EXPECT_EQ(configured.user, "vms_reader");
    EXPECT_EQ(configured.password, "configured secret");
    EXPECT_TRUE(configured.nonBlocking);
    EXPECT_EQ(PGConnection::defaultUser(), "root");
    EXPECT_EQ(PGConnection(false, "db").password, "");
}

// Without a connection each operation must return quietly: the query keeps its null result and
// empty error, and no log line is written. Callers thus learn of the missing connection from the
// return value alone.
TEST(PGConnection, EveryOperationWithoutAConnectionAnswersFalse)
{
    ScopedLogCapture capture;
    PGConnection connection(false, "localhost");
    PGQuery query("SELECT 1", "statement", {"1"});
    EXPECT_FALSE(connection.isConnected());
    EXPECT_FALSE(connection.executeCommand(query));
    EXPECT_FALSE(connection.sendQuery(query));
    EXPECT_FALSE(connection.getResult(query));
    // False here also means that a loop waiting for the connection to become idle ends at once
    // instead of running until its time limit.
    EXPECT_FALSE(connection.isBusy());
    EXPECT_FALSE(connection.prepare(query, 1));
    EXPECT_FALSE(connection.isPrepared(query));
    EXPECT_FALSE(connection.executePrepared(query));
    EXPECT_FALSE(connection.sendPrepared(query));
    // The answer is empty text, not the input, so unescaped text cannot slip into a statement this
    // way. Escaping therefore has to come after a successful connect.
    EXPECT_EQ(connection.escapeString("x'y"), "");
    connection.cancel();
    connection.close();
    EXPECT_EQ(query.result, nullptr);
    EXPECT_EQ(query.error, "");
    EXPECT_TRUE(capture.sink().lines().empty());
}

TEST(PGConnection, UnreachableServerFailsAndLogs)
{
    vexor::test::TempDir folder;
    ScopedAllUsersFolder allUsers(folder.path());
    ScopedLogCapture capture;
    PGConnection connection(false, "127.0.0.1");
    connection.port = 1;  // nothing listens there
    connection.password = "never-logged-1";
    EXPECT_FALSE(connection.connect("DatabaseConfigDlg"));
    EXPECT_FALSE(connection.isConnected());
    // A failed attempt leaves no libpq handle behind, so the handle being null and isConnected
    // being false go together.
    EXPECT_EQ(connection.handle(), nullptr);
    EXPECT_TRUE(capture->contains("error", "DB connection failed"));
    EXPECT_TRUE(capture->contains("error", "username: root"));
    EXPECT_FALSE(capture->contains("never-logged-1"));
}

// Tests against one real server per test process.
class PGConnection_peer : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, and only records the outcome in static
    // members; SetUp turns it into a skip or a failure for each test. ready_ becomes true as the
    // last step, when the server runs and the roles and the table exist, so every early return
    // leaves it false with the reason in startError_.
    static void SetUpTestSuite()
    {
        bool missing = false;
        // release() hands ownership to the static raw pointer; TearDownTestSuite deletes the
        // server.
        server_ = vexor::test::PostgresTestServer::start(startError_, missing).release();
        missingProgram_ = missing;
        if (server_ == nullptr) {
            return;
        }
        PGConnection admin(false, "127.0.0.1");
        configureForServer(admin);
        if (!admin.connect("test set-up")) {
            startError_ = "admin log-in failed";
            return;
        }
        // The passwords are escaped through the admin connection, which is why the log-in comes
        // first. The server runs the statements of one such text as a single transaction, so if
        // one fails, none of the roles and tables stays behind.
        PGQuery create("CREATE ROLE vexor_user LOGIN PASSWORD '" + admin.escapeString(kUserPassword) +
                       "'; CREATE ROLE quote_user LOGIN PASSWORD '" + admin.escapeString(kQuotePassword) +
                       "'; CREATE TABLE plates (id integer, text varchar(32)); GRANT ALL ON plates TO vexor_user;");
        if (!admin.executeCommand(create)) {
            startError_ = "set-up SQL failed: " + create.error;
        } else {
            ready_ = true;
        }
    }

    static void TearDownTestSuite()
    {
        // Deleting null does nothing, so this also fits a suite whose server never started.
        delete server_;
        server_ = nullptr;
    }

    // A missing server program skips the tests on a developer's machine but fails them in CI,
    // where a silent skip would hide that nothing was tested. Any other set-up error fails
    // everywhere. Both macros return from SetUp, and GoogleTest then leaves out the test body.
    void SetUp() override
    {
        if (!ready_) {
            if (missingProgram_ && !vexor::test::runningInCi()) {
                GTEST_SKIP() << startError_;
            }
            FAIL() << "PostgreSQL test server: " << startError_;
        }
        allUsers_ = std::make_unique<ScopedAllUsersFolder>(folder_.path());
    }

    // Reads through server_ without a check, so it may be called only once the server has started.
    static void configureForServer(PGConnection& connection)
    {
        connection.port = server_->port();
        connection.user = server_->adminUser();
        connection.password = server_->adminPassword();
    }

    // A connection of the test user, as the configuration dialog sets it up.
    static std::unique_ptr<PGConnection> userConnection(bool nonBlocking = false)
    {
        // The connection is returned unopened, so a test can still change the user, the password
        // or the SSL mode before it calls connect.
        auto connection = std::make_unique<PGConnection>(nonBlocking, "127.0.0.1");
        connection->port = server_->port();
        connection->user = "vexor_user";
        connection->password = kUserPassword;
        return connection;
    }

    // Runs one statement and returns its first value as text. A failure comes back as a marker
    // with the server's message, so a failed comparison shows the reason without a check of its
    // own.
    static std::string scalar(PGConnection& connection, const std::string& sql)
    {
        PGQuery query(sql);
        if (!connection.executeCommand(query)) {
            return "<failed: " + query.error + ">";
        }
        return firstValue(query);
    }

    // Waits on the connection's socket until no result is pending.
    static bool waitWhileBusy(PGConnection& connection, std::chrono::milliseconds limit)
    {
        // The limit is tested only between two polls, and one poll may last 1000 ms, so with a
        // limit of 10 seconds the function can return about a second late. The steady clock keeps
        // the limit independent of changes to the system time.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (connection.isBusy()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            // Sleeps until the server sends something instead of spinning. Nothing else in this
            // loop reads the socket, so the loop relies on isBusy to take in what has arrived;
            // otherwise poll would return at once each time and the state would never change.
            pollfd descriptor{PQsocket(connection.handle()), POLLIN, 0};
            ::poll(&descriptor, 1, 1000);
        }
        return true;
    }

    static constexpr const char* kUserPassword = "plain-Secret1";
    // Quotes, backslashes and keyword syntax inside a password.
    static constexpr const char* kQuotePassword = "it's a \\back\\slash' dbname='template1";

    // Static because GoogleTest builds a new fixture object for each test, while the server and
    // the outcome of its start are shared by the whole suite.
    static vexor::test::PostgresTestServer* server_;
    static std::string startError_;
    static bool missingProgram_;
    static bool ready_;

    // Members are destroyed in reverse order, so allUsers_ resets the data folder setting before
    // this folder's object goes.
    vexor::test::TempDir folder_;
    std::unique_ptr<ScopedAllUsersFolder> allUsers_;
    // Unsets the mode for every test of the suite. A test that needs one declares its own
    // ScopedEnv in its body, which ends before this member does, so the two nest correctly.
    ScopedEnv noMode_{PGConnection::kSslModeVariable, nullptr};
};

vexor::test::PostgresTestServer* PGConnection_peer::server_ = nullptr;
std::string PGConnection_peer::startError_;
bool PGConnection_peer::missingProgram_ = false;
bool PGConnection_peer::ready_ = false;

TEST_F(PGConnection_peer, ConnectsOverTlsWithTheDefaultModeAndLogs)
{
    ScopedLogCapture capture;
    auto connection = userConnection();
    ASSERT_TRUE(connection->connect("DatabaseConfigDlg"));
    EXPECT_TRUE(connection->isConnected());
    // pg_stat_ssl has a row for each server process, so the filter picks this session's own.
    // PostgreSQL writes true as "t".
    EXPECT_EQ(scalar(*connection, "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"), "t");
    EXPECT_EQ(scalar(*connection, "SELECT current_setting('application_name')"), "DatabaseConfigDlg");
    EXPECT_EQ(scalar(*connection, "SELECT current_user"), "vexor_user");
    EXPECT_TRUE(capture->contains("info", "DB connected"));
    EXPECT_TRUE(capture->contains("info", "connection name: DatabaseConfigDlg"));
    EXPECT_TRUE(capture->contains("info", "databaseName: postgres"));
    EXPECT_FALSE(capture->contains(kUserPassword));

    connection->close();
    EXPECT_FALSE(connection->isConnected());
    EXPECT_EQ(connection->handle(), nullptr);
}

TEST_F(PGConnection_peer, WrongPasswordFailsWithLibpqsMessage)
{
    ScopedLogCapture capture;
    auto connection = userConnection();
    connection->password = "wrong-Secret9";
    EXPECT_FALSE(connection->connect("DatabaseConfigDlg"));
    EXPECT_FALSE(connection->isConnected());
    EXPECT_EQ(connection->handle(), nullptr);
    // The log must carry the server's reason and the user name, but not the password that was
    // tried.
    EXPECT_TRUE(capture->contains("error", "DB connection failed"));
    EXPECT_TRUE(capture->contains("error", "username: vexor_user"));
    EXPECT_TRUE(capture->contains("error", "password authentication failed"));
    EXPECT_FALSE(capture->contains("wrong-Secret9"));
}

TEST_F(PGConnection_peer, SslModeFromTheEnvironmentReachesLibpq)
{
    // The server takes TLS connections only.
    {
        // The refusal proves that the variable reaches libpq: with the default mode the same
        // connection succeeds.
        ScopedEnv mode(PGConnection::kSslModeVariable, "disable");
        auto connection = userConnection();
        EXPECT_FALSE(connection->connect("plain"));
    }
    {
        // libpq itself rejects an unknown mode, so this connect can succeed only because the value
        // was replaced by "require" before it got there.
        ScopedEnv mode(PGConnection::kSslModeVariable, "Disable");  // not a mode: "require"
        auto connection = userConnection();
        EXPECT_TRUE(connection->connect("tls"));
    }
}

TEST_F(PGConnection_peer, VerifyFullChecksTheServerCertificate)
{
    ScopedEnv mode(PGConnection::kSslModeVariable, "verify-full");
    const std::string home = std::getenv("HOME");
    // Clears a root certificate left by an earlier run; remove does not fail when there is none.
    // Without that file libpq has nothing to check the server against, and "verify-full" must
    // refuse the connection.
    std::filesystem::remove(home + "/.postgresql/root.crt");
    EXPECT_FALSE(userConnection()->connect("no trust"));

    std::filesystem::create_directories(home + "/.postgresql");
    // The server's own certificate serves as the trusted root. "verify-full" also compares the
    // host, so the certificate has to be valid for 127.0.0.1.
    std::filesystem::copy_file(server_->certificateFile(), home + "/.postgresql/root.crt",
                               std::filesystem::copy_options::overwrite_existing);
    auto trusted = userConnection();
    EXPECT_TRUE(trusted->connect("trusted"));
    // The file must not stay: when it exists, libpq verifies the server's certificate even in
    // "require" mode, which would change what the other tests check.
    std::filesystem::remove(home + "/.postgresql/root.crt");
}

TEST_F(PGConnection_peer, PasswordWithQuotesAndBackslashesReachesTheServerUnchanged)
{
    auto connection = userConnection();
    connection->user = "quote_user";
    // The same text takes two routes, through SQL escaping when the role was created and through
    // the quoting of the connection string here. The log-in works only if both leave it unchanged.
    connection->password = kQuotePassword;
    ASSERT_TRUE(connection->connect("DatabaseConfigDlg"));
    EXPECT_EQ(scalar(*connection, "SELECT current_user"), "quote_user");
    // The text after the quote inside the password did not become a keyword of its own.
    EXPECT_EQ(scalar(*connection, "SELECT current_database()"), "postgres");
}

TEST_F(PGConnection_peer, SecondConnectReplacesTheFirst)
{
    auto connection = userConnection();
    ASSERT_TRUE(connection->connect("first"));
    const std::string firstPid = scalar(*connection, "SELECT pg_backend_pid()");
    pg_conn* firstHandle = connection->handle();
    ASSERT_TRUE(connection->connect("second"));
    EXPECT_NE(connection->handle(), nullptr);
    // A new process id proves a new session. The handle's address would not, since the allocator
    // may give out the freed address again.
    EXPECT_NE(scalar(*connection, "SELECT pg_backend_pid()"), firstPid);
    EXPECT_EQ(scalar(*connection, "SELECT current_setting('application_name')"), "second");
    (void)firstHandle;
}

TEST_F(PGConnection_peer, CommandsStoreResultsAndErrors)
{
    auto connection = userConnection();
    ASSERT_TRUE(connection->connect("commands"));
    PGQuery insert("INSERT INTO plates VALUES (1, 'AB123')");
    EXPECT_TRUE(connection->executeCommand(insert));
    // An INSERT returns no rows, so libpq reports PGRES_COMMAND_OK and not PGRES_TUPLES_OK.
    EXPECT_EQ(PQresultStatus(insert.result.get()), PGRES_COMMAND_OK);

    PGQuery bad("SELEC nothing");
    EXPECT_FALSE(connection->executeCommand(bad));
    EXPECT_NE(bad.error.find("syntax error"), std::string::npos) << bad.error;
    // A rejected command still stores its result object, which holds the error. A result that is
    // not null is therefore no sign of success; the return value is.
    EXPECT_NE(bad.result, nullptr);

    // The connection reads the query through its accessors.
    struct RenamedQuery : PGQuery {
        const std::string& sqlText() const override { return replacement; }
        std::string replacement = "SELECT 'from the accessor'";
    } renamed;
    renamed.text = "SELECT 'from the field'";
    ASSERT_TRUE(connection->executeCommand(renamed));
    EXPECT_EQ(firstValue(renamed), "from the accessor");

    // An exception on the way is logged and ends the call as a failure.
    struct ThrowingQuery : PGQuery {
        const std::string& sqlText() const override { throw std::runtime_error("no text today"); }
    } throwing;
    // Starts after the syntax error above, so the capture holds only what the throwing query
    // causes.
    ScopedLogCapture capture;
    EXPECT_FALSE(connection->executeCommand(throwing));
    EXPECT_TRUE(capture->contains("critical", "executeCommand no text today"));

    // Reusing a query replaces (and releases) its earlier result.
    PGQuery reused("SELECT 1");
    ASSERT_TRUE(connection->executeCommand(reused));
    reused.text = "SELECT 2";
    ASSERT_TRUE(connection->executeCommand(reused));
    EXPECT_EQ(firstValue(reused), "2");
}

TEST_F(PGConnection_peer, PreparedStatementsTakeTextParameters)
{
    ScopedLogCapture capture;
    auto connection = userConnection();
    ASSERT_TRUE(connection->connect("prepared"));
    // Parameters travel beside the SQL text, so the quote and the backslash need no escaping, and
    // the server converts "42" to the integer column itself.
    PGQuery insert("INSERT INTO plates VALUES ($1, $2)", "insert_plate", {"42", "O'Hara \\ 7"});
    EXPECT_FALSE(connection->isPrepared(insert));
    ASSERT_TRUE(connection->prepare(insert, 2)) << insert.error;
    EXPECT_TRUE(connection->isPrepared(insert));
    ASSERT_TRUE(connection->executePrepared(insert)) << insert.error;

    PGQuery select("SELECT text FROM plates WHERE id = $1", "select_plate", {"42"});
    ASSERT_TRUE(connection->prepare(select, 1));
    ASSERT_TRUE(connection->executePrepared(select));
    EXPECT_EQ(firstValue(select), "O'Hara \\ 7");
    // Has to stand before the first expected failure below, because the capture goes on collecting
    // until the end of the test.
    EXPECT_FALSE(capture->contains("error", "Database"));

    // The server already looks up the tables while it prepares a statement, so the missing one is
    // reported by prepare and not first on execution.
    PGQuery broken("INSERT INTO no_such_table VALUES ($1)", "broken", {"1"});
    EXPECT_FALSE(connection->prepare(broken, 1));
    EXPECT_NE(broken.error.find("no_such_table"), std::string::npos);
    EXPECT_TRUE(capture->contains("error", "Preparing a query failed"));
    EXPECT_TRUE(capture->contains("error", "command: broken"));

    // Execution goes by the statement's name, so the SQL text may stay empty. Here no statement of
    // that name exists in the session.
    PGQuery unknown("", "never_prepared", {});
    EXPECT_FALSE(connection->executePrepared(unknown));
    EXPECT_TRUE(capture->contains("error", "Executing a prepared query failed"));
    EXPECT_TRUE(capture->contains("error", "command: never_prepared"));

    // Another query object can use a statement prepared through an earlier one, as long as the
    // name and the connection are the same. The text fails only now, when the server converts it
    // to an integer.
    PGQuery wrongType("", "select_plate", {"not a number"});
    EXPECT_FALSE(connection->executePrepared(wrongType));
    EXPECT_NE(wrongType.error.find("invalid input syntax"), std::string::npos) << wrongType.error;
}

TEST_F(PGConnection_peer, AsynchronousQueriesDeliverTheirResultsLater)
{
    auto connection = userConnection(true);
    ASSERT_TRUE(connection->connect("async"));
    EXPECT_EQ(PQisnonblocking(connection->handle()), 1);

    // The short sleep keeps the statement running long enough for isBusy to be seen as true.
    // pg_sleep in the FROM clause yields one row, so the select returns 42 once.
    PGQuery query("SELECT 42 FROM pg_sleep(0.2)");
    ASSERT_TRUE(connection->sendQuery(query));
    EXPECT_TRUE(connection->isBusy());
    ASSERT_TRUE(waitWhileBusy(*connection, std::chrono::seconds(10)));
    ASSERT_TRUE(connection->getResult(query));
    EXPECT_EQ(PQresultStatus(query.result.get()), PGRES_TUPLES_OK);
    EXPECT_EQ(firstValue(query), "42");
    // libpq marks the end of a command's results with a null result. Reading up to it, which gives
    // false here, leaves the connection ready for the next command to be sent.
    EXPECT_FALSE(connection->getResult(query));

    PGQuery prepared("SELECT $1::integer * 2", "double_it", {"21"});
    ASSERT_TRUE(connection->prepare(prepared, 1));
    ASSERT_TRUE(connection->sendPrepared(prepared));
    ASSERT_TRUE(waitWhileBusy(*connection, std::chrono::seconds(10)));
    ASSERT_TRUE(connection->getResult(prepared));
    EXPECT_EQ(firstValue(prepared), "42");
    EXPECT_FALSE(connection->getResult(prepared));
}

TEST_F(PGConnection_peer, CancelStopsARunningQuery)
{
    auto connection = userConnection();
    ASSERT_TRUE(connection->connect("cancel"));
    // Asked before the long query starts, because this connection cannot answer anything else
    // while that query runs.
    const std::string backend = scalar(*connection, "SELECT pg_backend_pid()");
    // A second session watches the first. Both log in as the same role, which matters because
    // PostgreSQL hides the wait_event of other roles' sessions from ordinary users.
    auto observer = userConnection();
    ASSERT_TRUE(observer->connect("cancel-observer"));
    PGQuery query("SELECT pg_sleep(30)");
    ASSERT_TRUE(connection->sendQuery(query));
    // The server drops a cancel that arrives before its backend has started the query (on a busy
    // machine that can take a while), so the cancel goes once the backend is seen sleeping in it.
    const auto seen = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (scalar(*observer, "SELECT wait_event FROM pg_stat_activity WHERE pid = " + backend) != "PgSleep") {
        ASSERT_LT(std::chrono::steady_clock::now(), seen) << "the query never started";
    }
    const auto started = std::chrono::steady_clock::now();
    connection->cancel();
    // True means that a result has arrived, not that the statement succeeded; the status below
    // tells that it was stopped.
    ASSERT_TRUE(connection->getResult(query));  // waits for the server's answer
    EXPECT_EQ(PQresultStatus(query.result.get()), PGRES_FATAL_ERROR);
    EXPECT_NE(std::string(PQresultErrorMessage(query.result.get())).find("canceling statement due to user request"),
              std::string::npos);
    // Timed from just before the cancel. Had the cancel had no effect, the 30 seconds of sleep
    // would go well past this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_FALSE(connection->getResult(query));
    // A cancel ends the statement and not the session, so the same connection must still answer.
    EXPECT_EQ(scalar(*connection, "SELECT 1"), "1");
}

TEST_F(PGConnection_peer, EscapedTextsComeBackUnchanged)
{
    auto connection = userConnection();
    ASSERT_TRUE(connection->connect("escape"));
    // Each text is placed in a literal and must come back the same. For it's the quote has to be
    // escaped, or the literal would end after "it"; the last text would otherwise end its literal
    // and start a statement of its own.
    for (const std::string text : {"plain", "it's", "back\\slash", "''", "x'; DROP TABLE plates; --"}) {
        EXPECT_EQ(scalar(*connection, "SELECT '" + connection->escapeString(text) + "'"), text);
    }
    EXPECT_EQ(scalar(*connection, "SELECT count(*) FROM plates") != "<no rows>", true);
}
