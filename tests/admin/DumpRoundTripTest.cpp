/*
 * Dumps databases on a live server into script files, restores the scripts and compares the copy
 * with its source: definitions, rows, checksums, routine modes and grants. In each test DumpWriter
 * writes the script through one session, restoreWithClient or restoreWithScriptRunner plays it
 * back, and rowsOf or queryRows reads the outcome. The parameterized suites repeat this for two
 * ways of restoring, for two session settings and for four multi-byte character sets. The state to
 * compare with is either left alone or read before the source changes, so the order of dump,
 * change and restore matters.
 */
#include "admin/DumpWriter.h"
#include "sqledit/ScriptRunner.h"
#include "RoleChain.h"
#include "TestServer.h"

#include "db/Query.h"
#include "db/SqlText.h"
#include "db/TextCodec.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::admin;
using namespace calvenor::sqledit;

namespace {

using Cells = std::vector<std::vector<std::string>>;

// Reads a whole result into plain strings, so that results of two sessions can be compared with
// one ==. The caller has to give an ORDER BY where the order of rows counts.
Cells rowsOf(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    q.setFetchAll(true);
    q.setMacroCheck(false);
    q.setSql(sql);
    q.open();
    Cells out;
    for (int r = 0; r < q.rowCount(); ++r) {
        std::vector<std::string> row;
        // A NULL becomes the text <NULL>, so it differs from an empty string. The types table
        // needs this: its row 2 holds empty strings where row 4 holds NULLs.
        for (int col = 0; col < q.fieldCount(); ++col)
            row.push_back(q.isNull(r, col) ? std::string("<NULL>")
                                           : q.cell(r, col).toByteArray().toStdString());
        out.push_back(row);
    }
    return out;
}

// A database that tries every way a dump can lose or break data: names with back-quotes,
// quotes, blanks, dots and non-ASCII letters; every column type at its edges; foreign keys
// both ways; a view on a view that sorts before it; routines, a trigger, auto-increment.
void createHostileDatabase(test::TestDatabase& db)
{
    // The 256 byte values go into the BLOB column as one hex literal, so the dump meets NUL,
    // quotes, the back-slash and bytes that are not valid UTF-8.
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(char(i));
    // The order counts. NO_AUTO_VALUE_ON_ZERO comes before the insert of id 0, which would
    // otherwise get a generated number. The foreign keys form a circle, closed by ALTER TABLE and
    // UPDATE once both tables have rows, so no order of the two tables alone satisfies a restore.
    // PIPES_AS_CONCAT precedes the trigger, whose || must mean concatenation. The zone +05:30 puts
    // the TIMESTAMP values at the edges: 08:44:07 there is 03:14:07 UTC, the last second of the
    // 32-bit range, and 05:30:01 is one second after the epoch.
    db.execAll({
        QStringLiteral("SET SESSION time_zone = '+05:30', sql_mode = CONCAT(@@sql_mode, "
                       "',NO_AUTO_VALUE_ON_ZERO')"),
        QStringLiteral("CREATE TABLE `par``ent ë` (id INT PRIMARY KEY AUTO_INCREMENT, "
                       "child_id INT NULL, name VARCHAR(50)) ENGINE=InnoDB"),
        QStringLiteral("CREATE TABLE `child 'q' \"dq\"` (id INT PRIMARY KEY, parent_id INT, "
                       "FOREIGN KEY (parent_id) REFERENCES `par``ent ë` (id)) ENGINE=InnoDB"),
        QStringLiteral("INSERT INTO `par``ent ë` VALUES (0, NULL, 'zero id'), (1, NULL, 'one'), "
                       "(5, NULL, 'five')"),
        QStringLiteral("INSERT INTO `child 'q' \"dq\"` VALUES (10, 1), (11, 0), (12, NULL)"),
        QStringLiteral("ALTER TABLE `par``ent ë` ADD CONSTRAINT `back fk` FOREIGN KEY (child_id) "
                       "REFERENCES `child 'q' \"dq\"` (id)"),
        QStringLiteral("UPDATE `par``ent ë` SET child_id = 10 WHERE id = 5"),
        QStringLiteral(
            "CREATE TABLE `types.all ünï` (id INT PRIMARY KEY AUTO_INCREMENT, d DECIMAL(65,30), "
            "u BIGINT UNSIGNED, b BIT(64), f FLOAT, g DOUBLE, f2 FLOAT(7,3), dt DATETIME(6), "
            "tm TIME(6), ts TIMESTAMP(6) NULL, y YEAR, e ENUM('a','b''c','ü'), "
            "st SET('x','y','z'), j JSON, bl BLOB, tx TEXT, vc VARCHAR(100), vb VARBINARY(20), "
            "ch CHAR(5), ti TINYINT, dd DATE) AUTO_INCREMENT=100"),
        QStringLiteral(
            "INSERT INTO `types.all ünï` VALUES (1, "
            "99999999999999999999999999999999999.999999999999999999999999999999, "
            "18446744073709551615, "
            "b'1111111111111111111111111111111111111111111111111111111111111111', "
            "3.4028234663852886e38, 1.7976931348623157e308, 9999.999, "
            "'9999-12-31 23:59:59.999999', '838:59:59.000000', '2038-01-19 08:44:07.999999', "
            "2155, 'b''c', 'x,z', '{\"k\": [1, \"é\", null]}', 0x%1, "
            "'emoji 🙂👍🏽 and \\n newline, \\\\ backslash, \\0 nul, '' quote', '', 0x00FF, "
            "'a', "
            "-128, '9999-12-31')")
            .arg(QString::fromLatin1(allBytes.toHex())),
        QStringLiteral(
            "INSERT INTO `types.all ünï` VALUES (2, "
            "-99999999999999999999999999999999999.999999999999999999999999999999, 0, b'0', "
            "-1.17549435e-38, -2.2250738585072014e-308, -9999.999, "
            "'1000-01-01 00:00:00.000001', '-838:59:59.999999', '1970-01-01 05:30:01.000001', "
            "1901, 'ü', '', '[]', '', '', '', '', '', 127, '1000-01-01')"),
        QStringLiteral(
            "INSERT INTO `types.all ünï` (id, d, f, g, dt, tm, bl, tx) VALUES (3, "
            "0.000000000000000000000000000001, 0.1, 0.1, '0000-00-00 00:00:00', '00:00:00.5', "
            "0x00, 'Ωμέγα\\r\\n\\x1a')"),
        QStringLiteral("INSERT INTO `types.all ünï` (id) VALUES (4)"),
        QStringLiteral("CREATE TABLE gen (id INT PRIMARY KEY, a INT, b INT AS (a * 2) VIRTUAL, "
                       "c INT AS (a + 1) STORED, h INT INVISIBLE)"),
        QStringLiteral("INSERT INTO gen (id, a, h) VALUES (1, 20, 7), (2, NULL, NULL)"),
        QStringLiteral("CREATE TABLE `empty` (id INT)"),
        QStringLiteral("CREATE VIEW `z base` AS SELECT id, name FROM `par``ent ë`"),
        QStringLiteral("CREATE VIEW `a on``z` AS SELECT name FROM `z base` WHERE id > 0"),
        QStringLiteral("CREATE PROCEDURE `proc \"p\"`(IN x INT) BEGIN\n"
                       "  DECLARE s VARCHAR(20) DEFAULT 'a;b;;c';\n"
                       "  SELECT s, x; -- a comment; with semicolons\n"
                       "  UPDATE `par``ent ë` SET name = 'x' WHERE id = -1;\n"
                       "END"),
        // A mode MySQL 8 removed, which MariaDB keeps with the routine.
        QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_CREATE_USER')"),
        QStringLiteral("CREATE FUNCTION `fn 'f'`(a INT) RETURNS INT DETERMINISTIC RETURN a + 1"),
        QStringLiteral("SET SESSION sql_mode = 'ANSI_QUOTES,PIPES_AS_CONCAT'"),
        QStringLiteral("CREATE TRIGGER `trg;x` BEFORE INSERT ON `par``ent ë` FOR EACH ROW "
                       "BEGIN SET NEW.name = NEW.name || ';'; END"),
        QStringLiteral("SET SESSION sql_mode = DEFAULT"),
    });
}

// Restores a script file into a database.
using Restore = void (*)(const QString& script, const QString& database);

// Plays a script through the mariadb command line client. The login goes into an option file in a
// temporary directory, so the password is not among the process arguments. The ASSERT macros need
// a void function and return from this one alone: after a failure the calling test goes on to its
// own comparisons.
void restoreWithClient(const QString& script, const QString& database)
{
    const db::ConnectionParams p = test::serverParams();
    QTemporaryDir dir;
    const QString options = dir.filePath(QStringLiteral("client.cnf"));
    {
        // The block closes the file, and so flushes it, before the client reads it.
        QFile file(options);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The rights are narrowed while the file is still empty, before the password is written.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The last arg() fills %3 and %4 in one pass, so a "%4" inside the user name would not be
        // taken for a place marker.
        file.write(QStringLiteral("[client]\nhost=%1\nport=%2\nuser=%3\npassword=%4\n")
                       .arg(p.server)
                       .arg(p.port)
                       .arg(p.user, p.password)
                       .toUtf8());
    }
    QProcess client;
    // The script arrives on standard input, and the database named last becomes the current one.
    // The client accepts --defaults-extra-file only as its first option.
    client.setStandardInputFile(script);
    // Without --comments the client drops the comments inside routine bodies before sending.
    client.start(QStringLiteral("mariadb"), {QStringLiteral("--defaults-extra-file=") + options,
                                             QStringLiteral("--default-character-set=utf8mb4"),
                                             QStringLiteral("--comments"), database});
    ASSERT_TRUE(client.waitForFinished(120000));
    // Reading from a file, the client stops at the first failing statement and exits with a code
    // other than 0, so this check covers the whole script.
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
}

// Our own script runner, on a session of the restoring program; the first failing statement
// ends the restore with its error.
void restoreWithScriptRunner(const QString& script, const QString& database)
{
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto connection = test::connect(database);
    sqledit::ScriptRunner runner(connection.get());
    runner.setSql(QString::fromUtf8(file.readAll()));
    runner.setOnError([](const Error&, const QString&, sqledit::ErrorAction& action) {
        action = sqledit::ErrorAction::Fail;
    });
    // execute() throws when a statement fails; the catch turns that into a test failure that shows
    // the error text.
    try {
        runner.execute();
    } catch (const Error& e) {
        FAIL() << e.what();
    }
}

struct RestorePath
{
    // Also becomes the end of the test's name through the lambda at the instantiation, so it may
    // hold only letters, digits and underscores and must be unique in the suite.
    const char* name;
    Restore restore;
};

void PrintTo(const RestorePath& p, std::ostream* os)
{
    *os << p.name;
}

class DumpRoundTrip : public ::testing::TestWithParam<RestorePath>
{
};

TEST_P(DumpRoundTrip, RestoresEveryTableAndObjectUnchanged)
{
    CALVENOR_REQUIRE_SERVER();
    // The database names themselves hold back-quotes, quotes, blanks and non-ASCII letters, so the
    // quoting of the database is tested along with that of its tables.
    test::TestDatabase source(QStringLiteral("dump `rt` ë"));
    createHostileDatabase(source);
    test::TestDatabase target(QStringLiteral("restore 'rt' ü"));

    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("dump.sql"));
    {
        // The dump gets a raw pointer to the connection. Declared after it, the dump is destroyed
        // first, and the session ends before the restore begins.
        auto c = test::connect(source.name());
        DumpWriter dump(c.get());
        dump.setObjects(DumpObject::StoredProcs | DumpObject::Tables | DumpObject::Data);
        dump.backupToFile(script);
    }
    GetParam().restore(script, target.name());

    auto a = test::connect(source.name());
    auto b = test::connect(target.name());
    const QString tables = QStringLiteral("SHOW FULL TABLES");
    const auto tableList = rowsOf(*a, tables);
    // Five tables and two views. The fixed number keeps the loop below from passing over an empty
    // list.
    ASSERT_EQ(tableList.size(), 7u);
    ASSERT_EQ(rowsOf(*b, tables), tableList);
    for (const auto& table : tableList) {
        const QString name = db::quoteIdentifier(QString::fromStdString(table[0]));
        SCOPED_TRACE(name.toStdString());
        // The second column of SHOW FULL TABLES tells views from base tables. A view has no rows
        // of its own, so its definition is enough.
        if (table[1] == "VIEW") {
            const QString sql = QStringLiteral("SHOW CREATE VIEW ") + name;
            EXPECT_EQ(rowsOf(*b, sql).at(0).at(1), rowsOf(*a, sql).at(0).at(1));
            continue;
        }
        // Three looks at each table: the definition, the rows by the first column, and a checksum
        // the server computes over the stored rows. The definition carries the auto-increment
        // counter too: the types table stands at 100 with ids up to 4, so a lost counter shows.
        for (const QString& sql : {QStringLiteral("SHOW CREATE TABLE ") + name,
                                   QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(name),
                                   QStringLiteral("CHECKSUM TABLE %1 EXTENDED").arg(name)}) {
            auto left = rowsOf(*a, sql);
            auto right = rowsOf(*b, sql);
            if (sql.startsWith(QLatin1String("CHECKSUM"))) // the first column names the db
                left[0].erase(left[0].begin()), right[0].erase(right[0].begin());
            EXPECT_EQ(right, left) << sql.toStdString();
        }
    }
    // SELECT * leaves out an INVISIBLE column, so h needs a query that names it.
    EXPECT_EQ(rowsOf(*b, QStringLiteral("SELECT h FROM gen ORDER BY id")),
              rowsOf(*a, QStringLiteral("SELECT h FROM gen ORDER BY id")));
    // Routines and triggers: definition and sql_mode.
    for (const QString& sql : {QStringLiteral("SHOW CREATE PROCEDURE `proc \"p\"`"),
                               QStringLiteral("SHOW CREATE FUNCTION `fn 'f'`"),
                               QStringLiteral("SHOW CREATE TRIGGER `trg;x`")}) {
        const auto left = rowsOf(*a, sql);
        const auto right = rowsOf(*b, sql);
        ASSERT_EQ(right.size(), 1u) << sql.toStdString();
        // For procedures, functions and triggers alike, column 1 is the sql_mode and column 2 the
        // CREATE statement. Whole rows cannot be compared, because a trigger's row also holds its
        // time of creation.
        EXPECT_EQ(right[0][1], left[0][1]) << sql.toStdString();
        EXPECT_EQ(right[0][2], left[0][2]) << sql.toStdString();
    }
}

// A database that is not the connection's current one: its views, routines and triggers name
// no database in the script, so it restores into any other database, which then works alone.
TEST(DumpOfAnotherDatabase, RestoresIntoAThirdDatabaseThatWorksOnItsOwn)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase source(QStringLiteral("dump_src"));
    // The view a_on_v sorts before v, which it reads, so views made simply in order of name would
    // fail. The trigger and the function name their tables without a database, so they follow
    // whichever database they are restored into.
    source.execAll({
        QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, n INT)"),
        QStringLiteral("INSERT INTO t VALUES (1, 10), (2, 20)"),
        QStringLiteral("CREATE VIEW v AS SELECT t.id, t.n FROM t WHERE t.n > 10"),
        QStringLiteral("CREATE VIEW a_on_v AS SELECT v.id FROM v"),
        QStringLiteral("CREATE TABLE log (id INT)"),
        QStringLiteral("CREATE TRIGGER trg AFTER INSERT ON t FOR EACH ROW "
                       "INSERT INTO log VALUES (NEW.id)"),
        QStringLiteral("CREATE FUNCTION total() RETURNS INT RETURN (SELECT SUM(n) FROM t)"),
    });
    test::TestDatabase current(QStringLiteral("dump_cur"));
    test::TestDatabase target(QStringLiteral("dump_tgt"));

    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("dump.sql"));
    auto c = test::connect(current.name());
    DumpWriter dump(c.get());
    dump.setObjects(DumpObject::StoredProcs | DumpObject::Tables | DumpObject::Data);
    dump.setDatabase(source.name());
    dump.backupToFile(script);
    // The session is back in its own database.
    EXPECT_EQ(c->database(), current.name());
    // Asks the server as well, since database() above is the connection object's own answer and
    // the two must agree.
    EXPECT_EQ(test::queryRows(*c, QStringLiteral("SELECT DATABASE()")),
              QStringList{current.name()});
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The server shows a view's tables with their database when that is not the session's current
    // one. Copied as it stands, such a definition would tie the copy to the source.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith("--")) { // the header names the database dumped
            EXPECT_FALSE(QString::fromUtf8(line).contains(source.name())) << line.toStdString();
        }
    }

    restoreWithClient(script, target.name());
    // The copy reads its own tables: the source's rows change, the copy's stay.
    source.execAll({QStringLiteral("DELETE FROM t"), QStringLiteral("DROP FUNCTION total")});
    auto b = test::connect(target.name());
    // Of the rows (1, 10) and (2, 20) only the second passes n > 10. A view still reading the
    // source would find no row, as the source table is empty by now.
    EXPECT_EQ(test::queryRows(*b, QStringLiteral("SELECT id FROM a_on_v")), QStringList{"2"});
    // 10 + 20 gives 30. This has to be read before the insert below, which raises the sum to 60.
    EXPECT_EQ(test::queryRows(*b, QStringLiteral("SELECT total()")), QStringList{"30"});
    // Fires the copied trigger: the new id has to appear in the copy's log, and the source's log
    // has to stay empty.
    b->execute(QStringLiteral("INSERT INTO t VALUES (3, 30)"));
    EXPECT_EQ(test::queryRows(*b, QStringLiteral("SELECT id FROM log")), QStringList{"3"});
    EXPECT_EQ(test::queryRows(source.admin(), QStringLiteral("SELECT COUNT(*) FROM log")),
              QStringList{"0"});
}

// A table of many rows is read in the binary protocol (the server logs the read as an Execute):
// every value of every kind comes back from the script as it was.
TEST(DumpOfManyRows, ReadsInTheBinaryProtocolAndRestoresEveryValue)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase source(QStringLiteral("dump_many"));
    // RAND with a seed taken from seq gives each row values of its own. The unsigned numbers lie
    // just below 2^64, the doubles spread over powers of ten from -300 to 299, and the times run
    // from about -555 to 275 hours. Each seventh year is 0 and the others stay within 1901 to
    // 2155; each eleventh string is NULL. ANALYZE TABLE then refreshes the server's statistics for
    // the table.
    source.execAll({
        QStringLiteral("CREATE TABLE m (id INT PRIMARY KEY, u BIGINT UNSIGNED, d DOUBLE, "
                       "f FLOAT, dc DECIMAL(65,30), born DATE, stamp DATETIME(6), span TIME(3), "
                       "y YEAR, s VARCHAR(40), b VARBINARY(8)) CHARSET utf8mb4"),
        QStringLiteral("INSERT INTO m SELECT seq, 18446744073709551615 - seq, "
                       "(RAND(seq) - 0.5) * POW(10, FLOOR(RAND(seq * 3) * 600) - 300), "
                       "RAND(seq * 5) * 1000, seq / 7, DATE('1500-03-01') + INTERVAL seq DAY, "
                       "TIMESTAMP('1969-12-31 23:59:59.999999') + INTERVAL seq SECOND, "
                       "SEC_TO_TIME(seq * 997 - 2000000.5), IF(seq % 7 = 0, 0, 1901 + seq % 255), "
                       "IF(seq % 11 = 0, NULL, CONCAT('\xF0\x9F\x98\x80 漢 \r\n', seq)), "
                       "UNHEX(HEX(seq * 31)) FROM seq_1_to_3000"),
        QStringLiteral("ANALYZE TABLE m"),
    });
    test::TestDatabase target(QStringLiteral("restore_many"));
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("dump.sql"));
    auto c = test::connect(source.name());
    DumpWriter dump(c.get());
    dump.setObjects(DumpObject::Tables | DumpObject::Data);
    dump.backupToFile(script);
    // Needs a server that writes its general log to the table mysql.general_log. The filter on
    // thread_id leaves out other sessions, so this has to ask for the id of the very connection
    // that dumped. QString::arg() keeps %% as two characters, and LIKE reads two percent signs
    // like one. This query does not count itself, as it is not logged as an Execute.
    EXPECT_EQ(test::queryRows(*c, QStringLiteral("SELECT COUNT(*) FROM mysql.general_log WHERE "
                                                 "thread_id = %1 AND command_type = 'Execute' AND "
                                                 "argument LIKE 'SELECT %%`m`'")
                                      .arg(c->threadId())),
              QStringList{QStringLiteral("1")});

    restoreWithClient(script, target.name());
    auto b = test::connect(target.name());
    for (const QString& sql : {QStringLiteral("SELECT * FROM m ORDER BY id"),
                               QStringLiteral("SELECT COUNT(*), SUM(f IS NULL) FROM m")})
        EXPECT_EQ(rowsOf(*b, sql), rowsOf(*c, sql)) << sql.toStdString();
}

// Each way a script can be restored is one entry here.
INSTANTIATE_TEST_SUITE_P(Paths, DumpRoundTrip,
                         ::testing::Values(RestorePath{"MariadbClient", restoreWithClient},
                                           RestorePath{"ScriptRunner", restoreWithScriptRunner}),
                         [](const auto& info) { return std::string(info.param.name); });

// How the dumping session is set: the dump must not depend on it.
struct SessionSetting
{
    // Used as the end of the test's name, like the name in RestorePath.
    const char* name;
    const char* charset;
    const char* sqlMode;
};

void PrintTo(const SessionSetting& s, std::ostream* os)
{
    *os << s.name;
}

class UsersWithRoles : public ::testing::TestWithParam<SessionSetting>
{
};

// A user whose default role reaches a table through a role granted to it: the users section
// makes the roles before the user, so that the script restores with the client over a server
// without them, and the user logs in with its role and reads the table.
TEST_P(UsersWithRoles, RestoreWithTheClientMakesTheRolesAgain)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase db(QStringLiteral("dump_roles"));
    db.execAll({QStringLiteral("CREATE TABLE t (id INT)"),
                QStringLiteral("INSERT INTO t VALUES (1), (2)")});
    // section() with index 2 takes the database name from its third part on, counted by
    // underscores: a_b_c_d would give c_d. The accounts thus get names tied to this test's
    // database.
    test::RoleChain chain(db.admin(), db.name().section(QLatin1Char('_'), 2),
                          QStringLiteral("SELECT ON %1.t").arg(db::quoteIdentifier(db.name())));
    // The inner role holds the SELECT right and is granted to the outer one, which the user has as
    // default role. These are references into chain, so chain has to outlive them.
    const QString& qReader = chain.inner;
    const QString& qOuter = chain.outer;
    const QString& account = chain.account;
    // Read while the original accounts still exist, to compare with the restored ones at the end.
    const QStringList before = chain.grants();

    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("users.sql"));
    {
        db::ConnectionParams params = test::serverParams();
        params.charset = QString::fromLatin1(GetParam().charset);
        db::Connection c;
        c.setParams(params);
        c.open();
        // The argument is quoted while the session still has its old mode. In the second case the
        // new mode makes double quotes mark identifiers and the back-slash an ordinary character,
        // which changes how the server reads whatever the dump sends afterwards.
        c.execute(QStringLiteral("SET SESSION sql_mode = %1")
                      .arg(c.quoteString(QString::fromLatin1(GetParam().sqlMode))));
        DumpWriter dump(&c);
        dump.setObjects(DumpObject::Users);
        dump.backupToFile(script);
    }
    // The lines of this test's accounts and the script's settings: other tests make and drop
    // accounts of their own meanwhile.
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList kept;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("/*!")) || line.contains(qReader) ||
            line.contains(qOuter) || line.contains(account))
            kept.append(line);
    }
    file.close();
    const QString joined = kept.join(QLatin1Char('\n'));
    // The roles first, the one granted to the other before it is granted.
    const qsizetype createReader =
        joined.indexOf(QStringLiteral("CREATE ROLE IF NOT EXISTS ") + qReader + QLatin1Char(';'));
    const qsizetype createOuter =
        joined.indexOf(QStringLiteral("CREATE ROLE IF NOT EXISTS ") + qOuter + QLatin1Char(';'));
    const qsizetype grantToOuter =
        joined.indexOf(QStringLiteral("GRANT %1 TO %2;").arg(qReader, qOuter));
    const qsizetype createUser =
        joined.indexOf(QStringLiteral("CREATE USER IF NOT EXISTS ") + account);
    // indexOf() gives -1 for a missing statement. The two roles need checks of their own; a
    // missing GRANT or CREATE USER already fails below, since -1 is never greater than another
    // position.
    EXPECT_GE(createReader, 0) << joined.toStdString();
    EXPECT_GE(createOuter, 0);
    EXPECT_GT(grantToOuter, qMax(createReader, createOuter));
    EXPECT_GT(createUser, grantToOuter);
    const QString filtered = dir.filePath(QStringLiteral("filtered.sql"));
    {
        QFile out(filtered);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(joined.toUtf8());
    }

    // With the accounts still there, IF NOT EXISTS would skip their creation and the restore would
    // prove nothing.
    chain.drop();
    restoreWithClient(filtered, db.name());
    EXPECT_EQ(chain.grants(), before);

    // A login with the restored account shows that the password came through as well as the
    // grants.
    db::ConnectionParams login = test::serverParams();
    login.user = chain.user;
    login.password = chain.password;
    db::Connection c;
    c.setParams(login);
    ASSERT_NO_THROW(c.open());
    // The server switches on the default role at login, so the role is current without a SET ROLE.
    EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT CURRENT_ROLE()")),
              (Cells{{chain.outerName.toStdString()}}));
    // The user reaches the table through both roles: the outer one is active and brings the inner
    // one's SELECT right with it.
    EXPECT_EQ(
        rowsOf(c, QStringLiteral("SELECT COUNT(*) FROM %1.t").arg(db::quoteIdentifier(db.name()))),
        (Cells{{"2"}}));
}

// The second session combines gbk, where the byte 0x5C can be the second half of a character, with
// a mode that changes the meaning of quotes and back-slashes.
INSTANTIATE_TEST_SUITE_P(Sessions, UsersWithRoles,
                         ::testing::Values(SessionSetting{"Utf8mb4", "utf8mb4", ""},
                                           SessionSetting{"GbkAnsiQuotesNoBackslashEscapes", "gbk",
                                                          "ANSI_QUOTES,NO_BACKSLASH_ESCAPES"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Characters of a multi-byte character set whose second byte is 0x5C, the back-slash.
QString backslashTrailCharacters(const db::TextCodec& codec)
{
    QString out;
    // Tries each lead byte from 0x81 to 0xFE with 0x5C behind it; which of them form a character
    // depends on the codec.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        const char pair[2] = {char(lead), '\\'};
        const QString c = codec.decode(QByteArrayView(pair, 2));
        // A pair counts if it decodes to a single UTF-16 unit and encodes back to the same two
        // bytes. In Shift-JIS 0x83 0x5C passes, while 0xB1 0x5C decodes to two characters, a
        // half-width letter and a back-slash, and is dropped.
        if (c.size() == 1 && c != QChar::ReplacementCharacter &&
            codec.encode(c) == QByteArrayView(pair, 2))
            out += c;
    }
    return out;
}

class MultiByteDump : public ::testing::TestWithParam<const char*>
{
};

// Text whose characters hold the back-slash byte, dumped over a session in such a character
// set, comes back unchanged, and none of it runs as SQL.
TEST_P(MultiByteDump, RestoresWithTheClientUnchanged)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase source(QStringLiteral("dump_mb"));
    test::TestDatabase target(QStringLiteral("restore_mb"));
    db::ConnectionParams params = test::serverParams();
    params.charset = QString::fromLatin1(GetParam());
    params.database = source.name();
    db::Connection c;
    c.setParams(params);
    c.open();
    // Column s takes the database's default character set, and m the one of the session under
    // test.
    c.execute(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(200), "
                             "m VARCHAR(200) CHARACTER SET %1)")
                  .arg(params.charset));
    // The candidates the server reads as the same characters.
    const QString candidates = backslashTrailCharacters(*c.codec());
    QString trails;
    // Client and server tables can differ for a few codes. Each candidate goes out in the
    // session's character set, and the server's UTF-8 form of it, in upper case hex, has to equal
    // Qt's: the character of 0x83 0x5C in Shift-JIS gives E382BD on both sides.
    for (QChar t : candidates) {
        const auto hex = rowsOf(
            c, QStringLiteral("SELECT HEX(CONVERT(%1 USING utf8mb4))").arg(c.quoteString(t)));
        if (hex.at(0).at(0) == QString(t).toUtf8().toHex().toUpper().toStdString())
            trails += t;
    }
    // Guards the test against running on next to no characters.
    ASSERT_GE(trails.size(), 5);
    QStringList values;
    // Each character is stored alone, before a quote and before a back-slash. If its second byte
    // were taken for an escape, the quote behind it would lose its own escape and end the literal
    // early. Up to 40 characters give at most 120 values, and the two texts below bring the number
    // to 122.
    for (QChar t : trails.left(40)) {
        values.append(QString(t));
        values.append(QString(t) + QLatin1Char('\''));
        values.append(QString(t) + QLatin1Char('\\'));
    }
    // Texts that would create a table if a literal ended too early; the comparison of SHOW TABLES
    // below would then show it.
    values.append(QStringLiteral("); CREATE TABLE pwned (i INT); -- "));
    values.append(QStringLiteral("', 'x'); CREATE TABLE pwned2 (i INT); -- "));
    // The column in the session's character set holds what that set brings through Unicode
    // unchanged (the server's sjis writes the back-slash back as 0x815F).
    for (int i = 0; i < values.size(); ++i) {
        // The number is filled in first, then %2 and %3 in one pass, so a percent sign in a value
        // is not taken for a place marker.
        c.execute(QStringLiteral("INSERT INTO t VALUES (%1, %2, IF(CAST(CONVERT(CONVERT(%2 USING "
                                 "utf8mb4) USING %3) AS BINARY) = CAST(%2 AS BINARY), %2, NULL))")
                      .arg(i)
                      .arg(c.quoteString(values[i]), params.charset));
    }
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("dump.sql"));
    {
        // Dumps over the same session that wrote the rows, so the multi-byte character set is in
        // force while the script is made.
        DumpWriter dump(&c);
        dump.setObjects(DumpObject::Tables | DumpObject::Data);
        dump.backupToFile(script);
    }
    // The client starts with utf8mb4, not with the character set of the dumping session, so the
    // script has to be right without that setting.
    restoreWithClient(script, target.name());

    // Fresh sessions read both sides, so the character set of c has no part in the comparison.
    auto a = test::connect(source.name());
    auto b = test::connect(target.name());
    EXPECT_EQ(rowsOf(*b, QStringLiteral("SHOW TABLES")), rowsOf(*a, QStringLiteral("SHOW TABLES")));
    auto left = rowsOf(*a, QStringLiteral("CHECKSUM TABLE t EXTENDED"));
    auto right = rowsOf(*b, QStringLiteral("CHECKSUM TABLE t EXTENDED"));
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    // Column 0 names the table with its database and differs by nature, so only the checksum is
    // compared.
    EXPECT_EQ(right[0][1], left[0][1]);
    EXPECT_EQ(rowsOf(*b, QStringLiteral("SELECT * FROM t ORDER BY id")),
              rowsOf(*a, QStringLiteral("SELECT * FROM t ORDER BY id")));
    // Compares with the number of values inserted, so rows missing on both sides would be noticed
    // too.
    EXPECT_EQ(rowsOf(*b, QStringLiteral("SELECT COUNT(*) FROM t")),
              (Cells{{std::to_string(values.size())}}));
}

// The character set's name also serves as the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Charsets, MultiByteDump, ::testing::Values("sjis", "cp932", "gbk", "big5"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
