// A session whose character set or sql_mode the user changes with a statement: literals are
// escaped and statements encoded for the session as the server reads it now.

#include "TestServer.h"

#include "db/Query.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"
#include "db/TextCodec.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace calvenor;
using namespace calvenor::db;
using namespace calvenor::test;

namespace {

struct SessionCase
{
    const char* charset;
    const char* mode;
};

void PrintTo(const SessionCase& c, std::ostream* os)
{
    *os << c.charset << " '" << c.mode << "'";
}

// Runs a statement as an SQL editor does: through a query of its own.
void runAsEditor(Connection& c, const QString& sql)
{
    Query q(&c);
    q.setSql(sql);
    q.open();
}

// A character of the character set whose encoding ends in the back-slash byte, as the server
// itself reads those two bytes (asked with a hexadecimal literal, which no escaping touches).
QString backslashTrailCharacter(Connection& c, const QString& charset)
{
    const TextCodec* codec = TextCodec::forCharset(charset);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        const QByteArray pair = QByteArray(1, char(lead)) + '\\';
        const QString ch = codec->decode(pair);
        if (ch.size() != 1 || ch == QChar::ReplacementCharacter || codec->encode(ch) != pair)
            continue;
        QStringList server;
        try {
            server = queryRows(c, QStringLiteral("SELECT HEX(CONVERT(_%1 X'%2' USING utf8mb4))")
                                      .arg(charset, QString::fromLatin1(pair.toHex())));
        } catch (const DbError&) {
            continue; // no character of the server's
        }
        if (server.value(0) == QString::fromLatin1(ch.toUtf8().toHex().toUpper()))
            return ch;
    }
    return {};
}

// Values that break out of a literal escaped for the wrong character set or sql_mode.
QStringList hostileValues(const QString& trail)
{
    QStringList values = {
        QStringLiteral("' OR 1=1 -- "),
        QStringLiteral("x\\' OR 1=1 -- "),
        QStringLiteral("`q`'\"\\"),
        QString(QChar(0)) + QStringLiteral("\r\n'"),
        QStringLiteral("C:\\temp\\new"),
        // A UTF-8 character whose last byte, 0x81, leads a double-byte character in the East
        // Asian character sets.
        QString::fromUtf8("\xc4\x81\\' OR 1=1 -- "),
        // The control codes that code page 932 converters take for each other.
        QStringLiteral("a\x1a"
                       "b\x1c"
                       "c\x7f"
                       "d"),
    };
    if (!trail.isEmpty()) {
        values.append(trail + QStringLiteral("' OR 1=1 -- "));
        values.append(trail + QStringLiteral("\\"));
        values.append(QStringLiteral("'") + trail + QStringLiteral("''"));
    }
    return values;
}

// Each value as the server read it: its characters in UTF-8, as hexadecimal, one column each.
// A character the session's character set cannot hold arrives as what the codec makes of it.
void expectOneLiteralEach(Connection& c, const QStringList& values, const char* where)
{
    QStringList columns;
    for (const QString& v : values)
        columns.append(QStringLiteral("HEX(CONVERT(%1 USING utf8mb4))").arg(c.quoteString(v)));
    Query q(&c);
    q.setMacroCheck(false);
    q.setSql(QStringLiteral("SELECT ") + columns.join(QLatin1String(", ")));
    ASSERT_NO_THROW(q.open()) << where;
    ASSERT_EQ(q.fieldCount(), values.size()) << where;
    for (int i = 0; i < values.size(); ++i) {
        const QString held = c.codec()->decode(c.codec()->encode(values[i]));
        if (held == values[i]) {
            EXPECT_EQ(q.text(0, i), QString::fromLatin1(held.toUtf8().toHex().toUpper()))
                << where << ": value " << i;
        } else {
            // A first character the character set cannot hold: the rest arrives as it is.
            EXPECT_TRUE(q.text(0, i).endsWith(
                QString::fromLatin1(values[i].mid(1).toUtf8().toHex().toUpper())))
                << where << ": value " << i;
        }
    }
}

} // namespace

class SessionCharset : public ::testing::TestWithParam<SessionCase>
{
};

TEST_P(SessionCharset, LiteralsFollowSetNamesAndSqlModeRunInAnEditor)
{
    CALVENOR_REQUIRE_SERVER();
    const QString charset = QString::fromLatin1(GetParam().charset);
    ConnectionParams params = serverParams();
    // Connected in another character set than the one the user goes over to.
    params.charset =
        charset == QLatin1String("utf8mb4") ? QStringLiteral("latin1") : QStringLiteral("utf8mb4");
    Connection c;
    c.setParams(params);
    c.open();
    runAsEditor(c, QStringLiteral("SET sql_mode = '%1'").arg(QLatin1String(GetParam().mode)));
    runAsEditor(c, QStringLiteral("SET NAMES ") + charset);
    EXPECT_EQ(c.codec()->serverName(), charset);
    expectOneLiteralEach(c, hostileValues(backslashTrailCharacter(c, charset)), "SET NAMES");

    // The client's character set alone, and SET CHARACTER SET.
    runAsEditor(c, QStringLiteral("SET character_set_client = ") + params.charset);
    EXPECT_EQ(c.codec()->serverName(), params.charset);
    runAsEditor(c, QStringLiteral("SET CHARACTER SET ") + charset);
    EXPECT_EQ(c.codec()->serverName(), charset);
    expectOneLiteralEach(c, hostileValues(backslashTrailCharacter(c, charset)),
                         "SET CHARACTER SET");
}

TEST_P(SessionCharset, ControlCodesAreStoredAsTheyAre)
{
    CALVENOR_REQUIRE_SERVER();
    ConnectionParams params = serverParams();
    params.charset = QString::fromLatin1(GetParam().charset);
    TestDatabase db;
    params.database = db.name();
    Connection c;
    c.setParams(params);
    c.open();
    c.execute(QStringLiteral("SET sql_mode = '%1'").arg(QLatin1String(GetParam().mode)));
    c.execute(
        QStringLiteral("CREATE TABLE t (v VARCHAR(20) CHARACTER SET %1)").arg(params.charset));
    const QString controls = QStringLiteral("\x1a\x1c\x7f\t");
    c.execute(QStringLiteral("INSERT INTO t VALUES (%1)").arg(c.quoteString(controls)));
    EXPECT_EQ(queryRows(c, QStringLiteral("SELECT HEX(v) FROM t")), QStringList{"1A1C7F09"});
    EXPECT_EQ(queryRows(c, QStringLiteral("SELECT v FROM t")), QStringList{controls});
}

INSTANTIATE_TEST_SUITE_P(
    CharsetsAndModes, SessionCharset,
    ::testing::Values(SessionCase{"utf8mb4", ""}, SessionCase{"utf8mb4", "NO_BACKSLASH_ESCAPES"},
                      SessionCase{"utf8mb4", "ANSI_QUOTES"}, SessionCase{"latin1", ""},
                      SessionCase{"latin1", "NO_BACKSLASH_ESCAPES"},
                      SessionCase{"latin1", "ANSI_QUOTES"}, SessionCase{"sjis", ""},
                      SessionCase{"sjis", "NO_BACKSLASH_ESCAPES"},
                      SessionCase{"sjis", "ANSI_QUOTES"}, SessionCase{"cp932", ""},
                      SessionCase{"cp932", "NO_BACKSLASH_ESCAPES"},
                      SessionCase{"cp932", "ANSI_QUOTES"}, SessionCase{"gbk", ""},
                      SessionCase{"gbk", "NO_BACKSLASH_ESCAPES"}, SessionCase{"gbk", "ANSI_QUOTES"},
                      SessionCase{"big5", ""}, SessionCase{"big5", "NO_BACKSLASH_ESCAPES"},
                      SessionCase{"big5", "ANSI_QUOTES"}));

TEST(SessionCharset, IsAskedForWhenTheServerDoesNotReportIt)
{
    CALVENOR_REQUIRE_SERVER();
    auto c = connect();
    c->execute(QStringLiteral("SET SESSION session_track_system_variables = ''"));
    runAsEditor(*c, QStringLiteral("SET NAMES sjis"));
    expectOneLiteralEach(*c, hostileValues(backslashTrailCharacter(*c, QStringLiteral("sjis"))),
                         "untracked SET NAMES");
    EXPECT_EQ(c->codec()->serverName(), QStringLiteral("sjis"));
}

TEST(SessionCharset, OneThisProgramCannotWriteIsRefused)
{
    CALVENOR_REQUIRE_SERVER();
    auto c = connect();
    c->execute(QStringLiteral("SET NAMES swe7"));
    try {
        c->execute(QStringLiteral("SELECT 1"));
        ADD_FAILURE() << "a statement went out in a character set the program cannot write";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("swe7"))) << e.message().toStdString();
    }
    EXPECT_EQ(queryRows(*c, QStringLiteral("SELECT @@character_set_client")),
              QStringList{"utf8mb4"});
    expectOneLiteralEach(*c, hostileValues({}), "after the refusal");
}

TEST(SessionCharset, PasswordsAreSetFromTheirUtf8Bytes)
{
    CALVENOR_REQUIRE_SERVER();
    const QString password = QString::fromUtf8("\xc3\xbc\xe2\x82\xac"); // ü€
    for (const char* charset : {"gbk", "sjis", "cp932", "big5"}) {
        const QString user = QStringLiteral("pw8_%1_%2").arg(QLatin1String(charset)).arg(getpid());
        auto admin = connect();
        admin->execute(QStringLiteral("DROP USER IF EXISTS %1@'%'").arg(admin->quoteString(user)));
        ConnectionParams params = serverParams();
        params.charset = QString::fromLatin1(charset);
        Connection c;
        c.setParams(params);
        c.open();
        c.executeInUtf8([&] {
            return QStringLiteral("CREATE USER %1@'%' IDENTIFIED BY %2")
                .arg(c.quoteString(user), c.quoteString(password));
        });
        // The session is in its own character set again.
        EXPECT_EQ(queryRows(c, QStringLiteral("SELECT @@character_set_client, "
                                              "@@character_set_results")),
                  QStringList{QStringLiteral("%1|%1").arg(QLatin1String(charset))});
        ConnectionParams login = serverParams();
        login.user = user;
        login.password = password;
        Connection logged;
        logged.setParams(login);
        EXPECT_NO_THROW(logged.open()) << charset;
        admin->execute(QStringLiteral("DROP USER %1@'%'").arg(admin->quoteString(user)));
    }
}

TEST(SessionCharset, PasswordsAreMaskedAsTheSessionReadsThem)
{
    CALVENOR_REQUIRE_SERVER();
    auto c = connect();
    QStringList shown;
    c->monitor()->setActive(true);
    QObject::connect(c->monitor(), &SqlMonitor::statementSent,
                     [&](const QString& sql) { shown.append(sql); });
    const QString user = QStringLiteral("mask_%1").arg(getpid());
    c->execute(QStringLiteral("SET sql_mode = 'NO_BACKSLASH_ESCAPES'"));
    // The password is p\'TAIL2 in this mode.
    c->execute(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY 'p\\''TAIL2'").arg(user));
    QString error;
    try {
        c->execute(QStringLiteral("CREATE USER '%1'@'%' IDENTIFED BY 'p\\''TAIL2'").arg(user));
    } catch (const DbError& e) {
        error = e.message();
    }
    c->execute(QStringLiteral("DROP USER '%1'@'%'").arg(user));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(QStringLiteral("TAIL"))) << error.toStdString();
    ASSERT_GE(shown.size(), 3);
    for (const QString& sql : shown)
        EXPECT_FALSE(sql.contains(QStringLiteral("TAIL"))) << sql.toStdString();
}
