#include "admin/DatabaseTransfer.h"
#include "admin/DumpWriter.h"
#include "TestServer.h"
#include "TransferSupport.h"
#include "DelayProxy.h"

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

// Runs a transfer to its end; `whileRunning` is called between event-loop turns.
Outcome runTransfer(const TransferSettings& settings,
                    const std::function<void()>& whileRunning = {})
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
        if (whileRunning)
            whileRunning();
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

    QStringList allTables()
    {
        return test::queryRows(m_source->admin(), QStringLiteral("SHOW TABLES"));
    }

    QStringList baseTables()
    {
        QStringList out;
        for (const QString& row : test::queryRows(
                 m_source->admin(), QStringLiteral("SHOW FULL TABLES WHERE Table_type <> 'VIEW'")))
            out.append(row.section(QLatin1Char('|'), 0, -2));
        return out;
    }

    // A table `big` on the source whose rows take a few seconds to copy; returns its CREATE.
    QString makeBigSourceTable()
    {
        const QString create =
            QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, pad VARCHAR(200)) ENGINE=InnoDB");
        m_source->exec(create);
        m_source->exec(QStringLiteral("INSERT INTO big SELECT seq, REPEAT('x', 200) "
                                      "FROM seq_1_to_300000"));
        return create;
    }

    db::ConnectionParams m_second;
    std::unique_ptr<test::TestDatabase> m_source;
    std::unique_ptr<TargetDatabase> m_target;
};

// What a database holds (tables, rows, views) and its triggers' definitions.
QMap<QString, QStringList> everythingIn(db::Connection& c)
{
    QMap<QString, QStringList> out = test::contentsOf(c);
    for (const QString& trigger :
         test::queryRows(c, QStringLiteral("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS "
                                           "WHERE TRIGGER_SCHEMA = DATABASE()"))) {
        // Name, sql_mode, statement and the client's character sets; not the time it was made.
        const QString create = test::queryRows(c, QStringLiteral("SHOW CREATE TRIGGER ") +
                                                      db::quoteIdentifier(trigger))
                                   .value(0);
        out.insert(QStringLiteral("trigger ") + trigger, {create.section(QLatin1Char('|'), 0, 4)});
    }
    return out;
}

// Tables, rows, foreign keys, views (after the tables they read, each after the view it reads)
// and triggers arrive exactly as they are on the source; the log has a line per step.
TEST_F(DatabaseTransferTest, EveryObjectArrivesEqual)
{
    const QStringList tables = allTables();
    const QStringList views = {QStringLiteral("a on`z"), QStringLiteral("z base")};
    ASSERT_EQ(tables.size(), 8);
    const Outcome out = runTransfer(settings(tables));
    EXPECT_EQ(out.error, QString());
    const auto source = everythingIn(m_source->admin());
    EXPECT_TRUE(source.contains(QStringLiteral("trigger trg;x")));
    EXPECT_EQ(everythingIn(m_target->connection()), source);
    const QStringList base = baseTables();
    ASSERT_EQ(out.log.size(), 3 + 2 * base.size() + 1 + views.size() + 1);
    EXPECT_EQ(out.log.first(), QStringLiteral("Connected to database ....... ") + m_target->name());
    EXPECT_EQ(out.log[1],
              QStringLiteral("Inti export current database ....... ") + m_source->name());
    EXPECT_EQ(out.log[2], QStringLiteral("Export table ....... ") + base[0]);
    EXPECT_EQ(out.log[3], QStringLiteral("Transfer table ....... ") + base[0]);
    // The views come last, in one step.
    const qsizetype viewLines = 2 + 2 * base.size();
    EXPECT_EQ(out.log[viewLines], QStringLiteral("Export table ....... a on`z, z base"));
    EXPECT_EQ(out.log[viewLines + 1], QStringLiteral("Transfer table ....... a on`z"));
    EXPECT_EQ(out.log[viewLines + 2], QStringLiteral("Transfer table ....... z base"));
    EXPECT_EQ(out.log.last(), QStringLiteral("Disconect to database ....... ") + m_target->name());
    // Foreign keys hold on the target.
    EXPECT_THROW(m_target->connection().execute(
                     QStringLiteral("INSERT INTO `child 'q' \"dq\"` VALUES (99, 12345)")),
                 db::DbError);
    // A second run replaces everything and leaves it equal again.
    EXPECT_EQ(runTransfer(settings(tables)).error, QString());
    EXPECT_EQ(everythingIn(m_target->connection()), source);
}

// A target database that does not exist is created, with the source's character set and
// collation, and filled.
TEST_F(DatabaseTransferTest, AMissingTargetDatabaseIsCreated)
{
    m_source->exec(
        QStringLiteral("ALTER DATABASE `%1` CHARACTER SET latin1 COLLATE latin1_german1_ci")
            .arg(m_source->name()));
    TransferSettings s = settings({QStringLiteral("c;d"), QStringLiteral("z base")});
    s.tables.prepend(QStringLiteral("par`ent ë"));
    s.target.database = m_target->name() + QStringLiteral(" new");
    db::Connection& server = m_target->connection();
    const QString created = db::quoteIdentifier(s.target.database);
    server.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + created);
    const Outcome out = runTransfer(s);
    EXPECT_EQ(out.error, QString());
    EXPECT_EQ(out.log.value(0), QStringLiteral("Created database ....... ") + s.target.database);
    EXPECT_EQ(test::queryRows(server, QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME, "
                                                     "DEFAULT_COLLATION_NAME FROM "
                                                     "information_schema.SCHEMATA WHERE "
                                                     "SCHEMA_NAME = %1")
                                          .arg(server.quoteString(s.target.database))),
              QStringList{QStringLiteral("latin1|latin1_german1_ci")});
    EXPECT_EQ(test::queryRows(server, QStringLiteral("SHOW TABLES FROM ") + created),
              (QStringList{QStringLiteral("c;d"), QStringLiteral("par`ent ë"),
                           QStringLiteral("z base")}));
    server.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + created);
}

// A connection killed half way, on either side: the run ends with an error that names the
// table, and the target keeps its old table and rows, with no copy left beside them.
TEST_F(DatabaseTransferTest, AKilledConnectionLeavesTheOldTable)
{
    const QString create = makeBigSourceTable();
    db::Connection& target = m_target->connection();
    const struct
    {
        bool structure;
        bool killTarget;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.structure ? "structure and data" : "data") +
                     (c.killTarget ? ", target killed" : ", source killed"));
        target.execute(QStringLiteral("DROP TABLE IF EXISTS big"));
        target.execute(create);
        target.execute(QStringLiteral("INSERT INTO big VALUES (1, 'old'), (2, 'old'), (3, 'old')"));
        TransferSettings s = settings({QStringLiteral("big")});
        s.structure = c.structure;
        // The third connection: kill the transfer's reading or writing session as soon as the
        // rows flow.
        db::Connection& killer = c.killTarget ? target : m_source->admin();
        const QString busy =
            c.killTarget
                ? QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = %1 AND "
                                 "INFO LIKE 'INSERT INTO %' AND ID <> CONNECTION_ID()")
                      .arg(target.quoteString(m_target->name()))
                : QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                                 "%1 AND ID <> CONNECTION_ID()")
                      .arg(killer.quoteString(
                          QStringLiteral("SELECT % FROM ") +
                          db::quoteQualified(m_source->name(), QStringLiteral("big"))));
        bool killed = false;
        const Outcome out = runTransfer(s, [&] {
            if (killed)
                return;
            const QStringList ids = test::queryRows(killer, busy);
            if (ids.isEmpty())
                return;
            killer.execute(QStringLiteral("KILL CONNECTION ") + ids.first());
            killed = true;
        });
        ASSERT_TRUE(killed) << out.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_NE(out.error, QString());
        bool named = false;
        for (const QString& line : out.log)
            named =
                named || line.startsWith(QStringLiteral("Transfer failed for table ....... big: "));
        EXPECT_TRUE(named) << out.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(out.log.contains(QStringLiteral("Transfer table ....... big")));
        EXPECT_EQ(test::queryRows(target, QStringLiteral("SELECT id, pad FROM big ORDER BY id")),
                  (QStringList{"1|old", "2|old", "3|old"}));
        EXPECT_EQ(test::queryRows(target, QStringLiteral("SHOW TABLES")), QStringList{"big"});
    }
}

// The copy of a table is made under a name that no table of the target holds: tables named
// like copies (the user's own, on either side) are transferred or left as they are, never
// dropped.
TEST_F(DatabaseTransferTest, TheCopyNeverTakesATableOfTheTarget)
{
    m_source->execAll({QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(20))"),
                       QStringLiteral("INSERT INTO t VALUES (1, 'source t'), (2, 'two')"),
                       QStringLiteral("CREATE TABLE `#copy#t` (id INT PRIMARY KEY, n INT)"),
                       QStringLiteral("INSERT INTO `#copy#t` VALUES (7, 70), (8, 80)")});
    db::Connection& target = m_target->connection();
    // The user's own tables on the target, one of them under the first name a copy of t
    // would take.
    for (const QString& name : {QStringLiteral("#copy#1#t"), QStringLiteral("#copy#t2")}) {
        target.execute(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, s VARCHAR(20))")
                           .arg(db::quoteIdentifier(name)));
        target.execute(QStringLiteral("INSERT INTO %1 VALUES (1, 'mine'), (3, 'mine too')")
                           .arg(db::quoteIdentifier(name)));
    }
    QMap<QString, QStringList> expected = test::contentsOf(target);
    const QMap<QString, QStringList> source = test::contentsOf(m_source->admin());
    for (const QString& name : {QStringLiteral("t"), QStringLiteral("#copy#t")})
        expected.insert(name, source.value(name));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const Outcome out = runTransfer(settings({QStringLiteral("#copy#t"), QStringLiteral("t")}));
        EXPECT_EQ(out.error, QString());
        EXPECT_EQ(test::contentsOf(target), expected);
    }
    // t was copied under the next free name.
    EXPECT_EQ(test::queryRows(target, QStringLiteral("SELECT COUNT(*) FROM mysql.general_log "
                                                     "WHERE command_type = 'Query' AND argument "
                                                     "LIKE 'CREATE TABLE `#copy#2#t` %'")),
              QStringList{"2"});
}

// A run of several tables reads the names its copies could take once, and still passes over
// the names the target's tables hold (in any letter case).
TEST_F(DatabaseTransferTest, StagingNamesAreReadOncePerRun)
{
    const QStringList tables = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                QStringLiteral("d")};
    for (const QString& table : tables)
        m_source->execAll({QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY)").arg(table),
                           QStringLiteral("INSERT INTO %1 VALUES (1), (2)").arg(table)});
    // A target database whose name the run's literals must carry through a gbk session.
    db::Connection& target = m_target->connection();
    const QString database = QStringLiteral("tgt '\\角 %1").arg(QCoreApplication::applicationPid());
    target.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + db::quoteIdentifier(database));
    target.execute(QStringLiteral("CREATE DATABASE ") + db::quoteIdentifier(database));
    struct Drop
    {
        db::Connection& c;
        QString database;
        ~Drop()
        {
            c.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + db::quoteIdentifier(database));
        }
    } drop{target, database};
    for (const QString& name : {QStringLiteral("#copy#1#b"), QStringLiteral("#COPY#1#c")})
        target.execute(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY)")
                           .arg(db::quoteQualified(database, name)));
    TransferSettings s = settings(tables);
    s.source.charset = QStringLiteral("gbk");
    s.target.database = database;
    const Outcome out = runTransfer(s);
    EXPECT_EQ(out.error, QString());
    for (const QString& table : tables)
        EXPECT_EQ(test::queryRows(target, QStringLiteral("SELECT id FROM %1 ORDER BY id")
                                              .arg(db::quoteQualified(database, table))),
                  (QStringList{"1", "2"}));
    // The run's own session on the target: the one that made the copy a taken name pushed on.
    const QString runThread =
        test::queryRows(target,
                        QStringLiteral("SELECT thread_id FROM mysql.general_log WHERE argument "
                                       "LIKE 'CREATE TABLE `#copy#2#c` %' ORDER BY event_time "
                                       "DESC LIMIT 1"))
            .value(0);
    ASSERT_FALSE(runThread.isEmpty());
    EXPECT_EQ(test::queryRows(target, QStringLiteral("SELECT COUNT(*) FROM mysql.general_log WHERE "
                                                     "thread_id = %1 AND argument LIKE "
                                                     "'%information_schema.TABLES%'")
                                          .arg(runThread)),
              QStringList{"1"});
    for (const char* created : {"#copy#1#a", "#copy#2#b", "#copy#2#c", "#copy#1#d"})
        EXPECT_EQ(
            test::queryRows(
                target, QStringLiteral("SELECT COUNT(*) FROM mysql.general_log WHERE "
                                       "thread_id = %1 AND argument LIKE %2")
                            .arg(runThread, target.quoteString(QStringLiteral("CREATE TABLE `%1` %")
                                                                   .arg(QLatin1String(created))))),
            QStringList{"1"})
            << created;
}

// A target that stops during a copy: the run's error names the copy it may have left there,
// which the target holds beside its old table.
TEST_F(DatabaseTransferTest, ATargetThatStopsNamesTheCopyLeftOnIt)
{
    const QString create = makeBigSourceTable();
    db::Connection& target = m_target->connection();
    target.execute(create);
    target.execute(QStringLiteral("INSERT INTO big VALUES (1, 'old'), (2, 'old'), (3, 'old')"));
    const QStringList before =
        test::queryRows(target, QStringLiteral("CHECKSUM TABLE big EXTENDED"));
    // The run reaches the target through a proxy, which stops as the rows flow: for the run the
    // server is gone.
    auto proxy = std::make_unique<test::DelayProxy>(m_second.server, quint16(m_second.port), 0);
    TransferSettings s = settings({QStringLiteral("big")});
    s.target.port = proxy->port();
    const QString busy =
        QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = %1 AND "
                       "INFO LIKE 'INSERT INTO %' AND ID <> CONNECTION_ID()")
            .arg(target.quoteString(m_target->name()));
    const Outcome out = runTransfer(s, [&] {
        if (proxy && !test::queryRows(target, busy).isEmpty())
            proxy.reset();
    });
    ASSERT_FALSE(proxy) << out.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(out.error.endsWith(
        QStringLiteral("The target could not be reached to remove what this run left: the "
                       "database `%1` may still hold its unfinished copy `#copy#1#big`. Drop it "
                       "once the server is back.")
            .arg(m_target->name())))
        << out.error.toStdString();
    EXPECT_EQ(test::queryRows(target, QStringLiteral("SHOW TABLES")),
              (QStringList{"#copy#1#big", "big"}));
    EXPECT_EQ(test::queryRows(target, QStringLiteral("CHECKSUM TABLE big EXTENDED")), before);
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

// A table that cannot replace what the target holds is logged as failed, never as transferred,
// the next table still arrives, and the run ends reporting the failure.
TEST_F(DatabaseTransferTest, ATableThatFailsIsLoggedAsFailed)
{
    m_target->connection().execute(QStringLiteral("CREATE VIEW `a,b` AS SELECT 1 AS id"));
    const Outcome out = runTransfer(settings({QStringLiteral("a,b"), QStringLiteral("c;d")}));
    EXPECT_EQ(out.error, QStringLiteral("The transfer failed for: a,b"));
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

// A long table goes in few long statements, each within what the target takes (its
// max_allowed_packet), and arrives whole.
TEST_F(DatabaseTransferTest, ALongTableGoesInFewStatementsTheTargetTakes)
{
    const QString table = QStringLiteral("long_%1").arg(QCoreApplication::applicationPid());
    m_source->execAll(
        {QStringLiteral("CREATE TABLE `%1` (id INT PRIMARY KEY, s VARCHAR(200))").arg(table),
         QStringLiteral("INSERT INTO `%1` SELECT seq, CONCAT('row ', seq, "
                        "REPEAT('-', seq % 120)) FROM seq_1_to_40000")
             .arg(table)});
    const QString sum = QStringLiteral("SELECT COUNT(*), SUM(CRC32(CONCAT(id, s))) FROM `%1`");
    const Outcome out = runTransfer(settings({table}));
    EXPECT_EQ(out.error, QString());
    EXPECT_EQ(test::queryRows(m_target->connection(), sum.arg(table)),
              test::queryRows(m_source->admin(), sum.arg(table)));
    const QStringList sent = test::queryRows(
        m_target->connection(),
        QStringLiteral("SELECT COUNT(*), MAX(LENGTH(argument)) <= @@max_allowed_packet, "
                       "SUM(LENGTH(argument)) FROM mysql.general_log WHERE command_type = 'Query' "
                       "AND argument LIKE 'INSERT INTO `#copy#1#%1` VALUES%'")
            .arg(table));
    ASSERT_EQ(sent.size(), 1);
    const QStringList figures = sent[0].split(QLatin1Char('|'));
    // About 3 MB of rows: a handful of statements, not hundreds of 16 KB ones.
    EXPECT_GT(figures[2].toLongLong(), 2'500'000) << sent[0].toStdString();
    EXPECT_GE(figures[0].toInt(), 1);
    EXPECT_LE(figures[0].toInt(), 8) << sent[0].toStdString();
    EXPECT_EQ(figures[1], QStringLiteral("1"));
}

// A copy written for MySQL 8 (whose CHECK names are unique in a database, and which removed
// NO_AUTO_CREATE_USER): the staging table holds no named CHECK, which comes back with the
// table's name after the swap (a column's own check has no name and stays), and the trigger's
// sql_mode leaves out the removed mode. Run on a MariaDB target whose old table holds the same
// CHECK name, the table arrives equal.
TEST_F(DatabaseTransferTest, ACopyForMySql8MovesItsChecksAndLeavesOutRemovedModes)
{
    m_source->execAll(
        {QStringLiteral("CREATE TABLE chk (a INT, CONSTRAINT `posi``tive` CHECK (a > 0), "
                        "b INT CHECK (b < 5)) DEFAULT CHARSET=latin1"),
         QStringLiteral("INSERT INTO chk VALUES (1, 2), (3, 4)"),
         QStringLiteral("SET SESSION sql_mode = 'STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER'"),
         QStringLiteral("CREATE TRIGGER chk_t BEFORE INSERT ON chk FOR EACH ROW SET NEW.a = 1"),
         QStringLiteral("SET SESSION sql_mode = DEFAULT")});
    db::Connection& target = m_target->connection();
    target.execute(
        QStringLiteral("CREATE TABLE chk (a INT, CONSTRAINT `posi``tive` CHECK (a > 0))"));

    db::Connection source;
    db::ConnectionParams p = test::serverParams();
    p.database = m_source->name();
    source.setParams(p);
    source.open();
    DumpWriter dump;
    prepareTransferDump(dump, true, true);
    dump.setConnection(&source);
    dump.setTargetServer(db::ServerDialect(db::ServerKind::MySql, 80036));
    dump.setTableNameList({{QStringLiteral("chk")}});
    dump.backup();
    const QString script = dump.Text();
    const qsizetype staging = script.indexOf(QStringLiteral("CREATE TABLE `#copy#chk`"));
    const qsizetype rename = script.indexOf(QStringLiteral("RENAME TABLE `#copy#chk` TO `chk`;"));
    const qsizetype check = script.indexOf(
        QStringLiteral("ALTER TABLE `chk` ADD CONSTRAINT `posi``tive` CHECK (`a` > 0);"));
    ASSERT_GE(staging, 0) << script.toStdString();
    EXPECT_GT(rename, staging);
    EXPECT_GT(check, rename) << script.toStdString();
    EXPECT_FALSE(script.sliced(staging, rename - staging).contains(QStringLiteral("tive`")));
    EXPECT_TRUE(
        script.contains(QStringLiteral("/*!50003 SET sql_mode = 'STRICT_TRANS_TABLES' */;")))
        << script.toStdString();

    const TableTransferResult result = transferTable(dump, target, {QStringLiteral("chk")});
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    const QString create = QStringLiteral("SHOW CREATE TABLE chk");
    EXPECT_EQ(test::queryRows(target, create), test::queryRows(m_source->admin(), create));
    EXPECT_EQ(test::queryRows(target, QStringLiteral("SELECT * FROM chk")),
              test::queryRows(m_source->admin(), QStringLiteral("SELECT * FROM chk")));
    EXPECT_EQ(test::queryRows(target, QStringLiteral("SELECT SQL_MODE FROM "
                                                     "information_schema.TRIGGERS WHERE "
                                                     "TRIGGER_SCHEMA = DATABASE()")),
              QStringList{QStringLiteral("STRICT_TRANS_TABLES")});
}

} // namespace
