/*
 * Feeds CREATE TABLE texts to parseForeignKeys() and checks the keys it returns. The parameterized
 * cases each wrap one constraint in a small table and compare the parts of the key, while the last
 * test covers several constraints in one table and a table without any.
 */
#include "sqledit/TableForeignKeys.h"

#include <gtest/gtest.h>

using namespace calvenor::sqledit;

namespace {

struct KeyCase
{
    const char* what;
    // The constraint clause alone; the test puts the rest of the CREATE TABLE around it.
    const char* create;
    // Keeps its outer back-quotes and the doubled ones inside, exactly as in the statement.
    const char* name;
    const char* columns; // joined by "|"
    // Quoted as written too, with the database in front if the clause names one.
    const char* referencedTable;
    // Joined like columns, and likewise without quotes: `i``d` is expected as i`d.
    const char* referencedColumns;
};

// GoogleTest finds this overload through the parameter's namespace and shows the label for a
// failing case instead of the struct's bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.what;
}

class ParseForeignKeysTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(ParseForeignKeysTest, ReadsTheKeyAsTheServerWritesIt)
{
    const KeyCase& c = GetParam();
    // The clause comes last in the table, so a line break and the closing parenthesis follow it
    // instead of a comma.
    const QString create = QStringLiteral("CREATE TABLE `child` (\n  `id` int(11) NOT NULL,\n  ") +
                           QString::fromUtf8(c.create) +
                           QStringLiteral("\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    const QList<TableForeignKey> keys = parseForeignKeys(create);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].name, QString::fromUtf8(c.name));
    EXPECT_EQ(keys[0].columns.join(u'|'), QString::fromUtf8(c.columns));
    EXPECT_EQ(keys[0].referencedTable, QString::fromUtf8(c.referencedTable));
    EXPECT_EQ(keys[0].referencedColumns.join(u'|'), QString::fromUtf8(c.referencedColumns));
    // The definition begins at the word CONSTRAINT and is an unchanged piece of the input, so it
    // keeps the original quoting and any ON DELETE part.
    EXPECT_TRUE(keys[0].definition.startsWith(QStringLiteral("CONSTRAINT ") + keys[0].name));
    EXPECT_TRUE(create.contains(keys[0].definition));
}

// The last case puts a comma, parentheses and the word REFERENCES inside quoted names, so a parser
// that searched for them without regard to back-quotes would cut the key in the wrong place.
INSTANTIATE_TEST_SUITE_P(
    Keys, ParseForeignKeysTest,
    ::testing::Values(
        KeyCase{"one column", "CONSTRAINT `fk_a` FOREIGN KEY (`a`) REFERENCES `parent` (`id`)",
                "`fk_a`", "a", "`parent`", "id"},
        KeyCase{"composite",
                "CONSTRAINT `fk_ab` FOREIGN KEY (`a`, `b`) REFERENCES `parent` (`x`, `y`) "
                "ON DELETE CASCADE",
                "`fk_ab`", "a|b", "`parent`", "x|y"},
        KeyCase{"other database",
                "CONSTRAINT `k` FOREIGN KEY (`a`) REFERENCES `other db`.`p` (`id`)", "`k`", "a",
                "`other db`.`p`", "id"},
        KeyCase{"back-quotes, blanks and non-ASCII",
                "CONSTRAINT `it``s ü` FOREIGN KEY (`co``l`, `naïve col`) REFERENCES "
                "`pa``rent` (`i``d`, `ü`)",
                "`it``s ü`", "co`l|naïve col", "`pa``rent`", "i`d|ü"},
        KeyCase{"punctuation in names",
                "CONSTRAINT `a,b) REFERENCES` FOREIGN KEY (`x(1)`) REFERENCES `t` (`y`)",
                "`a,b) REFERENCES`", "x(1)", "`t`", "y"}));

TEST(parseForeignKeys, ListsEveryKeyInOrderAndIgnoresOtherConstraints)
{
    // chk also starts with CONSTRAINT but has no FOREIGN KEY, so the word alone must not count as
    // a key.
    const QString create = QStringLiteral(
        "CREATE TABLE `c` (\n  `a` int, `b` int,\n  PRIMARY KEY (`a`),\n  KEY `k` (`b`),\n"
        "  CONSTRAINT `chk` CHECK (`a` > 0),\n"
        "  CONSTRAINT `f1` FOREIGN KEY (`a`) REFERENCES `p` (`id`),\n"
        "  CONSTRAINT `f2` FOREIGN KEY (`b`) REFERENCES `q` (`id`)\n)");
    const QList<TableForeignKey> keys = parseForeignKeys(create);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0].name, QStringLiteral("`f1`"));
    EXPECT_EQ(keys[1].name, QStringLiteral("`f2`"));
    EXPECT_TRUE(parseForeignKeys(QStringLiteral("CREATE TABLE `t` (`a` int)")).isEmpty());
}

} // namespace
