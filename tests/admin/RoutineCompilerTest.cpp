/*
 * Runs the routine compiler against a live server for procedures, functions and triggers, each
 * with OR REPLACE switched on and off. SetUp makes two databases and connects with the other one
 * as current, so an object whose database is not applied ends up in the wrong place or fails.
 * Objects are written and loaded through that connection, whose handler gathers error messages in
 * a list, while the counts are read from information_schema over the admin connection. Two plain
 * tests at the end cover text that is no routine and objects that do not exist.
 */
#include "admin/RoutineCompiler.h"
#include "admin/RoutineSource.h"

#include "TestServer.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlText.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::admin;
using namespace calvenor::test;

namespace {

// One object kind: how to create it under a name, a changed text of it, and a text that does
// not compile (its error on line 3).
struct KindCase
{
    // The plural kind is what the compiler, loader, drop and rename calls take; the keyword is the
    // SQL word used in broken texts and in choosing the catalogue table.
    const char* kind;
    const char* keyword;
    // The version is the number added in the body, so a stored source containing "+ 1" or "+ 2"
    // tells which text the server holds.
    QString (*create)(const QString& qualifiedName, int version);
};

// GoogleTest picks this up by argument lookup and prints the keyword for the parameter instead of
// the raw bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.keyword;
}

QString procedureText(const QString& name, int version)
{
    // The name is filled in before the number, so a test name must not itself contain a marker
    // such as %2. This text ends in a semicolon and the function and trigger texts do not, so both
    // endings get compiled.
    return QStringLiteral("CREATE PROCEDURE %1(IN a INT, OUT b INT, INOUT c INT)\nBEGIN\n"
                          "  SET b = a + %2; SET c = c * 2;\nEND;")
        .arg(name)
        .arg(version);
}

QString functionText(const QString& name, int version)
{
    return QStringLiteral("CREATE FUNCTION %1(a INT) RETURNS INT\nDETERMINISTIC\nRETURN a + %2")
        .arg(name)
        .arg(version);
}

QString triggerText(const QString& name, int version)
{
    // The table is unqualified although the connection's current database has no such table, so
    // the trigger compiles only if items is looked up in the trigger's own database.
    return QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON items\nFOR EACH ROW\n"
                          "SET NEW.qty = NEW.qty + %2")
        .arg(name)
        .arg(version);
}

const QString brokenBody = QStringLiteral("CREATE %1 %2\n-- changed\nSELEC broken text here");

class RoutineCompile : public testing::TestWithParam<std::tuple<KindCase, bool>>
{
protected:
    // Starts each parameterised test with fresh databases. The items table exists in the first one
    // alone, for the triggers to hang on.
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        m_db = std::make_unique<TestDatabase>(QStringLiteral("rc"));
        m_db->exec(QStringLiteral("CREATE TABLE items (id INT PRIMARY KEY, qty INT)"));
        m_other = std::make_unique<TestDatabase>(QStringLiteral("rc_other"));
        m_conn = connect(m_other->name()); // the current database is another one
        m_conn->setErrorHandler([this](const db::DbError& e) {
            m_shown.append(e.message());
            return true;
        });
    }

    const KindCase& kind() const { return std::get<0>(GetParam()); }
    bool orReplace() const { return std::get<1>(GetParam()); }

    // An empty name stands for a new object; any other name says which existing object is being
    // edited, and the compiler compares it with the name found in the text.
    RoutineCompiler compiler(const QString& name)
    {
        RoutineCompiler c(*m_conn);
        c.setUseOrReplace(orReplace());
        c.setObject(QString::fromLatin1(kind().kind), m_db->name(), name);
        return c;
    }
    QString source(const QString& name)
    {
        return loadRoutineSource(*m_conn, QString::fromLatin1(kind().kind), m_db->name(), name);
    }
    int count(const QString& name)
    {
        // Triggers are not listed in ROUTINES, hence the two queries. The ROUTINES one does not
        // filter by type, so a procedure and a function sharing a name would count as 2; each test
        // creates one kind only.
        const QString keyword = QString::fromLatin1(kind().keyword);
        const QString sql =
            keyword == QLatin1String("TRIGGER")
                ? QStringLiteral("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE "
                                 "TRIGGER_SCHEMA = %1 AND TRIGGER_NAME = %2")
                : QStringLiteral("SELECT COUNT(*) FROM information_schema.ROUTINES WHERE "
                                 "ROUTINE_SCHEMA = %1 AND ROUTINE_NAME = %2");
        // Both values go into a single arg call, which fills the markers in one pass, so a percent
        // sign in the first value cannot be taken for the second marker.
        return queryRows(m_db->admin(),
                         sql.arg(m_conn->quoteString(m_db->name()), m_conn->quoteString(name)))
            .value(0)
            .toInt();
    }
    // Adds routines and triggers, so one number shows whether anything was left behind or landed
    // in the wrong database. The one argument fills both places of %1.
    int objectsOfDatabase(const QString& database)
    {
        return queryRows(m_db->admin(),
                         QStringLiteral("SELECT (SELECT COUNT(*) FROM information_schema.ROUTINES "
                                        "WHERE ROUTINE_SCHEMA = %1) + (SELECT COUNT(*) FROM "
                                        "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = %1)")
                             .arg(m_conn->quoteString(database)))
            .value(0)
            .toInt();
    }

    // Members are destroyed in reverse order, so the connection goes away before the databases it
    // was used on.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TestDatabase> m_other;
    std::unique_ptr<db::Connection> m_conn;
    QStringList m_shown;
};

// Names as a user may give them: a back-quote, a quote, a blank, a semicolon.
const QStringList hostileNames{QStringLiteral("plain_name"), QStringLiteral("back`quote"),
                               QStringLiteral("it's \"q\""), QStringLiteral("a b; DROP x")};

TEST_P(RoutineCompile, EditsInItsOwnDatabaseAndKeepsTheOldOnAFailedCompile)
{
    for (const QString& name : hostileNames) {
        SCOPED_TRACE(name.toStdString());
        m_shown.clear();
        // Create a new one: the source names the object alone; it lands in its own database.
        RoutineCompiler first = compiler(QString());
        first.compile(kind().create(db::quoteIdentifier(name), 1));
        // The compiler was given an empty name, so this one was read from the text, with its
        // quoting undone.
        EXPECT_EQ(first.name(), name);
        EXPECT_EQ(count(name), 1);
        EXPECT_EQ(objectsOfDatabase(m_other->name()), 0);

        // Load what the server keeps, change it, compile again: replaced, not duplicated.
        const QString loaded = source(name);
        ASSERT_FALSE(loaded.isEmpty());
        EXPECT_EQ(findRoutineStart(loaded).name, name);
        QString changed = loaded;
        changed.replace(QStringLiteral("+ 1"), QStringLiteral("+ 2"));
        // Without this guard a source lacking "+ 1" would be compiled back unchanged and the edit
        // would prove nothing.
        ASSERT_NE(changed, loaded);
        RoutineCompiler edit = compiler(name);
        edit.compile(changed);
        EXPECT_TRUE(m_shown.isEmpty()) << m_shown.join(QLatin1Char('\n')).toStdString();
        const QString after = source(name);
        EXPECT_TRUE(after.contains(QStringLiteral("+ 2"))) << after.toStdString();
        EXPECT_EQ(count(name), 1);

        // A text that does not compile: the server's error with its line, the object unchanged.
        RoutineCompiler broken = compiler(name);
        EXPECT_THROW(broken.compile(brokenBody.arg(QString::fromLatin1(kind().keyword),
                                                   db::quoteIdentifier(name))),
                     db::DbError);
        // The list was cleared at the top of the loop and found empty after the edit, so the
        // single entry belongs to the broken compile.
        ASSERT_EQ(m_shown.size(), 1);
        EXPECT_EQ(errorLineOf(m_shown.first()), 3) << m_shown.first().toStdString();
        EXPECT_EQ(source(name), after);
        EXPECT_EQ(count(name), 1);
        // The path without OR REPLACE may use a temporary name; nothing under that name may
        // outlive a failed compile.
        EXPECT_EQ(count(name + QStringLiteral("_calvenor_tmp")), 0);

        // Dropped with its qualified, quoted name.
        m_conn->execute(dropStatement(QString::fromLatin1(kind().kind), m_db->name(), name));
        EXPECT_EQ(count(name), 0);
    }
    // By now each of the four names was created and dropped, so any remainder is an object stored
    // under a name the loop did not look for.
    EXPECT_EQ(objectsOfDatabase(m_db->name()), 0);
}

TEST_P(RoutineCompile, ARenamedTextCreatesTheNewOneBeforeDroppingTheOld)
{
    compiler(QString()).compile(kind().create(QStringLiteral("old_name"), 1));
    ASSERT_EQ(count(QStringLiteral("old_name")), 1);

    // The broken text carries a new name, so the compiler treats it as a rename. Were the old
    // object dropped first, this failure would lose it.
    RoutineCompiler broken = compiler(QStringLiteral("old_name"));
    EXPECT_THROW(broken.compile(brokenBody.arg(QString::fromLatin1(kind().keyword),
                                               QStringLiteral("new_name"))),
                 db::DbError);
    EXPECT_EQ(count(QStringLiteral("old_name")), 1);

    RoutineCompiler rename = compiler(QStringLiteral("old_name"));
    rename.compile(kind().create(QStringLiteral("new_name"), 1));
    EXPECT_EQ(count(QStringLiteral("old_name")), 0);
    EXPECT_EQ(count(QStringLiteral("new_name")), 1);
}

TEST_P(RoutineCompile, ANewTextNeverReplacesAnExistingObject)
{
    compiler(QString()).compile(kind().create(QStringLiteral("taken"), 1));
    const QString before = source(QStringLiteral("taken"));
    // A new object's text, and an edited one renamed to the existing name.
    compiler(QString()).compile(kind().create(QStringLiteral("other"), 1));
    // The empty name takes the path of a new object and "other" the path of a rename; both must
    // stop at the name already in use.
    for (const QString& from : {QString(), QStringLiteral("other")}) {
        m_shown.clear();
        RoutineCompiler c = compiler(from);
        // Version 7 differs from the stored version 1, so an overwrite would show up in the source
        // comparison below.
        EXPECT_THROW(c.compile(kind().create(QStringLiteral("taken"), 7)), db::DbError);
        EXPECT_EQ(m_shown.size(), 1);
        // Must hold in the runs with OR REPLACE switched on too, since that clause would overwrite
        // the taken object without an error.
        EXPECT_FALSE(c.lastStatement().contains(QLatin1String("OR REPLACE")));
        EXPECT_EQ(source(QStringLiteral("taken")), before);
        // The refused rename must not go on to drop the object it started from.
        EXPECT_EQ(count(QStringLiteral("other")), 1);
    }
}

TEST_P(RoutineCompile, RenameCreatesTheNewNameBeforeDroppingTheOld)
{
    compiler(QString()).compile(kind().create(QStringLiteral("first"), 1));
    // The differing versions act as marks: "+ 1" under the new name proves the body moved along,
    // and "+ 2" under "second" proves the refused rename did not overwrite it.
    compiler(QString()).compile(kind().create(QStringLiteral("second"), 2));
    const QString newName = QStringLiteral("re`named 'one\"; x");
    renameObject(*m_conn, QString::fromLatin1(kind().kind), m_db->name(), QStringLiteral("first"),
                 newName);
    EXPECT_EQ(count(QStringLiteral("first")), 0);
    EXPECT_EQ(count(newName), 1);
    EXPECT_TRUE(source(newName).contains(QStringLiteral("+ 1")));
    // To a name that is taken: refused, both stay.
    EXPECT_THROW(renameObject(*m_conn, QString::fromLatin1(kind().kind), m_db->name(), newName,
                              QStringLiteral("second")),
                 db::DbError);
    EXPECT_EQ(count(newName), 1);
    EXPECT_TRUE(source(QStringLiteral("second")).contains(QStringLiteral("+ 2")));
    // Expects the general error type, not necessarily one from the server as in the case above.
    EXPECT_THROW(renameObject(*m_conn, QString::fromLatin1(kind().kind), m_db->name(),
                              QStringLiteral("missing"), QStringLiteral("x")),
                 Error);
}

TEST_P(RoutineCompile, WithoutReplaceAnExistingObjectIsRefusedAndKept)
{
    compiler(QString()).compile(kind().create(QStringLiteral("kept"), 1));
    const QString before = source(QStringLiteral("kept"));
    // The compiler is opened on the very name in the text, which normally means replace;
    // setReplace(false) has to win, even over setUseOrReplace(true).
    RoutineCompiler plain = compiler(QStringLiteral("kept"));
    plain.setReplace(false);
    EXPECT_THROW(plain.compile(kind().create(QStringLiteral("kept"), 5)), db::DbError);
    EXPECT_EQ(m_shown.size(), 1);
    EXPECT_EQ(source(QStringLiteral("kept")), before);
    EXPECT_FALSE(plain.lastStatement().contains(QLatin1String("OR REPLACE")));
}

const KindCase kinds[] = {
    {"Procedures", "PROCEDURE", procedureText},
    {"Functions", "FUNCTION", functionText},
    {"Triggers", "TRIGGER", triggerText},
};

// Three kinds times two flags give six runs of each test.
INSTANTIATE_TEST_SUITE_P(Kinds, RoutineCompile,
                         testing::Combine(testing::ValuesIn(kinds), testing::Bool()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs each name unique, for example PROCEDURE_OrReplace.
                             return std::string(std::get<0>(info.param).keyword) +
                                    (std::get<1>(info.param) ? "_OrReplace" : "_TemporaryName");
                         });

TEST(RoutineCompileText, OtherStatementsAreSentAsTheyAre)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase database(QStringLiteral("rc_plain"));
    const auto conn = connect(database.name());
    RoutineCompiler compiler(*conn);
    // No object is set before the compile, and the text is no routine: it must go out unchanged
    // apart from its final semicolon.
    compiler.compile(QStringLiteral("CREATE TABLE t (a INT);"));
    EXPECT_EQ(compiler.lastStatement(), QStringLiteral("CREATE TABLE t (a INT)"));
    EXPECT_EQ(queryRows(*conn, QStringLiteral("SHOW TABLES")), QStringList{QStringLiteral("t")});
}

TEST(RoutineCompileText, MissingObjectLoadsAsEmptyText)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase database(QStringLiteral("rc_missing"));
    const auto conn = connect(database.name());
    int shown = 0;
    conn->setErrorHandler([&shown](const db::DbError&) {
        ++shown;
        return true;
    });
    EXPECT_EQ(loadRoutineSource(*conn, QStringLiteral("Procedures"), database.name(),
                                QStringLiteral("nope")),
              QString());
    EXPECT_EQ(loadRoutineSource(*conn, QStringLiteral("Triggers"), database.name(),
                                QStringLiteral("nope")),
              QString());
    // A missing object is an ordinary answer, an empty text, so neither load may bring an error to
    // the handler.
    EXPECT_EQ(shown, 0);
}

} // namespace
