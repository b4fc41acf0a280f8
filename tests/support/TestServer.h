#pragma once

#include "db/Connection.h"

#include <QStringList>

#include <memory>

namespace calvenor::test {

// The test server's account: CALVENOR_TEST_HOST/PORT/USER/PASSWORD from the environment, or from
// the env file that scripts/test-server.sh writes into the build folder.
db::ConnectionParams serverParams();
// False (and a GTEST_SKIP message) when no test server is configured.
bool haveServer();
#define CALVENOR_REQUIRE_SERVER()                                                                  \
    do {                                                                                           \
        if (!::calvenor::test::haveServer())                                                       \
            GTEST_SKIP() << "no test server (run scripts/test-server.sh start)";                   \
    } while (0)

// Points every connection this test process opens from now on at the private server whose env
// file (as scripts/test-server.sh writes it) is in `dir`; false when there is none.
bool useServerOf(const QString& dir);

// The private server in `dir`, for a test that changes its global settings: while this lives,
// the connections the process opens go to it (useServerOf), no other test of the kind runs on it
// (they wait on a lock file there), and its global sql_mode and sql_quote_show_create are set
// back to their defaults at the end.
class GlobalsServer
{
public:
    explicit GlobalsServer(const QString& dir);
    ~GlobalsServer();
    GlobalsServer(const GlobalsServer&) = delete;
    GlobalsServer& operator=(const GlobalsServer&) = delete;
    // False when there is no such server.
    bool isReady() const { return m_ready; }

private:
    int m_fd = -1;
    bool m_ready = false;
};

// An open connection to the test server (in `database` when given).
std::unique_ptr<db::Connection> connect(const QString& database = {});

// A database of its own for one test: created empty on construction, dropped on destruction.
// The name is unique per process and call and may hold awkward characters when asked.
class TestDatabase
{
public:
    explicit TestDatabase(const QString& stem = QStringLiteral("t"));
    ~TestDatabase();
    const QString& name() const { return m_name; }
    // Runs statements on the admin connection, which starts in this database.
    void exec(const QString& sql);
    void execAll(const QStringList& statements);
    db::Connection& admin() { return *m_admin; }

private:
    QString m_name;
    std::unique_ptr<db::Connection> m_admin;
};

// The statements the server logged for one session (thread id), oldest first; a prepared
// statement's when it ran (Execute), with its parameters in place. The general log
// must be on (the test server starts with it on, written to mysql.general_log).
QStringList loggedStatements(unsigned long threadId);
// The statements of every connection (the program's readers on workers as well) that hold
// `text`, oldest first (executed prepared statements too): a test names its own objects
// uniquely and filters by that name.
QStringList loggedStatementsHolding(const QString& text);

// Every row a statement returns, its cells joined by "|" and NULL shown as "<null>".
QStringList queryRows(db::Connection& connection, const QString& sql);

// Path of a file under tests/fixtures.
QString fixturePath(const QString& name);

} // namespace calvenor::test
