/*
 * Checks the parts of the dump settings that need no server: quoting names, splitting name lists,
 * copying settings, the defaults and the error of a dump without a connection. A name list set as
 * text is split into names, each name into its parts, and reading the list back gives the parts
 * quoted and joined in one fixed style. The tests therefore compare the text read back, not the
 * text that was set.
 */
#include "admin/DumpNames.h"
#include "admin/DumpWriter.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace calvenor::admin;

namespace {

struct QuoteCase
{
    const char* name;
    const char* quoted;
};

void PrintTo(const QuoteCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuoteNameTest : public ::testing::TestWithParam<QuoteCase>
{
};

TEST_P(QuoteNameTest, QuotesEveryPartSafely)
{
    EXPECT_EQ(DumpWriter::quoteName(QString::fromUtf8(GetParam().name)),
              QString::fromUtf8(GetParam().quoted));
}

// A dot outside quotes separates parts and a dot inside them does not: db.t becomes two parts,
// `a.b` stays one. A back-quote inside a name is doubled, but a pair already doubled in quoted
// input is read as one first, so `it``s` comes back unchanged. An empty text gives no name at all,
// while the empty part after "db." is kept as ``.
INSTANTIATE_TEST_SUITE_P(
    Names, QuoteNameTest,
    ::testing::Values(
        QuoteCase{"", ""}, QuoteCase{"plain", "`plain`"}, QuoteCase{"with blank", "`with blank`"},
        QuoteCase{"a-b", "`a-b`"}, QuoteCase{"naïve", "`naïve`"}, QuoteCase{"order", "`order`"},
        QuoteCase{"#tmp", "`#tmp`"}, QuoteCase{"db.t", "`db`.`t`"},
        QuoteCase{"`db`.`t`", "`db`.`t`"}, QuoteCase{"`a.b`", "`a.b`"}, QuoteCase{"\"dq\"", "`dq`"},
        QuoteCase{"'sq'", "`sq`"}, QuoteCase{"`it``s`", "`it``s`"},
        QuoteCase{"tick`in", "`tick``in`"},
        // Quotes that do not pair up: the whole text is one name, never two statements.
        QuoteCase{"`x`; DROP DATABASE prod; -- `", "```x``; DROP DATABASE prod; -- ```"},
        QuoteCase{"`open", "```open`"}, QuoteCase{"db.", "`db`.``"}));

TEST(NameList, SplitsAtSeparatorsOutsideQuotesAndQuotesOnRead)
{
    DumpWriter dump;
    // Blanks around names are dropped, and the empty entry between the two semicolons vanishes,
    // which leaves five names.
    dump.setTableNames(QStringLiteral("  a ,b;;`c,d` ; db.`e;f` , 'g h'  "));
    EXPECT_EQ(dump.tableNames(), QStringLiteral("`a`, `b`, `c,d`, `db`.`e;f`, `g h`"));
    // An empty text clears the list set before.
    dump.setTableNames(QString());
    EXPECT_EQ(dump.tableNames(), QString());
    dump.setStoredProcNames(QStringLiteral("`s``p`"));
    EXPECT_EQ(dump.storedProcNames(), QStringLiteral("`s``p`"));
}

TEST(NameList, KeepsPartsOfQualifiedNames)
{
    // Unlike tableNames(), parseNameList gives the parts without quotes, one list for each name.
    const QList<QStringList> names = parseNameList(QStringLiteral("`my db`.`t.1`, x"));
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0], (QStringList{QStringLiteral("my db"), QStringLiteral("t.1")}));
    EXPECT_EQ(names[1], QStringList{QStringLiteral("x")});
}

TEST(TMyDumpSettings, AssignCopiesSettingsAndScript)
{
    DumpWriter a;
    // The objects and both options differ from the defaults tested below, so an assign() that left
    // them out would fail the comparison.
    a.setObjects(DumpObject::Users | DumpObject::StoredProcs);
    a.options().UseExtSyntax = false;
    a.options().ClientScript = false;
    a.setTableNames(QStringLiteral("t1, t2"));
    a.setStoredProcNames(QStringLiteral("p"));
    a.setDebug(true);
    a.setDatabase(QStringLiteral("shop"));
    a.setSQL({QStringLiteral("-- one"), QStringLiteral("SELECT 1;")});
    DumpWriter b;
    b.assign(a);
    EXPECT_EQ(b.objects(), a.objects());
    EXPECT_EQ(b.options(), a.options());
    EXPECT_EQ(b.tableNames(), QStringLiteral("`t1`, `t2`"));
    EXPECT_EQ(b.storedProcNames(), QStringLiteral("`p`"));
    EXPECT_TRUE(b.debug());
    EXPECT_EQ(b.Database(), QStringLiteral("shop"));
    EXPECT_EQ(b.Text(), QStringLiteral("-- one\nSELECT 1;"));
}

TEST(TMyDumpSettings, DefaultsAreThoseOfTheComponent)
{
    DumpWriter dump;
    EXPECT_EQ(dump.objects(), DumpObject::Tables | DumpObject::Data);
    const DumpOptions& o = dump.options();
    EXPECT_TRUE(o.AddDrop);
    EXPECT_TRUE(o.AddLock);
    EXPECT_FALSE(o.DisableKeys);
    EXPECT_TRUE(o.UseExtSyntax);
    EXPECT_FALSE(o.UseDelayedIns);
    EXPECT_TRUE(o.GenerateHeader);
    EXPECT_TRUE(o.ClientScript);
}

TEST(TMyDumpSettings, BackupWithoutConnectionFailsBeforeWriting)
{
    DumpWriter dump;
    try {
        dump.backup();
        FAIL() << "no error";
    } catch (const calvenor::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Connection is not defined."));
    }
    // Not even the header may be written before the connection is checked.
    EXPECT_TRUE(dump.SQL().isEmpty());
}

} // namespace
