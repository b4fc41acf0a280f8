/*
 * Dumps tables and a function whose names hold list separators, from a database other than the
 * session's current one, then restores the script and reads the result. The names go in as pairs
 * of database and object, so no text has to be split. Both databases hold a table `a,b` with
 * different rows, which tells where the restore wrote.
 */
#include "admin/DumpWriter.h"
#include "TestServer.h"
#include "TransferSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::admin;

namespace {

// Names holding "," and ";" given as separate names stay whole; the script of a database that
// is not the session's current one makes that database current, so its restore fills that
// database and leaves the session's own alone.
TEST(DumpNameList, SeparateNamesAndUseOfTheDumpedDatabase)
{
    CALVENOR_REQUIRE_SERVER();
    test::TestDatabase source(QStringLiteral("names_src"));
    // The table `a` is a decoy: a list split at the comma in `a,b` would ask for it.
    source.execAll({
        QStringLiteral("CREATE TABLE `a,b` (id INT PRIMARY KEY)"),
        QStringLiteral("INSERT INTO `a,b` VALUES (1), (2)"),
        QStringLiteral("CREATE TABLE `c;d` (id INT PRIMARY KEY)"),
        QStringLiteral("INSERT INTO `c;d` VALUES (3)"),
        QStringLiteral("CREATE TABLE `a` (id INT)"),
        QStringLiteral("CREATE FUNCTION `f,g;h`() RETURNS INT RETURN 4"),
    });
    test::TestDatabase current(QStringLiteral("names_cur"));
    current.exec(QStringLiteral("CREATE TABLE `a,b` (id INT PRIMARY KEY)"));
    current.exec(QStringLiteral("INSERT INTO `a,b` VALUES (42)"));
    auto c = test::connect(current.name());
    // The session's current database is not the one dumped; setDatabase() names that one.
    DumpWriter dump(c.get());
    dump.setDatabase(source.name());
    dump.setObjects(DumpObject::StoredProcs | DumpObject::Tables | DumpObject::Data);
    dump.options().UseDatabase = true;
    dump.setTableNameList(
        {{source.name(), QStringLiteral("a,b")}, {source.name(), QStringLiteral("c;d")}});
    dump.setStoredProcNameList({{source.name(), QStringLiteral("f,g;h")}});
    dump.backup();
    const QString script = dump.Text();
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE TABLE `a,b`")));
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE TABLE `c;d`")));
    // The closing back-quote keeps this from matching `a,b`.
    EXPECT_FALSE(script.contains(QStringLiteral("CREATE TABLE `a` ")));
    EXPECT_TRUE(script.contains(QStringLiteral("USE `%1`;").arg(source.name())));

    // Restored from a session in the current database: only the dumped database changes.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dump.sql"));
    dump.backupToFile(file);
    // The table `c;d` is emptied but stays, so the restore also meets a table that already exists.
    source.execAll({QStringLiteral("DROP TABLE `a,b`"), QStringLiteral("DELETE FROM `c;d`"),
                    QStringLiteral("DROP FUNCTION `f,g;h`")});
    test::runClient(test::serverParams(), current.name(), file);
    // The row 42 is still there; had the script run in the session's own database, 1 and 2 would
    // have replaced it.
    EXPECT_EQ(test::queryRows(current.admin(), QStringLiteral("SELECT id FROM `a,b`")),
              QStringList{"42"});
    EXPECT_EQ(test::queryRows(source.admin(), QStringLiteral("SELECT id FROM `a,b` ORDER BY id")),
              (QStringList{"1", "2"}));
    EXPECT_EQ(test::queryRows(source.admin(), QStringLiteral("SELECT id FROM `c;d`")),
              QStringList{"3"});
    EXPECT_EQ(test::queryRows(source.admin(), QStringLiteral("SELECT `f,g;h`()")),
              QStringList{"4"});
}

} // namespace
