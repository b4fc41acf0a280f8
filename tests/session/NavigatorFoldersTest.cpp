/*
 * Runs the Procedures and Functions folder statements against a live server and checks that they
 * return the routines of one database and no other. An admin connection creates four databases
 * with confusable names, giving them a procedure and a function numbered by the name's position in
 * the list. A new connection per character set then runs the statements and compares the rows, and
 * the databases are dropped at the end.
 */
#include "TestServer.h"

#include "db/SqlText.h"
#include "session/NavigatorSql.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace calvenor;
using namespace calvenor::session;
using namespace calvenor::test;

// Databases whose names differ only in case (or not at all to a case-blind collation) each list
// their own routines, over any character set and sql_mode.
TEST(NavigatorFolders, ListTheRoutinesOfExactlyTheirDatabase)
{
    CALVENOR_REQUIRE_SERVER();
    // The process id keeps the database names of test runs going on at the same time apart.
    const QString stem = QStringLiteral("_%1").arg(getpid());
    // The last two names add a non-ASCII letter in both cases, a quote and a backslash, so that
    // quoting and character set matter as well as case.
    const QStringList names = {QStringLiteral("HrCase") + stem, QStringLiteral("hrcase") + stem,
                               QString::fromUtf8("HR\xc3\x84'\\") + stem,
                               QString::fromUtf8("hr\xc3\xa4'\\") + stem};
    auto admin = connect();
    for (const QString& name : names) {
        admin->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + db::quoteIdentifier(name));
        admin->execute(QStringLiteral("CREATE DATABASE ") + db::quoteIdentifier(name));
        admin->execute(QStringLiteral("CREATE PROCEDURE %1.p_%2() SELECT 1")
                           .arg(db::quoteIdentifier(name))
                           .arg(names.indexOf(name)));
        admin->execute(QStringLiteral("CREATE FUNCTION %1.f_%2() RETURNS INT RETURN 1")
                           .arg(db::quoteIdentifier(name))
                           .arg(names.indexOf(name)));
    }
    for (const char* charset : {"utf8mb4", "latin1"}) {
        db::ConnectionParams params = serverParams();
        params.charset = QString::fromLatin1(charset);
        db::Connection c;
        c.setParams(params);
        c.open();
        // In this mode a backslash in a string literal is an ordinary character, so a name escaped
        // by doubling its backslash would no longer match.
        c.execute(QStringLiteral("SET sql_mode = 'NO_BACKSLASH_ESCAPES'"));
        for (int i = 0; i < names.size(); ++i) {
            const FolderPlace place{names[i], {}, {}};
            const QStringList procedures =
                queryRows(c, folderStatement(NavigatorFolder::Procedures, 10, place, c));
            const QStringList functions =
                queryRows(c, folderStatement(NavigatorFolder::Functions, 10, place, c));
            ASSERT_EQ(procedures.size(), 1) << charset << " " << names[i].toStdString();
            // Keeps the first two columns of the row, database and routine name: for i = 1 that is
            // "hrcase_<pid>|p_1".
            EXPECT_EQ(procedures[0].section(QLatin1Char('|'), 0, 1),
                      names[i] + QStringLiteral("|p_%1").arg(i));
            ASSERT_EQ(functions.size(), 1) << charset << " " << names[i].toStdString();
            EXPECT_EQ(functions[0].section(QLatin1Char('|'), 0, 1),
                      names[i] + QStringLiteral("|f_%1").arg(i));
        }
    }
    for (const QString& name : names)
        admin->execute(QStringLiteral("DROP DATABASE ") + db::quoteIdentifier(name));
}
