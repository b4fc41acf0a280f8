#include "TestServer.h"

#include "db/Query.h"
#include "db/SqlMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

using namespace calvenor;
using namespace calvenor::db;
using namespace calvenor::test;

namespace {

QString firstCell(Connection& c, const QString& sql)
{
    const QStringList rows = queryRows(c, sql);
    return rows.isEmpty() ? QString() : rows.first();
}

// A user's session in a database with three rows and one whose name is a literal-breaking
// value; readers are lent from it.
class ReaderPool : public testing::Test
{
protected:
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        m_db = std::make_unique<TestDatabase>(QStringLiteral("pool"));
        m_db->exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(30))"));
        m_db->exec(QStringLiteral("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
        m_db->exec(QStringLiteral("INSERT INTO t VALUES (4, ") +
                   m_db->admin().quoteString(Breaker) + QLatin1Char(')'));
        m_session = connect(m_db->name());
    }

    // Closes the literal early when the server reads it in the other backslash mode.
    static inline const QString Breaker = QStringLiteral("x\\' OR 1=1) -- ");

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_session;
};

TEST_F(ReaderPool, LentReaderTakesTheSessionsSettingsEachTimeBothWays)
{
    struct Step
    {
        const char* statement; // run in the user's session
        const char* read;      // read on the next lent reader
        QString expected;
    };
    const QString other = m_db->name() + QStringLiteral("_other");
    m_db->exec(QStringLiteral("CREATE DATABASE `%1`").arg(other));
    const std::vector<Step> steps = {
        {"SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'", "SELECT @@SESSION.sql_mode",
         QStringLiteral("NO_BACKSLASH_ESCAPES")},
        {"SET SESSION sql_mode = ''", "SELECT @@SESSION.sql_mode", QString()},
        {"SET SESSION time_zone = '+03:00'", "SELECT @@SESSION.time_zone",
         QStringLiteral("+03:00")},
        {"SET SESSION time_zone = '-01:30'", "SELECT @@SESSION.time_zone",
         QStringLiteral("-01:30")},
        {"SET NAMES latin1",
         "SELECT CONCAT_WS(',', @@character_set_client, @@character_set_results, "
         "@@character_set_connection)",
         QStringLiteral("latin1,latin1,latin1")},
        {"SET NAMES utf8mb4",
         "SELECT CONCAT_WS(',', @@character_set_client, @@character_set_results, "
         "@@character_set_connection)",
         QStringLiteral("utf8mb4,utf8mb4,utf8mb4")},
        {"SET character_set_results = 'latin1'", "SELECT @@character_set_results",
         QStringLiteral("latin1")},
        {"USE `OTHER`", "SELECT DATABASE()", other},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.statement);
        m_session->execute(
            QString::fromLatin1(step.statement).replace(QStringLiteral("OTHER"), other));
        ReaderLease reader = m_session->lendReader();
        EXPECT_EQ(firstCell(*reader, QString::fromLatin1(step.read)), step.expected);
    }
    m_db->exec(QStringLiteral("DROP DATABASE `%1`").arg(other));
}

TEST_F(ReaderPool, LiteralOfTheSessionMatchesTheModeOfTheReaderThatRunsIt)
{
    // A reader opened before the mode changes, then the mode set and removed in the session:
    // the value made by the session finds its one row on the reader each time.
    const QString before = firstCell(*m_session->lendReader(), QStringLiteral("SELECT 1"));
    ASSERT_EQ(before, QStringLiteral("1"));
    for (const char* mode : {"NO_BACKSLASH_ESCAPES", "", "NO_BACKSLASH_ESCAPES", ""}) {
        SCOPED_TRACE(mode);
        m_session->execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(mode));
        const QString sql = QStringLiteral("SELECT GROUP_CONCAT(id) FROM t WHERE (name = %1)")
                                .arg(m_session->quoteString(Breaker));
        EXPECT_EQ(firstCell(*m_session->lendReader(), sql), QStringLiteral("4"));
        EXPECT_EQ(firstCell(*m_session->readerConnection(), sql), QStringLiteral("4"));
    }
}

TEST_F(ReaderPool, SendsOnlyWhatChangedSinceTheReadersLastLending)
{
    m_session->execute(QStringLiteral("SET SESSION sql_mode = 'ANSI_QUOTES'"));
    m_session->execute(QStringLiteral("SET SESSION time_zone = '+02:00'"));
    m_session->lendReader().release(); // opens and follows
    QStringList seen;
    QObject::connect(m_session->monitor(), &SqlMonitor::statementSent,
                     [&](const QString& sql) { seen.append(sql); });
    m_session->monitor()->setActive(true);

    m_session->lendReader().release();
    EXPECT_TRUE(seen.isEmpty()) << seen.join(u'\n').toStdString();

    m_session->execute(QStringLiteral("SET SESSION time_zone = '+04:00'"));
    seen.clear();
    m_session->lendReader().release();
    EXPECT_EQ(seen, QStringList{QStringLiteral("SET SESSION time_zone = '+04:00'")});
}

TEST_F(ReaderPool, ReadersServeSeveralThreadsAtOnceEachItsOwn)
{
    // Two workers hold a reader each at the same moment while this thread streams on one of
    // its own; then the pool lends the readers again rather than opening more.
    m_session->execute(QStringLiteral("SET SESSION time_zone = '+05:00'"));
    std::latch bothLent(3);
    QString ids[2], zones[2], errors[2];
    auto work = [&](int i) {
        try {
            ReaderLease reader = m_session->lendReader();
            bothLent.arrive_and_wait();
            ids[i] = firstCell(*reader, QStringLiteral("SELECT CONNECTION_ID()"));
            zones[i] = firstCell(*reader, QStringLiteral("SELECT @@SESSION.time_zone"));
            firstCell(*reader, QStringLiteral("SELECT SLEEP(0.2)"));
        } catch (const Error& e) {
            errors[i] = e.message();
            bothLent.count_down();
        }
    };
    std::thread a(work, 0), b(work, 1);
    bothLent.arrive_and_wait();
    Query grid;
    grid.setConnection(m_session.get());
    grid.setStreamOnReader(true);
    grid.setFetchRows(2);
    grid.setSql(QStringLiteral("SELECT id FROM t ORDER BY id"));
    grid.open();
    grid.fetchAllRows();
    EXPECT_EQ(grid.rowCount(), 4);
    a.join();
    b.join();
    EXPECT_EQ(errors[0] + errors[1], QString());
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(zones[0], QStringLiteral("+05:00"));
    EXPECT_EQ(zones[1], QStringLiteral("+05:00"));
    const QString mainId = QString::number(m_session->threadId());
    EXPECT_NE(ids[0], mainId);
    EXPECT_NE(ids[1], mainId);

    QStringList again;
    std::thread c([&] {
        ReaderLease r1 = m_session->lendReader();
        ReaderLease r2 = m_session->lendReader();
        again << firstCell(*r1, QStringLiteral("SELECT CONNECTION_ID()"))
              << firstCell(*r2, QStringLiteral("SELECT CONNECTION_ID()"));
    });
    c.join();
    again.sort();
    QStringList first{ids[0], ids[1]};
    first.sort();
    EXPECT_EQ(again, first);
}

// The user changed the session's password (the connection's thread takes it) while a worker
// copies the session for connections of its own, as the table status does: the worker reads the
// parameters as they were or as they are, never a string the change is freeing (which damaged
// the heap: the program aborted).
TEST_F(ReaderPool, ANewPasswordIsTakenWhileAWorkerCopiesTheSession)
{
    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    std::thread worker([&] {
        while (!stop.load()) {
            const Connection::SessionCopy copy = m_session->sessionCopy();
            if (!copy.params.password.isNull())
                ++copies;
        }
    });
    // Each password a string of its own that the connection alone holds: the change frees the
    // one before, which a copy made meanwhile may still be reading.
    for (int i = 0; i < 20'000'000 && copies.load() < 500'000; ++i)
        m_session->takeNewPassword(QStringLiteral("pw %1").arg(i));
    stop = true;
    worker.join();
    EXPECT_GE(copies.load(), 500'000);
    // A reader logs in with the password taken last.
    m_session->takeNewPassword(serverParams().password);
    ReaderLease reader = m_session->lendReader();
    EXPECT_EQ(firstCell(*reader, QStringLiteral("SELECT 1")), QStringLiteral("1"));
}

TEST_F(ReaderPool, ClosingTheSessionStopsAndWaitsForLentReaders)
{
    std::latch running(2);
    QString error, slept;
    std::thread worker([&] {
        ReaderLease reader = m_session->lendReader();
        running.count_down();
        try {
            slept = firstCell(*reader, QStringLiteral("SELECT SLEEP(60) AS pool_close"));
        } catch (const Error& e) {
            error = e.message();
        }
    });
    running.arrive_and_wait();
    // Wait until the statement runs on the server before closing.
    auto admin = connect();
    for (int i = 0; i < 200; ++i) {
        if (firstCell(*admin,
                      QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                     "WHERE INFO LIKE 'SELECT SLEEP(60) AS pool_close%'")) ==
            QStringLiteral("1"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_session->close();
    worker.join();
    // A killed sleep ends at once with 1 (or the statement reports that it was interrupted).
    EXPECT_TRUE(!error.isEmpty() || slept == QStringLiteral("1")) << slept.toStdString();
    EXPECT_THROW(m_session->lendReader(), DbError);
}

} // namespace
