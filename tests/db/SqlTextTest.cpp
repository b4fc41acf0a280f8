#include "db/SqlText.h"

#include <gtest/gtest.h>

using namespace calvenor::db;

namespace {

QStringList names(const QList<SqlMarker>& markers)
{
    QStringList out;
    for (const SqlMarker& m : markers)
        out.append(m.name);
    return out;
}

} // namespace

TEST(SqlText, QuotesIdentifiersAndStrings)
{
    EXPECT_EQ(quoteIdentifier(QStringLiteral("a`b")), QStringLiteral("`a``b`"));
    EXPECT_EQ(quoteQualified(QStringLiteral("d b"), QStringLiteral("t")),
              QStringLiteral("`d b`.`t`"));
    EXPECT_EQ(quoteQualified(QString(), QStringLiteral("t")), QStringLiteral("`t`"));
    EXPECT_EQ(quoteString(QStringLiteral("it's a\\b")), QStringLiteral("'it\\'s a\\\\b'"));
    EXPECT_EQ(quoteString(QString(QChar(0)) + QStringLiteral("\n\r\x1a")),
              QStringLiteral("'\\0\\n\\r\\Z'"));
}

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
    EXPECT_EQ(names(findMacros(sql)), c.macros) << c.sql;
    EXPECT_EQ(names(findParameters(sql)), c.params) << c.sql;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlMarkers,
    ::testing::Values(
        MarkerCase{"select * from &table where a = :id", {"table"}, {"id"}},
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
    const QString sql = QStringLiteral("select &a, &b");
    const QString out = replaceMarkers(sql, findMacros(sql), [](const QString& name) {
        return name == QLatin1String("a") ? QStringLiteral("'&b'") : QStringLiteral("2");
    });
    EXPECT_EQ(out, QStringLiteral("select '&b', 2"));
}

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
    EXPECT_EQ(maskPasswords(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordMask,
    ::testing::Values(
        MaskCase{"CREATE USER 'u'@'%' IDENTIFIED BY 'secret'",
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
        MaskCase{"select 'identified by' as a", "select 'identified by' as a"}));
