/*
 * Checks the text functions that need no server: quoting names, literals and accounts, finding and
 * replacing macros and parameters, and masking passwords in statements and error messages. Each
 * group has a table of inputs with exact results, and a plain test beside it for what a table row
 * cannot express. The common thread is reading SQL as the server would, because quotes, escapes
 * and comments decide where a literal ends and whether a marker counts.
 */
#include "db/SqlText.h"

#include <gtest/gtest.h>

using namespace calvenor::db;
using namespace Qt::StringLiterals;

namespace {

// Keeps the order and any repeats of the markers, and leaves out the rest of what a marker holds,
// so the tables can list plain names.
QStringList names(const QList<SqlMarker>& markers)
{
    QStringList out;
    for (const SqlMarker& m : markers)
        out.append(m.name);
    return out;
}

} // namespace

// Unlike the other case types, this one holds a finished result instead of an input, so one table
// can mix functions with different arguments.
struct QuoteCase
{
    // Only a label for failure messages; it takes no part in the comparison.
    const char* what;
    QString quoted;
    QString expected;
};

void PrintTo(const QuoteCase& c, std::ostream* os)
{
    *os << c.what;
}

class Quoting : public ::testing::TestWithParam<QuoteCase>
{
};

TEST_P(Quoting, GivesExactText)
{
    // The quoting call was made when the table was built, during test registration, so a crash in
    // one would end the program before any test body runs.
    EXPECT_EQ(GetParam().quoted, GetParam().expected);
}

// Four characters: NUL, line feed, carriage return and 0x1A. Both quote styles are expected to
// write them as \0, \n, \r and \Z.
const QString Controls = QString(QChar(0)) + QStringLiteral("\n\r\x1a");

// Names double their back-quotes, so a name of two becomes six with the enclosing pair. An empty
// database is left out of a qualified name, but an empty entry in a list of parts still gives ``.
// The literal styles differ in the quotes: the default puts a backslash before both kinds, while
// Doubled writes '' and leaves the double quote alone; both double a backslash, so a\'b"c becomes
// 'a\\''b"c'.
INSTANTIATE_TEST_SUITE_P(
    Cases, Quoting,
    ::testing::Values(
        QuoteCase{"back-quote in a name", quoteIdentifier(u"a`b"_s), u"`a``b`"_s},
        QuoteCase{"name of back-quotes", quoteIdentifier(u"``"_s), u"``````"_s},
        QuoteCase{"empty name", quoteIdentifier(QString()), u"``"_s},
        QuoteCase{"non-ASCII name", quoteIdentifier(u"Straße ü€"_s), u"`Straße ü€`"_s},
        QuoteCase{"qualified", quoteQualified(u"d b"_s, u"t`"_s), u"`d b`.`t```"_s},
        QuoteCase{"qualified without database", quoteQualified(QString(), u"t"_s), u"`t`"_s},
        QuoteCase{"qualified parts", quoteQualified(QStringList{u"d"_s, u"t.x"_s, u""_s}),
                  u"`d`.`t.x`.``"_s},
        QuoteCase{"no parts", quoteQualified(QStringList{}), QString()},
        QuoteCase{"unquoted name", unquoteIdentifier(u"`a``b`"_s), u"a`b"_s},
        QuoteCase{"bare name unquoted", unquoteIdentifier(u"plain"_s), u"plain"_s},
        QuoteCase{"lone back-quote unquoted", unquoteIdentifier(u"`"_s), u"`"_s},
        QuoteCase{"literal", scriptFileLiteral(u"it's \"a\"\\b"_s), u"'it\\'s \\\"a\\\"\\\\b'"_s},
        QuoteCase{"literal of controls", scriptFileLiteral(Controls), u"'\\0\\n\\r\\Z'"_s},
        QuoteCase{"empty literal", scriptFileLiteral(QString()), u"''"_s},
        QuoteCase{"non-ASCII literal", scriptFileLiteral(u"ä€😀"_s), u"'ä€😀'"_s},
        QuoteCase{"doubled literal", scriptFileLiteral(u"a\\'b\"c"_s, QuoteStyle::Doubled),
                  u"'a\\\\''b\"c'"_s},
        QuoteCase{"doubled literal of controls", scriptFileLiteral(Controls, QuoteStyle::Doubled),
                  u"'\\0\\n\\r\\Z'"_s},
        QuoteCase{"account", scriptFileAccount(u"bob"_s, u"%"_s), u"'bob'@'%'"_s},
        QuoteCase{"account with quotes", scriptFileAccount(u"o'b\\"_s, u"h'\"1"_s),
                  u"'o\\'b\\\\'@'h\\'\\\"1'"_s},
        QuoteCase{"account with empty host", scriptFileAccount(u"bob"_s, QString()), u"'bob'@''"_s},
        QuoteCase{"back-quoted account",
                  scriptFileAccount(u"a`b"_s, u"h'"_s, AccountQuotes::BackQuotes),
                  u"`a``b`@`h'`"_s}));

TEST(SqlText, QuotesBytesAsStrings)
{
    // Brings together both kinds of quote, a backslash, the control characters and a letter of two
    // UTF-8 bytes, so that the byte version meets each sort of input.
    const QString text = u"it's \"a\"\\b"_s + Controls + u"ä"_s;
    const QByteArray bytes = text.toUtf8();
    // Starts non-empty to show that the function appends and keeps what is already there.
    std::string out = "x=";
    appendScriptFileLiteral(out, bytes);
    // The QString version is the yardstick: both must give the same literal, or a script's text
    // would depend on which of them wrote it.
    EXPECT_EQ(QString::fromStdString(out), u"x="_s + scriptFileLiteral(text));
}

// The expected names stand without their & or : and in the order of the text; an empty list means
// that nothing may be found.
struct MarkerCase
{
    const char* sql;
    QStringList macros;
    QStringList params;
};

void PrintTo(const MarkerCase& c, std::ostream* os)
{
    *os << c.sql;
}

class SqlMarkers : public ::testing::TestWithParam<MarkerCase>
{
};

TEST_P(SqlMarkers, FoundOnlyInCode)
{
    const MarkerCase& c = GetParam();
    const QString sql = QString::fromUtf8(c.sql);
    // Both finders read the same text, so a macro reported as a parameter, or the reverse, fails
    // too.
    EXPECT_EQ(names(findMacros(sql)), c.macros) << c.sql;
    EXPECT_EQ(names(findParameters(sql)), c.params) << c.sql;
}

// The near misses matter most here. In --&c no blank follows the dashes, so it is no comment and c
// is found. A doubled && and an & before a blank are operators; := and :: are no parameters, nor
// is a colon right after a closing back-quote. The quote in 'it\'s &n' is escaped and hides &n,
// and an unterminated literal hides everything up to the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlMarkers,
    ::testing::Values(MarkerCase{"select * from &table where a = :id", {"table"}, {"id"}},
                      MarkerCase{"select a && b, a & 1, '&x', \"&y\", `&z`", {}, {}},
                      MarkerCase{"select 1 -- &c :d\n, &e", {"e"}, {}},
                      MarkerCase{"select 1 --&c", {"c"}, {}},
                      MarkerCase{"select /* &a :b */ &c # &d\n", {"c"}, {}},
                      MarkerCase{"set @a:=1; select a::int, `t`:z where x = :y", {}, {"y"}},
                      MarkerCase{"select 'it\\'s &n' , &m_2", {"m_2"}, {}},
                      MarkerCase{"select ':p', :_q1 from `a``:b`", {}, {"_q1"}},
                      MarkerCase{"select '&unterminated", {}, {}}));

TEST(SqlText, ReplacedValuesAreNotScannedAgain)
{
    // The value put in for a contains &b itself. Scanning the result again would turn it into '2';
    // the positions found in the first text must be the only ones replaced.
    const QString sql = QStringLiteral("select &a, &b");
    const QString out = replaceMarkers(sql, findMacros(sql), [](const QString& name) {
        return name == QLatin1String("a") ? QStringLiteral("'&b'") : QStringLiteral("2");
    });
    EXPECT_EQ(out, QStringLiteral("select '&b', 2"));
}

// A statement or message and its masked form; equal texts mean that nothing in it may be masked.
struct MaskCase
{
    const char* in;
    const char* out;
};

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << c.in;
}

class PasswordMask : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(PasswordMask, HidesLiterals)
{
    // No reading is passed, so these rows run with the default one.
    EXPECT_EQ(maskPasswords(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}

// The mask is five stars whatever the password's length, inside the quotes the text used. REPLACE
// 'old' is masked after IDENTIFIED BY, but the function REPLACE('a', ...) is not, nor are the
// literals after TERMINATED BY and ORDER BY. The misspelt IDENTIFED still counts, since the
// password is there all the same. In near 'PASSWORD='s3 x' the literal is cut off: the last quote
// belongs to the message, so the mask closes its own and two quotes follow the stars.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordMask,
    ::testing::Values(MaskCase{"CREATE USER 'u'@'%' IDENTIFIED BY 'secret'",
                               "CREATE USER 'u'@'%' IDENTIFIED BY '*****'"},
                      MaskCase{"grant all on *.* to u identified by \"s'e\"",
                               "grant all on *.* to u identified by \"*****\""},
                      MaskCase{"ALTER USER u IDENTIFIED BY PASSWORD '*ABC'",
                               "ALTER USER u IDENTIFIED BY PASSWORD '*****'"},
                      MaskCase{"SET PASSWORD FOR 'u'@'h' = PASSWORD('p\\'q')",
                               "SET PASSWORD FOR 'u'@'h' = PASSWORD('*****')"},
                      MaskCase{"set password for u = 'plain'", "set password for u = '*****'"},
                      MaskCase{"CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('x')",
                               "CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('*****')"},
                      MaskCase{"select password from t where identified = 'x'",
                               "select password from t where identified = 'x'"},
                      MaskCase{"select 'identified by' as a", "select 'identified by' as a"},
                      MaskCase{"CHANGE MASTER TO MASTER_HOST='h', MASTER_PASSWORD='s3', "
                               "MASTER_USER='r'",
                               "CHANGE MASTER TO MASTER_HOST='h', MASTER_PASSWORD='*****', "
                               "MASTER_USER='r'"},
                      MaskCase{"CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'r', "
                               "PASSWORD 's3', HOST 'h')",
                               "CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'r', "
                               "PASSWORD '*****', HOST 'h')"},
                      MaskCase{"START SLAVE USER='r' PASSWORD='s3' DEFAULT_AUTH='p'",
                               "START SLAVE USER='r' PASSWORD='*****' DEFAULT_AUTH='p'"},
                      MaskCase{"ALTER USER u IDENTIFIED BY 'new' REPLACE 'old'",
                               "ALTER USER u IDENTIFIED BY '*****' REPLACE '*****'"},
                      MaskCase{"CREATE USER u IDENTIFED BY 'S3cr3t'",
                               "CREATE USER u IDENTIFED BY '*****'"},
                      MaskCase{"CREATE USER u IDENTIFIED WITH mysql_native_password AS '*AB'",
                               "CREATE USER u IDENTIFIED WITH mysql_native_password AS '*****'"},
                      MaskCase{"You have an error in your SQL syntax; check the manual that "
                               "corresponds to your MariaDB server version for the right syntax "
                               "to use near 'IDENTIFED BY 'S3cr3t'' at line 1",
                               "You have an error in your SQL syntax; check the manual that "
                               "corresponds to your MariaDB server version for the right syntax "
                               "to use near 'IDENTIFED BY '*****'' at line 1"},
                      MaskCase{"1064 ... near 'PASSWORD='s3 x' at line 2",
                               "1064 ... near 'PASSWORD='*****'' at line 2"},
                      MaskCase{"LOAD DATA INFILE 'f' INTO TABLE t FIELDS TERMINATED BY ',' "
                               "OPTIONALLY ENCLOSED BY '\"' ESCAPED BY '\\\\' LINES "
                               "STARTING BY 'x' TERMINATED BY '\\n'",
                               "LOAD DATA INFILE 'f' INTO TABLE t FIELDS TERMINATED BY ',' "
                               "OPTIONALLY ENCLOSED BY '\"' ESCAPED BY '\\\\' LINES "
                               "STARTING BY 'x' TERMINATED BY '\\n'"},
                      MaskCase{"SELECT REPLACE('a', 'b', 'c'), 'by' FROM t ORDER BY 'x'",
                               "SELECT REPLACE('a', 'b', 'c'), 'by' FROM t ORDER BY 'x'"}));

// Every statement form that names a password, with a password holding a quote written as the
// session's sql_mode reads it: nothing of it may show.
TEST(PasswordMask, HidesTheWholeLiteralAsTheSessionReadsIt)
{
    // {} marks the place of the password and is filled in by the loop below. The last form puts
    // the statement inside a quoted server message, where the literal's closing quote is followed
    // at once by the message's own.
    const char* const forms[] = {
        "CREATE USER 'u'@'%' IDENTIFIED BY '{}'",
        "ALTER USER u IDENTIFIED BY '{}'",
        "GRANT ALL ON *.* TO u IDENTIFIED BY '{}'",
        "SET PASSWORD FOR 'u'@'h' = PASSWORD('{}')",
        "SET PASSWORD = '{}'",
        "ALTER USER u IDENTIFIED BY 'x' REPLACE '{}'",
        "CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('{}')",
        "CREATE USER u IDENTIFIED WITH mysql_native_password BY '{}'",
        "CHANGE MASTER TO MASTER_HOST='h', MASTER_PASSWORD='{}', MASTER_USER='r'",
        "CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (PASSWORD '{}', HOST 'h')",
        "START SLAVE USER='r' PASSWORD='{}' DEFAULT_AUTH='p'",
        "CREATE USER u IDENTIFED BY '{}'",
        "1064 You have an error in your SQL syntax; near 'IDENTIFIED BY '{}'' at line 1",
    };
    // Each password has a quote in the middle and TAIL2 behind it, so a literal ended too early
    // leaves TAIL2 in view. Read with backslash escapes, p\''TAIL2 would end at the second quote;
    // read without them, p\'TAIL2 would end at its only one. Either must therefore cover both
    // spellings to the end.
    const struct
    {
        LiteralReading reading;
        const char* password; // p\'TAIL2 as a literal of that mode writes it
    } modes[] = {
        {LiteralReading::NoBackslashEscapes, "p\\''TAIL2"},
        {LiteralReading::BackslashEscapes, "p\\'TAIL2"},
        {LiteralReading::Either, "p\\''TAIL2"},
        {LiteralReading::Either, "p\\'TAIL2"},
    };
    // Four readings times thirteen forms make 52 statements.
    for (const auto& mode : modes) {
        for (const char* form : forms) {
            const QString sql =
                QString::fromUtf8(form).replace(u"{}"_s, QString::fromUtf8(mode.password));
            const QString masked = maskPasswords(sql, mode.reading);
            EXPECT_FALSE(masked.contains(u"TAIL"_s)) << masked.toStdString();
            // Guards the check above, which would also pass if the masking had simply lost that
            // part of the text.
            EXPECT_TRUE(masked.contains(u"*****"_s)) << masked.toStdString();
        }
    }
    // Text outside the password stays as it was.
    EXPECT_EQ(maskPasswords(u"CREATE USER 'a''b\\' IDENTIFIED BY 'p\\''x' -- c"_s,
                            LiteralReading::NoBackslashEscapes),
              u"CREATE USER 'a''b\\' IDENTIFIED BY '*****' -- c"_s);
}
