/*
 * Exercises a session against a real database server: what it reads on connecting, which signals
 * it sends around closing and reopening, and how it lists the tables of the current database. The
 * tests work on the session, test database and error list that the fixture base provides. Table
 * names are read in the background, so a test starts the read, spins the event loop through
 * waitFor and only then looks at the result. A QCoreApplication lives inside each test object for
 * that purpose.
 */
#include "SessionFixture.h"

#include "session/MacroTemplate.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

using namespace calvenor;
using namespace calvenor::session;

namespace {

// Runs the event loop until `done` or a minute has passed.
bool waitFor(const std::function<bool()>& done)
{
    // Each pass runs a nested event loop that a timer quits after 5 ms, so `done` is asked again
    // about every 5 ms while queued events are still delivered.
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < 60000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Asked once more, so a condition met in the very last pass still counts although the minute
    // is over.
    return done();
}

class SessionTest : public test::SessionFixture
{
protected:
    // An event loop for the reads that end through it.
    int m_argc = 1;
    // QCoreApplication keeps referring to argc and argv for its whole life. These members stand
    // before m_app, so they are built first and destroyed after it.
    char m_name[5] = "test";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app{m_argc, m_argv};
};

TEST_F(SessionTest, ConnectReadsTheServerVersionAndTheCurrentDatabase)
{
    ASSERT_TRUE(m_session.isConnected());
    const QString text = connection().serverVersion();
    EXPECT_EQ(m_session.serverMajorVersion(), *majorVersionOf(text));
    EXPECT_GE(m_session.serverMajorVersion(), 10);
    EXPECT_EQ(m_session.serverVersion(), versionDigits(text));
    EXPECT_TRUE(m_session.serverVersion().startsWith(
        QString::number(m_session.serverMajorVersion()) + QLatin1Char('.')));
    EXPECT_EQ(m_session.currentDatabase(), m_database->name());
    const auto info = m_session.reportConnectionInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->serverVersion, text);
}

TEST_F(SessionTest, DisconnectAnnouncesItselfWhileTheConnectionStillWorks)
{
    QStringList seen;
    // The value -1 fails the check for 10 or more below, so that check passes only when the
    // connected handler has run.
    int majorSeen = -1;
    QObject listener; // goes first, and its connections with it
    QObject::connect(&m_session, &Session::aboutToDisconnect, &listener, [&] {
        seen.append(QStringLiteral("about to disconnect"));
        if (m_session.isConnected())
            seen.append(QStringLiteral("still connected"));
    });
    QObject::connect(&m_session, &Session::disconnected, &listener, [&] {
        seen.append(m_session.isConnected() ? QStringLiteral("connected")
                                            : QStringLiteral("disconnected"));
    });
    m_session.close();
    // No event loop runs between close() and this check, so the handlers must have run inside
    // close(), in this order.
    EXPECT_EQ(seen, (QStringList{"about to disconnect", "still connected", "disconnected"}));
    EXPECT_FALSE(m_session.reportConnectionInfo().has_value());

    // Connecting again announces it once the version is known.
    QObject::connect(&m_session, &Session::connected, &listener,
                     [&] { majorSeen = m_session.serverMajorVersion(); });
    m_session.open(test::serverParams());
    EXPECT_GE(majorSeen, 10);
    EXPECT_EQ(m_session.currentDatabase(), QString());
}

TEST_F(SessionTest, TableNamesAreThoseOfTheCurrentDatabase)
{
    m_database->execAll({QStringLiteral("CREATE TABLE `b t` (id INT)"),
                         QStringLiteral("CREATE TABLE a (id INT)"),
                         QStringLiteral("CREATE VIEW v AS SELECT 1 AS n")});
    // Its only table has a name the first database lacks, so a list left over from the first one
    // would show.
    test::TestDatabase other(QStringLiteral("other"));
    other.exec(QStringLiteral("CREATE TABLE elsewhere (id INT)"));

    EXPECT_TRUE(m_session.tableNames().isEmpty());
    // Read in the background: the names are there once the read ended.
    m_session.loadTableNames();
    EXPECT_TRUE(m_session.isLoadingTableNames());
    ASSERT_TRUE(waitFor([&] { return !m_session.isLoadingTableNames(); }));
    QStringList names = m_session.tableNames();
    // Sorted because the test does not rely on the order in which the names arrive.
    names.sort();
    EXPECT_EQ(names, (QStringList{"a", "b t", "v"}));
    EXPECT_EQ(m_session.tableKinds(), (QStringList{"Table", "Table", "Table"}));

    m_session.setCurrentDatabase(other.name());
    EXPECT_EQ(m_session.currentDatabase(), other.name());
    EXPECT_TRUE(m_session.tableNames().isEmpty()); // forgotten with the database
    m_session.loadTableNames();
    ASSERT_TRUE(waitFor([&] { return !m_session.isLoadingTableNames(); }));
    EXPECT_EQ(m_session.tableNames(), QStringList{"elsewhere"});

    // Error 1049 is the server's "unknown database". A failed switch must throw, report once and
    // leave the former database current.
    EXPECT_THROW(m_session.setCurrentDatabase(QStringLiteral("no_such_database_here")), Error);
    ASSERT_EQ(m_errors.size(), 1); // shown once, through the error display
    EXPECT_TRUE(m_errors[0].startsWith(QStringLiteral("1049 "))) << m_errors[0].toStdString();
    EXPECT_EQ(m_session.currentDatabase(), other.name());
}

} // namespace
