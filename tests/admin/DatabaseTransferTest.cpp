#include "admin/DatabaseTransfer.h"
#include "TestServer.h"
#include "TransferSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::admin;

namespace {

// A database of its own on the second server, dropped at the end.
class TargetDatabase
{
public:
    explicit TargetDatabase(const db::ConnectionParams& server)
    {
        m_c.setParams(server);
        m_c.open();
        static int n = 0;
        m_name = QStringLiteral("target %1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
        m_c.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
        m_c.execute(QStringLiteral("CREATE DATABASE `%1`").arg(m_name));
        m_c.setDatabase(m_name);
    }
    ~TargetDatabase()
    {
        try {
            m_c.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
        } catch (const Error&) {
        }
    }
    const QString& name() const { return m_name; }
    db::Connection& connection() { return m_c; }

private:
    db::Connection m_c;
    QString m_name;
};

struct Outcome
{
    QStringList log;
    QString error;
};

Outcome runTransfer(const TransferSettings& settings)
{
    // The job reports through the event loop.
    static int argc = 1;
    static char name[] = "test_admin_transfer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    Outcome out;
    bool done = false;
    DatabaseTransfer transfer(settings);
    QObject::connect(&transfer, &DatabaseTransfer::logLine,
                     [&](const QString& line) { out.log.append(line); });
    QObject::connect(&transfer, &DatabaseTransfer::finished, [&](const QString& error) {
        out.error = error;
        done = true;
    });
    transfer.start();
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 120000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(done);
    return out;
}

class DatabaseTransferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        const auto second = test::secondServerParams();
        if (!second)
            GTEST_SKIP() << "no second test server (the CTest fixture second_server starts it)";
        m_second = *second;
        m_source = std::make_unique<test::TestDatabase>(QStringLiteral("transfer_src"));
        test::loadHostileFixture(m_source->name());
        m_target = std::make_unique<TargetDatabase>(m_second);
    }

    TransferSettings settings(const QStringList& tables)
    {
        TransferSettings s;
        s.source = test::serverParams();
        s.source.database = m_source->name();
        s.target = m_second;
        s.target.database = m_target->name();
        s.tables = tables;
        return s;
    }

    QStringList baseTables()
    {
        QStringList out;
        for (const QString& row : test::queryRows(
                 m_source->admin(), QStringLiteral("SHOW FULL TABLES WHERE Table_type <> 'VIEW'")))
            out.append(row.section(QLatin1Char('|'), 0, -2));
        return out;
    }

    db::ConnectionParams m_second;
    std::unique_ptr<test::TestDatabase> m_source;
    std::unique_ptr<TargetDatabase> m_target;
};

// Tables, rows and foreign keys arrive equal; the log has a line per step.
TEST_F(DatabaseTransferTest, TablesDataAndForeignKeysArriveEqual)
{
    const QStringList tables = baseTables();
    ASSERT_EQ(tables.size(), 6);
    const Outcome out = runTransfer(settings(tables));
    EXPECT_EQ(out.error, QString());
    auto source = test::contentsOf(m_source->admin());
    for (auto it = source.begin(); it != source.end();) // views are not transferred
        it = it.value().size() == 1 ? source.erase(it) : std::next(it);
    EXPECT_EQ(test::contentsOf(m_target->connection()), source);
    ASSERT_EQ(out.log.size(), 3 + 2 * tables.size() + 1);
    EXPECT_EQ(out.log.first(), QStringLiteral("Connected to database ....... ") + m_target->name());
    EXPECT_EQ(out.log[1],
              QStringLiteral("Inti export current database ....... ") + m_source->name());
    EXPECT_EQ(out.log[2], QStringLiteral("Export table ....... ") + tables[0]);
    EXPECT_EQ(out.log[3], QStringLiteral("Transfer table ....... ") + tables[0]);
    EXPECT_EQ(out.log.last(), QStringLiteral("Disconect to database ....... ") + m_target->name());
    // Foreign keys hold on the target.
    EXPECT_THROW(m_target->connection().execute(
                     QStringLiteral("INSERT INTO `child 'q' \"dq\"` VALUES (99, 12345)")),
                 db::DbError);
}

// Data only empties each table first and fills it again.
TEST_F(DatabaseTransferTest, DataOnlyReplacesTheRows)
{
    const QStringList tables = {QStringLiteral("a,b"), QStringLiteral("c;d")};
    runTransfer(settings(tables));
    m_target->connection().execute(QStringLiteral("INSERT INTO `a,b` VALUES (50, 'extra', 1)"));
    TransferSettings s = settings(tables);
    s.structure = false;
    const Outcome out = runTransfer(s);
    EXPECT_EQ(out.error, QString());
    EXPECT_EQ(test::queryRows(m_target->connection(), QStringLiteral("SELECT id FROM `a,b`")),
              (QStringList{"1", "2"}));
}

// A table whose CREATE fails on the target is logged as failed, never as transferred, and the
// next table still arrives.
TEST_F(DatabaseTransferTest, ATableThatFailsIsLoggedAsFailed)
{
    m_target->connection().execute(QStringLiteral("CREATE VIEW `a,b` AS SELECT 1 AS id"));
    const Outcome out = runTransfer(settings({QStringLiteral("a,b"), QStringLiteral("c;d")}));
    EXPECT_EQ(out.error, QString());
    EXPECT_FALSE(out.log.contains(QStringLiteral("Transfer table ....... a,b")));
    bool failed = false;
    for (const QString& line : out.log)
        failed =
            failed || line.startsWith(QStringLiteral("Transfer failed for table ....... a,b: "));
    EXPECT_TRUE(failed) << out.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(out.log.contains(QStringLiteral("Transfer table ....... c;d")));
    EXPECT_EQ(test::queryRows(m_target->connection(), QStringLiteral("SELECT COUNT(*) FROM `c;d`")),
              QStringList{"2"});
}

// With no table checked the log has its four frame lines and the target gets nothing.
TEST_F(DatabaseTransferTest, NoTableSendsNothing)
{
    const Outcome out = runTransfer(settings({}));
    EXPECT_EQ(out.error, QString());
    EXPECT_EQ(
        out.log,
        (QStringList{QStringLiteral("Connected to database ....... ") + m_target->name(),
                     QStringLiteral("Inti export current database ....... ") + m_source->name(),
                     QStringLiteral("Finish transfer database ....... ") + m_source->name(),
                     QStringLiteral("Disconect to database ....... ") + m_target->name()}));
    EXPECT_EQ(test::queryRows(m_target->connection(), QStringLiteral("SHOW TABLES")),
              QStringList());
}

} // namespace
