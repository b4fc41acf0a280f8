/*
 * Runs DumpWriter against a live database server and checks the scripts it writes, by whole text
 * where the output is fixed and by fragments, order or logged statements elsewhere. A test fills a
 * scratch database over its admin connection, dumps it, and reads the result back through Text(),
 * SQL(), a file or a device. Expected definitions come from the server's own SHOW CREATE output,
 * so its formatting is not spelled out here. Test and dump mostly share one connection, which is
 * why session modes, open transactions and batched reads are checked after the dump. The server
 * check stands first in each test, before a database is made.
 */
#include "admin/DumpCatalog.h"
#include "admin/DumpWriter.h"
#include "TestServer.h"

#include "db/Query.h"
#include "db/SqlText.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace calvenor;
using namespace calvenor::admin;

namespace {

// Reads one cell of the first row, with `col` counted from 0. The SHOW CREATE statements need
// another column than the first, because their definition follows the object's name.
QString value(db::Connection& c, const QString& sql, int col = 0)
{
    db::Query q(&c);
    q.setFetchAll(true);
    q.setMacroCheck(false);
    q.setSql(sql);
    q.open();
    return q.text(0, col);
}

QString createText(db::Connection& c, const QString& table)
{
    // Column 0 of SHOW CREATE TABLE is the table's name and column 1 the statement. The name is
    // quoted here, so callers pass it bare, even one such as "t x" or "a.b".
    return value(c, QStringLiteral("SHOW CREATE TABLE ") + db::quoteIdentifier(table), 1);
}

// A dump of the current database with the given objects, options changed by `adjust`.
template <typename Adjust> QString dumpOf(db::Connection& c, TMyDumpObjects objects, Adjust adjust)
{
    DumpWriter dump(&c);
    dump.setObjects(objects);
    // The header and the client settings are switched off before `adjust` runs, so a caller can
    // still switch either on again, as the sql_mode test does with ClientScript.
    dump.options().GenerateHeader = false;
    dump.options().ClientScript = false;
    adjust(dump);
    dump.backup();
    return dump.Text();
}

QString dumpOf(db::Connection& c, TMyDumpObjects objects)
{
    return dumpOf(c, objects, [](DumpWriter&) {});
}

TEST(MyDump, WritesStructureAndExtendedInsertsInTheComponentsLayout)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase db(QStringLiteral("dump_layout"));
    // The three rows cover a plain string, NULL and the empty string, which must come out as 'a',
    // a bare NULL and ''.
    db.execAll({QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(20))"),
                QStringLiteral("INSERT INTO t VALUES (1, 'a'), (2, NULL), (3, '')")});
    const QString text = dumpOf(db.admin(), DumpObject::Tables | DumpObject::Data);
    // The server's CREATE text has no terminator, so the ";" and the blank line after it belong to
    // the dump. Rows of one statement are separated by commas and the last one carries the ";".
    const QString expected = QStringLiteral("DROP TABLE IF EXISTS `t`;\n") +
                             createText(db.admin(), QStringLiteral("t")) +
                             QStringLiteral(";\n\n"
                                            "LOCK TABLES `t` WRITE;\n"
                                            "INSERT INTO `t` VALUES\n"
                                            "  (1, 'a'),\n"
                                            "  (2, NULL),\n"
                                            "  (3, '');\n"
                                            "UNLOCK TABLES;\n");
    EXPECT_EQ(text, expected);
}

// One row of the option table: the switches to set, the table to build and the script that must
// result. The initialisers are positional, so the five adjacent booleans can be swapped without a
// compile error; keep them in the declared order.
struct OptionCase
{
    // Also the suffix of the generated test's name, so it must be unique in the table and made of
    // characters GoogleTest accepts there, without spaces or dashes.
    const char* name;
    // Bits of DumpObject held as a plain number; the test turns them back into TMyDumpObjects.
    unsigned objects;
    bool addDrop, addLock, disableKeys, extended, delayed;
    const char* engine;
    // The table gets ids 1 to `rows`; 0 leaves it empty.
    int rows;
    const char* expected; // the script, @CREATE@ standing for the CREATE TABLE statement
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of OptionCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class MyDumpOptions : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(MyDumpOptions, WriteTheirStatements)
{
    CALVENOR_REQUIRE_SERVER();
    const OptionCase& p = GetParam();
    test::TestDatabase db(QStringLiteral("dump_opts"));
    // The engine is named explicitly because the DELAYED cases depend on it, whatever the server's
    // default engine is.
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=%1")
                .arg(QLatin1String(p.engine)));
    for (int i = 1; i <= p.rows; ++i)
        db.exec(QStringLiteral("INSERT INTO t VALUES (%1)").arg(i));
    QString text = dumpOf(db.admin(), TMyDumpObjects(p.objects), [&](DumpWriter& d) {
        d.options().AddDrop = p.addDrop;
        d.options().AddLock = p.addLock;
        d.options().DisableKeys = p.disableKeys;
        d.options().UseExtSyntax = p.extended;
        d.options().UseDelayedIns = p.delayed;
    });
    // Takes the statement with its ";" and both line ends and puts back one line end. A table with
    // a DROP thus reads "DROP ...;", "@CREATE@" and then directly the next statement. A data-only
    // dump has no such text and passes through unchanged.
    text.replace(createText(db.admin(), QStringLiteral("t")) + QStringLiteral(";\n\n"),
                 QStringLiteral("@CREATE@\n"));
    EXPECT_EQ(text, QString::fromUtf8(p.expected));
}

// Unsigned copies of the flags let the table below combine them with an ordinary integer "|" in an
// aggregate initialiser.
constexpr unsigned Tables = unsigned(DumpObject::Tables);
constexpr unsigned Data = unsigned(DumpObject::Data);

// The cases pin how the options interact. AddDrop gives DROP TABLE when the structure is dumped
// and TRUNCATE TABLE when only data is. Locking and key switching wrap rows, so an empty table
// gets neither, though it is still truncated. With both on, LOCK comes first and UNLOCK last, with
// the key switch inside. The last three cases differ in engine and lock to show when DELAYED is
// written.
INSTANTIATE_TEST_SUITE_P(
    Cases, MyDumpOptions,
    ::testing::Values(
        OptionCase{"EmptyTableWritesNoInserts", Tables | Data, true, true, true, true, false,
                   "InnoDB", 0, "DROP TABLE IF EXISTS `t`;\n@CREATE@\n"},
        OptionCase{"DataOnlyTruncatesFirst", Data, true, false, false, true, false, "InnoDB", 1,
                   "TRUNCATE TABLE `t`;\nINSERT INTO `t` VALUES\n  (1);\n"},
        OptionCase{"DataOnlyEmptyTableStillTruncates", Data, true, true, false, true, false,
                   "InnoDB", 0, "TRUNCATE TABLE `t`;\n"},
        OptionCase{"OneInsertPerRowWithKeysDisabled", Tables | Data, true, true, true, false, false,
                   "InnoDB", 2,
                   "DROP TABLE IF EXISTS `t`;\n@CREATE@\nLOCK TABLES `t` WRITE;\n/*!40000 ALTER "
                   "TABLE `t` DISABLE KEYS */;\n"
                   "INSERT INTO `t` VALUES (1);\nINSERT INTO `t` VALUES (2);\n"
                   "/*!40000 ALTER TABLE `t` ENABLE KEYS */;\nUNLOCK TABLES;\n"},
        OptionCase{"NoDropWithoutAddDrop", Tables, false, true, false, true, false, "InnoDB", 1,
                   "@CREATE@\n"},
        // The engine refuses DELAYED, and so does a table under LOCK TABLES.
        OptionCase{"NoDelayedOnInnoDB", Data, false, false, false, true, true, "InnoDB", 1,
                   "INSERT INTO `t` VALUES\n  (1);\n"},
        OptionCase{"NoDelayedUnderLock", Data, false, true, false, true, true, "MyISAM", 1,
                   "LOCK TABLES `t` WRITE;\nINSERT INTO `t` VALUES\n  (1);\nUNLOCK TABLES;\n"},
        OptionCase{"DelayedOnMyISAM", Data, false, false, false, true, true, "MyISAM", 1,
                   "INSERT DELAYED INTO `t` VALUES\n  (1);\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Statements end exactly when their running length (2 per line end) passes the statement
// length (16384 unless set) minus twice the length of their last row.
TEST(MyDump, CutsExtendedInsertsByRunningLength)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase db(QStringLiteral("dump_cut"));
    // The string length jumps about from row to row, for example 37 for row 1, 666 for row 18 and
    // 3 for row 19. The cut depends on the length of the last row, so equal rows would not
    // exercise that part of the rule.
    db.execAll({QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s TEXT)"),
                QStringLiteral("INSERT INTO t SELECT seq, REPEAT('x', seq * 37 % 700) "
                               "FROM seq_1_to_400")});
    const struct
    {
        qint64 set; // 0: the default
        qint64 length;
        // A lower bound that keeps the case meaningful: if the data fitted one statement, the
        // check of the cutting rule would have only the final row to look at.
        int fewestStatements;
    } cases[] = {{0, 16384, 6}, {4096, 4096, 30}, {100000, 100000, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Without TRUNCATE and LOCK lines the script holds just statement heads and rows, which is
        // what the loop below relies on to tell them apart. The empty line at the end is dropped
        // by the split.
        const QStringList lines = dumpOf(db.admin(), DumpObject::Data, [&](DumpWriter& d) {
                                      d.options().AddDrop = false;
                                      d.options().AddLock = false;
                                      if (c.set)
                                          d.setStatementLength(c.set);
                                  }).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString head = QStringLiteral("INSERT INTO `t` VALUES");
        int statements = 0, rowsSeen = 0;
        qint64 running = 0;
        // Says what the next line has to be: a head at the start and after each ";", a row
        // otherwise.
        bool expectHead = true;
        for (const QString& line : lines) {
            if (expectHead) {
                ASSERT_EQ(line, head);
                ++statements;
                // The head is 22 bytes, so a statement starts at 24 with its line end counted as
                // 2. Sizes are taken in UTF-8 bytes, not in QString characters.
                running = head.toUtf8().size() + 2;
                expectHead = false;
                continue;
            }
            ++rowsSeen;
            // Leaves out the closing "," or ";". Row 1 with its 37 letters is 46 bytes long, so
            // the running length becomes 24 + 46 + 2 = 72.
            const qint64 length = line.toUtf8().size() - 1;
            running += length + 2;
            const bool last = rowsSeen == 400;
            // For row 1 at the default length the limit is 16384 - 2 * 46 = 16292, and 72 is far
            // below it, so a comma must follow. The comparison is strict: a running length equal
            // to the limit does not cut. The final row ends its statement whatever the length.
            const bool cut = last || running > c.length - 2 * length;
            EXPECT_EQ(line.endsWith(QLatin1Char(';')), cut) << "row " << rowsSeen;
            expectHead = cut;
        }
        // The per-line checks would also hold for a script that stopped early at row 399 or before
        // if its lines were well formed, so the total is checked too.
        EXPECT_EQ(rowsSeen, 400);
        EXPECT_GE(statements, c.fewestStatements);
    }
}

TEST(MyDump, HeaderCommentsAndSectionsComeInTheirOrder)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase db(QStringLiteral("dump_sections"));
    // A role belongs to the server and not to a database, so its name is derived from the scratch
    // database's name to keep it apart from other roles.
    const QString role = db.name() + QStringLiteral("_role");
    db.execAll({QStringLiteral("CREATE TABLE t (id INT)"),
                QStringLiteral("INSERT INTO t VALUES (1)"),
                QStringLiteral("CREATE PROCEDURE p() SELECT 1"),
                QStringLiteral("CREATE ROLE ") + db::quoteIdentifier(role)});
    DumpWriter dump(&db.admin());
    dump.setObjects(DumpObject::Database | DumpObject::Users | DumpObject::StoredProcs |
                    DumpObject::Tables | DumpObject::Data);
    // The role has to be dropped on both ways out, because dropping the database does not remove
    // it. The exception is passed on so that the test still fails with its own message.
    try {
        dump.backup();
    } catch (...) {
        db.exec(QStringLiteral("DROP ROLE ") + db::quoteIdentifier(role));
        throw;
    }
    db.exec(QStringLiteral("DROP ROLE ") + db::quoteIdentifier(role));
    const QStringList lines = dump.Text().split(QLatin1Char('\n'));
    // Stops here if the script is too short, since the checks below index lines directly, up to
    // 11.
    ASSERT_GT(lines.size(), 20);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("-- MySQL Calvenor version: ")));
    EXPECT_EQ(lines[1], QStringLiteral("-- MySQL server version: ") + db.admin().serverVersion());
    EXPECT_TRUE(lines[2].startsWith(QLatin1String("-- MySQL client version: ")));
    EXPECT_TRUE(lines[3].startsWith(QLatin1String("-- Script date ")));
    // The rule is 70 dashes after the comment sign and has a blank at its end, which an editor
    // that trims lines would remove from a literal.
    EXPECT_EQ(lines[4], QStringLiteral("-- ") + QString(70, QLatin1Char('-')) + QLatin1Char(' '));
    EXPECT_EQ(lines[5], QStringLiteral("-- Server: ") + db.admin().params().server);
    EXPECT_EQ(lines[6], QStringLiteral("-- Database: ") + db.name());
    EXPECT_EQ(lines[7], QString());
    EXPECT_EQ(lines[11], QStringLiteral("/*!40101 SET NAMES utf8mb4 */;"));

    const QString q = db::quoteIdentifier(db.name());
    // The text is matched in this order, so the list is the required sequence of sections:
    // database, users, routines, table structure, data and, at the end, the return to the old SQL
    // mode.
    const QStringList markers = {
        QStringLiteral("-- Database %1 structure").arg(q),
        QStringLiteral("USE mysql;"),
        QStringLiteral("DROP DATABASE IF EXISTS %1;").arg(q),
        QStringLiteral("CREATE DATABASE %1 ").arg(q),
        QStringLiteral("USE %1;").arg(q),
        QStringLiteral("-- User permissions"),
        QStringLiteral(" TO `root`@`localhost`"),
        QStringLiteral("-- StoredProc  `p`"),
        QStringLiteral("DROP PROCEDURE IF EXISTS `p`;"),
        QStringLiteral("DELIMITER ;;"),
        QStringLiteral("-- Table structure for table  `t`"),
        QStringLiteral("-- Dumping data for table `t`"),
        QStringLiteral("/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;"),
    };
    // Each search starts where the previous marker was found, so a marker that occurs only earlier
    // counts as missing. After a miss the position stays put and the later markers are still
    // checked.
    qsizetype at = 0;
    const QString text = dump.Text();
    for (const QString& marker : markers) {
        const qsizetype found = text.indexOf(marker, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << marker.toStdString();
        if (found >= 0)
            at = found;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("-- \n-- Table structure for table  `t`\n-- \n\n")));
    // The server's reserved account is no user to restore; a role is made as a role (the
    // account that made it holds it), never as a user.
    EXPECT_FALSE(text.contains(QStringLiteral(" TO `mariadb.sys`")));
    EXPECT_FALSE(
        text.contains(QStringLiteral("CREATE USER IF NOT EXISTS ") + db::quoteIdentifier(role)));
    EXPECT_TRUE(text.contains(QStringLiteral("\nCREATE ROLE IF NOT EXISTS ") +
                              db::quoteIdentifier(role) + QStringLiteral(";\n")));
}

TEST(MyDump, ReadsDataInOneSnapshotAndPutsTheSessionBack)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase db(QStringLiteral("dump_snap"));
    // Both settings matter to the last step: under ANSI_QUOTES the server would quote names with
    // double quotes, and an unusual zone shows whether the session's own value was put back.
    db.execAll({QStringLiteral("CREATE TABLE a (id INT)"),
                QStringLiteral("CREATE TABLE b (id INT)"),
                QStringLiteral("SET SESSION sql_mode = 'ANSI_QUOTES', time_zone = '+05:00'")});
    auto& c = db.admin();
    DumpWriter dump(&c);
    dump.backup();
    EXPECT_EQ(value(c, QStringLiteral("SELECT @@SESSION.sql_mode")), QStringLiteral("ANSI_QUOTES"));
    EXPECT_EQ(value(c, QStringLiteral("SELECT @@SESSION.time_zone")), QStringLiteral("+05:00"));
    EXPECT_FALSE(c.inTransaction());
    // The definitions are read in the plain quoting form, whatever the session had.
    EXPECT_TRUE(dump.Text().contains(QStringLiteral("CREATE TABLE `a`")));

    // The log is narrowed to this connection's thread, so statements of other sessions cannot get
    // between the ones compared.
    const QStringList log = test::loggedStatements(c.threadId());
    const qsizetype start =
        log.indexOf(QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"));
    // At least 1 rather than 0, because the entry before it is read next; a missing statement
    // gives -1 and stops here as well.
    ASSERT_GE(start, 1);
    // SET TRANSACTION without SESSION applies to the next transaction alone, so it has to come
    // immediately before the start and leaves the session's default level as it was.
    EXPECT_EQ(log[start - 1], QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    const QString q = db::quoteIdentifier(db.name());
    const qsizetype selectA = log.indexOf(QStringLiteral("SELECT * FROM %1.`a`").arg(q));
    const qsizetype selectB = log.indexOf(QStringLiteral("SELECT * FROM %1.`b`").arg(q));
    const qsizetype end = log.indexOf(QStringLiteral("ROLLBACK"));
    // The chain also catches missing statements: indexOf gives -1, which cannot be greater than
    // the position before it. Both reads must lie between the start of the snapshot and its end to
    // see the same state.
    EXPECT_LT(start, selectA);
    EXPECT_LT(selectA, selectB);
    EXPECT_LT(selectB, end);

    // Inside a transaction of the user's own, the dump reads in it and never ends it.
    c.startTransaction();
    // The row is not committed, so a dump that read outside this transaction would not find it. It
    // is the table's only row and therefore ends with ";".
    c.execute(QStringLiteral("INSERT INTO a VALUES (7)"));
    dump.backup();
    EXPECT_TRUE(c.inTransaction());
    EXPECT_TRUE(dump.Text().contains(QStringLiteral("  (7);")));
    c.rollback();
}

TEST(MyDump, CancelStopsTheDumpAndLeavesNoFile)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase db(QStringLiteral("dump_cancel"));
    // The table is made large, 200000 rows with 90 letters each, so that progress is reported at
    // least five times before the dump could finish.
    db.execAll({QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(100))"),
                QStringLiteral("INSERT INTO t SELECT seq, REPEAT('y', 90) FROM seq_1_to_200000")});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.sql"));
    DumpWriter dump(&db.admin());
    int calls = 0;
    // The table number counts from 0 and the name arrives already quoted, so a single table t is
    // reported as `t`, 0 of 1.
    dump.setOnBackupProgress(
        [&](DumpWriter& sender, const QString& name, int num, int count, int percent) {
            EXPECT_EQ(&sender, &dump);
            EXPECT_EQ(name, QStringLiteral("`t`"));
            EXPECT_EQ(num, 0);
            EXPECT_EQ(count, 1);
            // Cancels from a second thread, as a window would while the dump runs elsewhere.
            // Joining it inside the callback makes the moment exact: the request has been made
            // before the dump goes on from the fifth call.
            if (++calls == 5)
                std::thread([&] { dump.cancel(); }).join();
        });
    try {
        dump.backupToFile(path);
        FAIL() << "the dump was not cancelled";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The dump was cancelled."));
    }
    EXPECT_FALSE(QFile::exists(path));
    // Hidden files are listed too, so a partly written file under another name would also be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_FALSE(db.admin().inTransaction());

    // A finished dump replaces the file, readable by its owner alone whatever the umask.
    dump.setOnBackupProgress({});
    // The same writer runs again, which shows that an earlier cancel does not carry over into the
    // next dump.
    dump.backupToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Id 200000 is the last one inserted, so finding it shows that the file reaches the end of the
    // data.
    EXPECT_TRUE(file.readAll().contains("  (200000, 'yyyy"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                    QFileDevice::ReadOther | QFileDevice::WriteOther),
              0);
}

TEST(MyDump, ReadsOnlyBigTablesInBatchesAndEndsThemWithTheTable)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase db(QStringLiteral("dump_batched"));
    // The small tables stand on both sides of the big one: 900 short rows before it, about 2.7 MB
    // of strings in b, then a single row after it to show that batching ended with b.
    db.execAll({QStringLiteral("CREATE TABLE a (id INT PRIMARY KEY)"),
                QStringLiteral("INSERT INTO a SELECT seq FROM seq_1_to_900"),
                QStringLiteral("CREATE TABLE b (id INT PRIMARY KEY, s VARCHAR(100))"),
                QStringLiteral("INSERT INTO b SELECT seq, REPEAT('b', 90) FROM seq_1_to_30000"),
                QStringLiteral("CREATE TABLE c (id INT PRIMARY KEY)"),
                QStringLiteral("INSERT INTO c VALUES (1)")});
    auto& c = db.admin();
    DumpWriter dump(&c);
    QHash<QString, QList<bool>> seen; // per table, batched reads at each progress call
    bool cancelInB = false;
    dump.setOnBackupProgress([&](DumpWriter&, const QString& name, int, int, int) {
        seen[name].append(c.batchedReads());
        // The flag is captured by reference, so the first run goes through and the second one is
        // cancelled. Waiting for a batched read puts the cancel inside b, where there is a reading
        // mode to undo.
        if (cancelInB && seen[name].last())
            std::thread([&] { dump.cancel(); }).join();
    });
    dump.backup();
    EXPECT_FALSE(seen.value(QStringLiteral("`a`")).contains(true));
    EXPECT_TRUE(seen.value(QStringLiteral("`b`")).contains(true));
    // The next table starts without: its first rows come at once.
    EXPECT_FALSE(seen.value(QStringLiteral("`c`")).contains(true));
    EXPECT_FALSE(c.batchedReads());
    EXPECT_TRUE(dump.Text().contains(QStringLiteral("  (30000, 'bbbb")));

    // A dump stopped inside a big table's batches leaves the connection's reads as they were.
    cancelInB = true;
    // Forgets the first run, so the check below can be met only by batches of the cancelled one.
    seen.clear();
    EXPECT_THROW(dump.backup(), Error);
    EXPECT_TRUE(seen.value(QStringLiteral("`b`")).contains(true));
    EXPECT_FALSE(c.batchedReads());
}

TEST(MyDump, DefinitionsForTheWindows)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase db(QStringLiteral("dump_ddl"));
    // The names hold a space and a dot to test quoting, and `p.1` exists as both a procedure and a
    // function, which the server allows because they have separate name spaces.
    db.execAll({QStringLiteral("CREATE TABLE `t x` (id INT)"),
                QStringLiteral("CREATE TRIGGER trg BEFORE INSERT ON `t x` FOR EACH ROW "
                               "BEGIN SET NEW.id = 1; END"),
                QStringLiteral("CREATE PROCEDURE `p.1`() BEGIN SELECT 1; SELECT 2; END"),
                QStringLiteral("CREATE FUNCTION `p.1`() RETURNS INT RETURN 1 -- one")});
    auto& c = db.admin();
    // For routines and triggers the columns are name, sql_mode and definition, so the text is in
    // column 2, not 1 as for a table.
    const QString proc = value(c, QStringLiteral("SHOW CREATE PROCEDURE `p.1`"), 2);
    const QString func = value(c, QStringLiteral("SHOW CREATE FUNCTION `p.1`"), 2);
    // A name held by a procedure and a function gives both; a trailing comment keeps its ";".
    EXPECT_EQ(DumpWriter::procedureDDL(c, QString(), QStringLiteral("p.1")),
              func + QStringLiteral("\n;\n\n\n") + proc + QStringLiteral(";\n\n"));
    // An empty database name stands for the connection's current one, so both calls must give the
    // same text.
    EXPECT_EQ(DumpWriter::procedureDDL(c, db.name(), QStringLiteral("p.1")),
              DumpWriter::procedureDDL(c, QString(), QStringLiteral("p.1")));

    const QString script = DumpWriter::tableScript(c, db.name(), QStringLiteral("t x"));
    const QString trigger = value(c, QStringLiteral("SHOW CREATE TRIGGER trg"), 2);
    // A table's script brings its triggers along, after the CREATE TABLE they depend on.
    EXPECT_EQ(script, QStringLiteral("DROP TABLE IF EXISTS `t x`;\n") +
                          createText(c, QStringLiteral("t x")) + QStringLiteral(";\n\n") + trigger +
                          QStringLiteral(";\n\n"));

    // A routine that is not there gives the server's own error.
    EXPECT_THROW(DumpWriter::procedureDDL(c, QString(), QStringLiteral("missing")), db::DbError);
}

// A routine's modes that MySQL 8 removed (MariaDB keeps them) are set for MariaDB alone: MySQL
// reads the first assignment, MariaDB both.
TEST(MyDump, ModesMySql8RemovedAreSetForMariaDbAlone)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase db(QStringLiteral("dump_modes"));
    // The server stores the session's sql_mode with a routine when it is created, so the mode is
    // changed before each CREATE PROCEDURE to give the two routines different ones.
    db.execAll({QStringLiteral("SET SESSION sql_mode = 'STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER'"),
                QStringLiteral("CREATE PROCEDURE old_modes() SELECT 1"),
                QStringLiteral("SET SESSION sql_mode = 'ANSI_QUOTES'"),
                QStringLiteral("CREATE PROCEDURE new_modes() SELECT 1")});
    // Turns the client settings back on, which dumpOf() had switched off before this runs.
    const QString text = dumpOf(db.admin(), DumpObject::StoredProcs,
                                [](DumpWriter& d) { d.options().ClientScript = true; });
    EXPECT_TRUE(text.contains(
        QStringLiteral("\n/*!50003 SET sql_mode = 'STRICT_TRANS_TABLES' */ /*M!50003 , sql_mode = "
                       "'STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER' */;\n")))
        << text.toStdString();
    // ANSI_QUOTES exists on both servers, so there is nothing to add for MariaDB and the second
    // part is absent.
    EXPECT_TRUE(text.contains(QStringLiteral("\n/*!50003 SET sql_mode = 'ANSI_QUOTES' */;\n")));
}

// Every statement of the catalogue runs on the server as the dump fills it in.
TEST(MyDump, CatalogueStatementsRun)
{
    CALVENOR_REQUIRE_SERVER();
    using namespace catalog;
    test::TestDatabase db(QStringLiteral("dump_cat"));
    // The statements below name these objects, t, v, g and p, so a rename here has to be repeated
    // there.
    db.execAll({QStringLiteral("CREATE TABLE t (id INT)"),
                QStringLiteral("CREATE VIEW v AS SELECT 1"),
                QStringLiteral("CREATE TRIGGER g AFTER INSERT ON t FOR EACH ROW SET @x = 1"),
                QStringLiteral("CREATE PROCEDURE p() SELECT 1")});
    auto& c = db.admin();
    const QString dbLiteral = c.quoteString(db.name());
    // Entries with place markers are filled by arg() and the others are used as they stand. Where
    // two values go in, they are passed in one call: Qt then replaces in a single pass, and a "%"
    // inside a value such as '#copy#%' is not taken for a marker.
    const QStringList statements = {
        QLatin1String(SessionSettings),
        QString::fromLatin1(SetSessionModeAndZone)
            .arg(c.quoteString(QLatin1String(DumpSqlMode)),
                 c.quoteString(QLatin1String(DumpTimeZone))),
        QString::fromLatin1(SetSessionMode).arg(c.quoteString(QLatin1String(DumpSqlMode))),
        QLatin1String(RepeatableRead),
        QString::fromLatin1(TablesOf).arg(dbLiteral),
        QString::fromLatin1(TableOf).arg(dbLiteral, c.quoteString(QStringLiteral("t"))),
        QString::fromLatin1(StagingNamesOf)
            .arg(dbLiteral, c.quoteString(QStringLiteral("#copy#%"))),
        QString::fromLatin1(RoutinesOf).arg(dbLiteral),
        QString::fromLatin1(RoutineTypes).arg(dbLiteral, c.quoteString(QStringLiteral("p"))),
        QString::fromLatin1(TriggersOf).arg(dbLiteral, c.quoteString(QStringLiteral("t"))),
        QLatin1String(Users),
        QString::fromLatin1(ShowGrants).arg(QStringLiteral("CURRENT_USER")),
        QString::fromLatin1(ShowCreateUser).arg(QStringLiteral("CURRENT_USER")),
        QString::fromLatin1(ShowCreateDatabase).arg(db::quoteIdentifier(db.name())),
        QString::fromLatin1(ShowCreateTable).arg(QStringLiteral("`t`")),
        QString::fromLatin1(ShowCreateView).arg(QStringLiteral("`v`")),
        QString::fromLatin1(ShowCreateTrigger).arg(QStringLiteral("`g`")),
        QString::fromLatin1(ShowCreateRoutine)
            .arg(QStringLiteral("PROCEDURE"), QStringLiteral("`p`")),
        QString::fromLatin1(ShowColumns).arg(QStringLiteral("`t`")),
        QString::fromLatin1(SelectRows).arg(QStringLiteral("`id` + 0e0"), QStringLiteral("`t`")),
    };
    // They run in list order on one connection, and a failure does not stop the loop, so one run
    // reports each statement the server refuses.
    for (const QString& sql : statements)
        EXPECT_NO_THROW(c.execute(sql)) << sql.toStdString();
}

} // namespace

namespace {

// An account that may read the account list but not other accounts' grants still dumps the
// users section: the accounts it cannot show are left out with a comment.
TEST(MyDump, UsersSectionSkipsAccountsItCannotShow)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase db(QStringLiteral("dump_users"));
    const QString user = db.name() + QStringLiteral("_u");
    const QString account = db::quoteIdentifier(user) + QStringLiteral("@'%'");
    db.execAll({QStringLiteral("CREATE USER %1 IDENTIFIED BY 'pw-%2'").arg(account, user),
                QStringLiteral("GRANT SELECT ON mysql.user TO %1").arg(account)});
    // Drops the account when the test ends, also when an ASSERT returns early. It is declared
    // after the database and so is destroyed before it, while the admin connection it uses is
    // still there.
    struct Drop
    {
        test::TestDatabase& db;
        QString account;
        ~Drop() { db.exec(QStringLiteral("DROP USER IF EXISTS ") + account); }
    } drop{db, account};

    // Same server, other login: only user and password are replaced.
    db::ConnectionParams p = test::serverParams();
    p.user = user;
    p.password = QStringLiteral("pw-") + user;
    db::Connection c;
    c.setParams(p);
    c.open();
    DumpWriter dump(&c);
    dump.setObjects(DumpObject::Users);
    dump.options().ClientScript = false;
    ASSERT_NO_THROW(dump.backup());
    const QString text = dump.Text();
    // An account may read its own grants, so these must be present. The host was given as '%' and
    // comes back in backticks.
    EXPECT_TRUE(text.contains(QStringLiteral("GRANT SELECT ON `mysql`.`user` TO %1;")
                                  .arg(db::quoteIdentifier(user) + QStringLiteral("@`%`"))))
        << text.toStdString();
    // The comment line carries the server's error number: 1044 is access denied to a database,
    // here mysql, and 1142 below is a command denied on a table.
    EXPECT_TRUE(text.contains(QStringLiteral("\n-- Grants of `root`@`localhost` not dumped: 1044")))
        << text.toStdString();
    // The roles the accounts hold, which it may not read either.
    EXPECT_TRUE(text.contains(QStringLiteral("\n-- Roles not dumped: 1142")));
}

} // namespace

namespace {

// The users section makes each account before its grants, password included: an account
// dropped and restored from it logs in with its old password. An account the restoring server
// has already stays as it is.
TEST(MyDump, UsersSectionRecreatesAccountsWithTheirPasswords)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase db(QStringLiteral("dump_accounts"));
    const QString user = db.name() + QStringLiteral("_a");
    const QString account = db::quoteIdentifier(user) + QStringLiteral("@'%'");
    db.execAll({QStringLiteral("CREATE USER %1 IDENTIFIED BY 'pw-%2'").arg(account, user),
                QStringLiteral("GRANT SELECT ON %1.* TO %2")
                    .arg(db::quoteIdentifier(db.name()), account)});
    struct Drop
    {
        test::TestDatabase& db;
        QString account;
        ~Drop() { db.exec(QStringLiteral("DROP USER IF EXISTS ") + account); }
    } drop{db, account};

    DumpWriter dump(&db.admin());
    dump.setObjects(DumpObject::Users);
    dump.options().ClientScript = false;
    dump.backup();
    const QString quoted = db::quoteIdentifier(user) + QStringLiteral("@`%`");
    // Keeps just the lines that name the test's account; the section also covers the server's
    // other accounts.
    QStringList lines;
    for (const QString& line : dump.SQL()) {
        if (line.contains(quoted))
            lines.append(line);
    }
    // Three lines are expected: the CREATE USER, the GRANT USAGE and the GRANT SELECT on the
    // scratch database. The count is asserted because the entries are indexed next.
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    // The password is restored as the server's hash, which starts with "*", since the clear text
    // is not stored.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("CREATE USER IF NOT EXISTS ") + quoted +
                                    QStringLiteral(" IDENTIFIED BY PASSWORD '*")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("GRANT USAGE ON *.* TO ") + quoted));

    // Restored over the account it leaves it; restored without it, it is made again.
    for (const QString& line : lines)
        EXPECT_NO_THROW(db.exec(line.chopped(1))) << line.toStdString();
    // There is no IF EXISTS here, so this also fails if the account had been lost in the replay
    // above.
    db.exec(QStringLiteral("DROP USER ") + account);
    // Each statement stands on one line, so a line without its last character, the ";", can be run
    // directly.
    for (const QString& line : lines)
        db.exec(line.chopped(1));
    db::ConnectionParams p = test::serverParams();
    p.user = user;
    p.password = QStringLiteral("pw-") + user;
    // Naming the database makes the login depend on the restored SELECT grant as well as on the
    // password.
    p.database = db.name();
    db::Connection c;
    c.setParams(p);
    EXPECT_NO_THROW(c.open());
}

} // namespace

namespace {

// The database to dump need not be the connection's current one; qualified names keep their
// database, and a device gets the chosen line break between lines (definitions keep theirs).
TEST(MyDump, DumpsAnotherDatabaseAndQualifiedNamesToADevice)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase current(QStringLiteral("dump_cur"));
    // Database and table names both contain a dot, so a qualified name can be split correctly only
    // by its quotes.
    test::TestDatabase other(QStringLiteral("dump.other"));
    other.execAll({QStringLiteral("CREATE TABLE `a.b` (id INT)"),
                   QStringLiteral("INSERT INTO `a.b` VALUES (1)")});
    const QString q = db::quoteIdentifier(other.name());
    const QString create = createText(other.admin(), QStringLiteral("a.b"));

    DumpWriter dump(&current.admin());
    dump.options().GenerateHeader = false;
    dump.options().ClientScript = false;
    dump.options().AddLock = false;
    dump.setDatabase(other.name());
    dump.backup();
    EXPECT_EQ(dump.Text(), QStringLiteral("DROP TABLE IF EXISTS `a.b`;\n") + create +
                               QStringLiteral(";\n\nINSERT INTO `a.b` VALUES\n  (1);\n"));

    // With no database set, the table name itself says where to look, and that prefix must then
    // appear in the DROP and the INSERT. In the first dump the names were written without it.
    dump.setDatabase(QString());
    dump.setTableNames(q + QStringLiteral(".`a.b`"));
    dump.setLineBreak("\r\n");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    dump.backup(buffer);
    // The device gets a line break after the last line too, and that line is empty, so the script
    // ends in two breaks where Text() has one. The CREATE text in the middle keeps the server's
    // own line ends.
    EXPECT_EQ(QString::fromUtf8(buffer.data()),
              QStringLiteral("DROP TABLE IF EXISTS %1.`a.b`;\r\n").arg(q) + create +
                  QStringLiteral(";\r\n\r\nINSERT INTO %1.`a.b` VALUES\r\n  (1);\r\n\r\n").arg(q));
}

// A device that takes its first `room` bytes and refuses the rest.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    // What was accepted so far, kept so that a test can compare it with the start of the full
    // script.
    QByteArray taken;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        // A write that would pass the limit is refused whole, not cut to fit: with 10 bytes of
        // room left, a block of 100 adds nothing. The -1 reports the failure to
        // QIODevice::write(), and the error string is what the dump's exception must contain.
        if (taken.size() + length > m_room) {
            setErrorString(QStringLiteral("device full"));
            return -1;
        }
        taken.append(data, length);
        return length;
    }

private:
    qint64 m_room;
};

// A script of many megabytes reaches a device whole and in order, as the same dump gives it
// line by line; a device that stops taking bytes half way stops the dump with its error.
TEST(MyDump, ADeviceGetsTheWholeScriptOrStopsTheDump)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase db(QStringLiteral("dump_device"));
    db.execAll({QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(200))"),
                QStringLiteral("INSERT INTO t SELECT seq, CONCAT(seq, REPEAT('z', seq % 150)) "
                               "FROM seq_1_to_60000"),
                QStringLiteral("CREATE TABLE u (id INT PRIMARY KEY)"),
                QStringLiteral("INSERT INTO u SELECT seq FROM seq_1_to_5000")});
    DumpWriter dump(&db.admin());
    // The header holds the script's date, which could differ between the two dumps compared below.
    dump.options().GenerateHeader = false;
    dump.backup();
    // Text() puts breaks between lines and a device gets one after the last line as well, so one
    // is added before comparing.
    const QByteArray lines = (dump.Text() + QLatin1Char('\n')).toUtf8();
    // The rows of t average roughly 94 bytes, about 5.6 MB in all. The size is asserted because
    // the device limit of 3 MB below must fall well inside the script.
    ASSERT_GT(lines.size(), 5 * 1024 * 1024);
    ASSERT_TRUE(lines.contains("  (5000);"));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    dump.backup(buffer);
    // Compared as a plain condition, so a mismatch does not print megabytes of script.
    EXPECT_TRUE(buffer.data() == lines);

    FullDevice full(3 * 1024 * 1024);
    try {
        dump.backup(full);
        FAIL() << "the dump went on past a device that took no more";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("device full")))
            << e.message().toStdString();
    }
    // What arrived before the refusal must be an unbroken beginning of the script, with nothing
    // skipped or written twice.
    EXPECT_TRUE(lines.startsWith(full.taken));
    EXPECT_FALSE(db.admin().inTransaction());
}

} // namespace
