/*
 * Sends quoted text and quoted identifiers through a live server in seven character sets, each
 * with and without NO_BACKSLASH_ESCAPES, and checks that exactly the same text or table comes
 * back. The helpers build their inputs with the connection's own codec, so that a mismatch points
 * at the quoting and not at a character the set cannot hold. The order in the parameterised tests
 * matters: the charset goes into the parameters before open(), the SQL mode is set next, and only
 * then is anything quoted, since a literal is right only for the mode it is read in.
 */
#include "TestServer.h"

#include "db/Query.h"
#include "db/SqlText.h"
#include "db/TextCodec.h"

#include <gtest/gtest.h>

#include <random>

using namespace calvenor;
using namespace calvenor::db;
using namespace calvenor::test;

namespace {

struct CharsetMode
{
    // The server's own name for the set, because the test compares it with the codec's
    // serverName().
    const char* charset;
    bool noBackslashEscapes;
};

void PrintTo(const CharsetMode& c, std::ostream* os)
{
    *os << c.charset << (c.noBackslashEscapes ? " NO_BACKSLASH_ESCAPES" : "");
}

// Characters of the character set that survive encoding and decoding alone.
QString roundTripping(const TextCodec& codec, QByteArrayView bytes)
{
    const QString decoded = codec.decode(bytes);
    QString out;
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        // A character outside the BMP is two UTF-16 units and has to be tested as a pair, since
        // half a pair cannot be encoded. The loop's own ++i steps over the first unit, so only n -
        // 1 is added below.
        const qsizetype n = decoded[i].isHighSurrogate() && i + 1 < decoded.size() ? 2 : 1;
        const QString c = decoded.mid(i, n);
        i += n - 1;
        // U+FFFD is excluded by name: in utf8mb4 it encodes and decodes to itself, so bytes that
        // could not be decoded would otherwise pass as a real character.
        if (c != QChar::ReplacementCharacter && codec.decode(codec.encode(c)) == c)
            out += c;
    }
    return out;
}

// Characters whose encoding ends in 0x5C, the back-slash byte.
QString backslashTrailCharacters(const TextCodec& codec)
{
    QString out;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        const char pair[2] = {char(lead), '\\'};
        const QString c = roundTripping(codec, QByteArrayView(pair, 2));
        // The size alone is not enough. In utf8mb4 the lead byte is dropped as undecodable and a
        // plain back-slash is left, one character long, but it encodes to one byte and not to the
        // pair, so it is rejected.
        if (c.size() == 1 && codec.encode(c) == QByteArrayView(pair, 2))
            out += c;
    }
    return out;
}

// Of `chars`, those the server reads as the same characters as this program does.
QString agreedByServer(Connection& c, const QString& chars)
{
    QStringList columns;
    // Goes by single UTF-16 units, which is enough for the caller here: backslashTrailCharacters
    // keeps only strings of size 1.
    for (QChar ch : chars)
        columns.append(QStringLiteral("HEX(CONVERT(%1 USING utf8mb4))").arg(c.quoteString(ch)));
    // Without columns the statement would be a bare SELECT, which is a syntax error.
    if (columns.isEmpty())
        return {};
    const QStringList row = queryRows(c, QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')))
                                .value(0)
                                .split(QLatin1Char('|'));
    QString out;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        // HEX() gives upper-case digits, hence toUpper(). A missing cell reads as an empty string,
        // matches nothing and drops its character.
        if (row.value(i) == QString::fromLatin1(QString(chars[i]).toUtf8().toHex().toUpper()))
            out += chars[i];
    }
    return out;
}

QStringList valuesFor(const TextCodec& codec)
{
    // The first value shows a wrong mode at once. If only its quote were doubled while the server
    // reads back-slash escapes, \' would be a quote character, the second quote would end the
    // literal, and the rest would add a column named pwn.
    QStringList values = {
        QStringLiteral("x\\' AS v, 666 AS pwn -- "),
        QStringLiteral("'"),
        QStringLiteral("\\"),
        QStringLiteral("\\'"),
        QStringLiteral("''"),
        QStringLiteral("\"'\\\"\\\\"),
        QStringLiteral("a\nb\rc\x1a"),
        QString(QChar(0)) + QStringLiteral("'0"),
        QString(),
    };
    const QString trails = backslashTrailCharacters(codec);
    // Such a character followed by a quote is sent as lead byte, 0x5C, quote. Code that works byte
    // by byte would take the 0x5C for an escape of its own.
    for (QChar c : trails) {
        values.append(QString(c) + QStringLiteral("' AS v, 666 AS pwn -- "));
        values.append(QString(c) + QLatin1Char('\''));
        values.append(QString(c) + QLatin1Char('\\'));
        values.append(QStringLiteral("'") + c + QStringLiteral("''"));
    }
    // The fixed seed gives the same values on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> byte(0, 255), length(1, 24);
    // Fills up to 400. The nine fixed values and four for each trail character count too, so with
    // 98 such characters there are already 401 and no random ones are added. A draw that decodes
    // to nothing adds an empty string, so the loop still ends.
    while (values.size() < 400) {
        QByteArray bytes;
        for (int i = length(random); i > 0; --i)
            bytes += char(byte(random));
        values.append(roundTripping(codec, bytes));
    }
    return values;
}

} // namespace

class QuotedLiterals : public ::testing::TestWithParam<CharsetMode>
{
};

TEST_P(QuotedLiterals, ComeBackAsTheyWereOverEveryCharsetAndMode)
{
    CALVENOR_REQUIRE_SERVER();
    ConnectionParams params = serverParams();
    params.charset = QString::fromLatin1(GetParam().charset);
    Connection c;
    c.setParams(params);
    c.open();
    ASSERT_EQ(c.codec()->serverName(), params.charset);
    // Appended to the current list so that the session's other modes stay in force.
    if (GetParam().noBackslashEscapes)
        c.execute(
            QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    ASSERT_EQ(c.noBackslashEscapes(), GetParam().noBackslashEscapes);

    const QStringList values = valuesFor(*c.codec());
    constexpr int Batch = 20;
    for (qsizetype first = 0; first < values.size(); first += Batch) {
        QStringList columns;
        const qsizetype end = qMin(values.size(), first + Batch);
        // arg() works on the alias alone, so a percent sign and digit inside a value are left as
        // they are.
        for (qsizetype i = first; i < end; ++i)
            columns.append(c.quoteString(values[i]) + QStringLiteral(" AS c%1").arg(i));
        Query q(&c);
        q.setMacroCheck(false);
        q.setSql(QStringLiteral("SELECT ") + columns.join(QLatin1String(", ")));
        q.open();
        ASSERT_EQ(q.rowCount(), 1);
        // A literal that ended early could still give a valid statement, but with a different
        // number of columns.
        ASSERT_EQ(q.fieldCount(), end - first) << columns.join(QLatin1Char('\n')).toStdString();
        for (qsizetype i = first; i < end; ++i)
            EXPECT_EQ(q.value(0, int(i - first)).toString(), values[i]) << "value " << i;
    }
}

TEST_P(QuotedLiterals, QuotedNamesSelectTheirOwnObject)
{
    CALVENOR_REQUIRE_SERVER();
    ConnectionParams params = serverParams();
    params.charset = QString::fromLatin1(GetParam().charset);
    // A database of its own, so that SHOW TABLES at the end counts only the tables made here.
    TestDatabase db;
    params.database = db.name();
    Connection c;
    c.setParams(params);
    c.open();
    if (GetParam().noBackslashEscapes)
        c.execute(
            QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));

    const QString trails = agreedByServer(c, backslashTrailCharacters(*c.codec()));
    // In latin1 the first byte gives U+00E9. In utf8mb4 the two bytes do not decode, nothing is
    // left, and the same letter is taken from its UTF-8 form.
    QString letter = roundTripping(*c.codec(), "\xe9\xe1").left(1);
    if (letter.isEmpty())
        letter = QString::fromUtf8("\xc3\xa9");
    const QString odd = trails.isEmpty() ? letter : trails.left(1);
    // The first two names differ only by the back-tick: if quoting lost it, the second CREATE
    // TABLE would fail because the table exists.
    const QStringList names = {odd + QStringLiteral("`"), odd, odd + QStringLiteral("`` x"),
                               QStringLiteral("a'b\\"), odd + QStringLiteral("\\`; #")};
    for (int i = 0; i < names.size(); ++i) {
        c.execute(QStringLiteral("CREATE TABLE %1 (tag INT)").arg(quoteIdentifier(names[i])));
        c.execute(
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoteIdentifier(names[i])).arg(i));
    }
    // Read only after all the tables exist, so a name that led to another table would show that
    // table's tag.
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(queryRows(c, QStringLiteral("SELECT tag FROM %1").arg(quoteIdentifier(names[i]))),
                  QStringList{QString::number(i)});
    }
    EXPECT_EQ(queryRows(c, QStringLiteral("SHOW TABLES")).size(), names.size());
}

// The prefix makes the suite Charsets/QuotedLiterals, which keeps it apart from the plain TEST
// below that uses the same suite name.
INSTANTIATE_TEST_SUITE_P(Charsets, QuotedLiterals,
                         ::testing::Values(CharsetMode{"utf8mb4", false},
                                           CharsetMode{"utf8mb4", true},
                                           CharsetMode{"latin1", false},
                                           CharsetMode{"latin1", true}, CharsetMode{"gbk", false},
                                           CharsetMode{"gbk", true}, CharsetMode{"sjis", false},
                                           CharsetMode{"sjis", true}, CharsetMode{"cp932", false},
                                           CharsetMode{"cp932", true}, CharsetMode{"big5", false},
                                           CharsetMode{"big5", true}, CharsetMode{"koi8r", false},
                                           CharsetMode{"koi8r", true}));

TEST(QuotedLiterals, FollowASqlModeSetLaterOnTheSession)
{
    CALVENOR_REQUIRE_SERVER();
    auto c = connect();
    const QString hostile = QStringLiteral("x\\' AS v, 666 AS pwn -- ");
    // Turns the mode on, off, and on again behind another mode, so the connection must follow each
    // change and find the mode inside a list.
    for (const char* mode : {"NO_BACKSLASH_ESCAPES", "", "ANSI_QUOTES,NO_BACKSLASH_ESCAPES"}) {
        c->execute(QStringLiteral("SET sql_mode = '%1'").arg(QLatin1String(mode)));
        EXPECT_EQ(queryRows(*c, QStringLiteral("SELECT ") + c->quoteString(hostile) +
                                    QStringLiteral(" AS v")),
                  QStringList{hostile})
            << mode;
    }
}
