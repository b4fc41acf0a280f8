/*
 * Compares the SQL written for columns, indexes, keys and whole tables with complete expected
 * strings, so spacing, clause order and quoting all count. Column text is parsed into
 * ColumnDefinition and written back, which catches a clause lost on either side; designs and
 * generator input are filled by hand and only written. No server is involved: where quoting needs
 * a connection, the tests pass one shared object that is never opened. The parameterized suites
 * keep input and expected text side by side in their case structs.
 */
#include "CaseName.h"

#include "admin/ColumnDefinition.h"
#include "admin/TableDesign.h"
#include "admin/TableKeys.h"
#include "admin/TableStatementGenerator.h"

#include "db/Connection.h"
#include "db/SqlText.h"

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::admin;

namespace {

// Without a session the connection doubles quotes and escapes back-slashes.
const db::Connection& offline()
{
    // Built on first use and shared by the tests of this program; being const, it can't be opened
    // or reconfigured through the returned reference.
    static db::Connection connection;
    return connection;
}

// A column type as text, the parts expected from parsing it, and the text expected when those
// parts are written again. Length and scale are strings, empty when the type has none, and values
// holds enum and set members without their quotes, so 'it''s' is expected as it's.
struct TypeCase
{
    const char* text;
    const char* type;
    const char* length;
    const char* scale;
    QStringList values;
    bool isUnsigned;
    bool zeroFill;
    const char* written;

    // GoogleTest finds this by argument lookup, both for failure messages and, through
    // PrintToStringParamName, for the test's name. Such names must be unique and made of letters,
    // digits and underscores, which is why the text goes through caseName().
    friend void PrintTo(const TypeCase& c, std::ostream* os)
    {
        *os << calvenor::test::caseName(c.text);
    }
};

class ColumnTypes : public testing::TestWithParam<TypeCase>
{
};

TEST_P(ColumnTypes, AreReadWholeAndWrittenBackAlike)
{
    const TypeCase& c = GetParam();
    ColumnDefinition column;
    parseColumnType(QString::fromUtf8(c.text), column);
    EXPECT_EQ(column.type, QString::fromUtf8(c.type));
    EXPECT_EQ(column.length, QString::fromUtf8(c.length));
    EXPECT_EQ(column.scale, QString::fromUtf8(c.scale));
    EXPECT_EQ(column.values, c.values);
    EXPECT_EQ(column.isUnsigned, c.isUnsigned);
    EXPECT_EQ(column.zeroFill, c.zeroFill);
    EXPECT_EQ(columnTypeSql(column, offline()), QString::fromUtf8(c.written));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnTypes,
    testing::Values(
        TypeCase{"decimal(10,2)", "decimal", "10", "2", {}, false, false, "decimal(10,2)"},
        TypeCase{"int(11) unsigned", "int", "11", "", {}, true, false, "int(11) unsigned"},
        TypeCase{"decimal(8,3) unsigned zerofill",
                 "decimal",
                 "8",
                 "3",
                 {},
                 true,
                 true,
                 "decimal(8,3) unsigned zerofill"},
        TypeCase{"varchar(255)", "varchar", "255", "", {}, false, false, "varchar(255)"},
        TypeCase{"text", "text", "", "", {}, false, false, "text"},
        TypeCase{"enum('a','it''s','b,c')",
                 "enum",
                 "",
                 "",
                 {"a", "it's", "b,c"},
                 false,
                 false,
                 "enum('a','it''s','b,c')"},
        TypeCase{"set('x','y')", "set", "", "", {"x", "y"}, false, false, "set('x','y')"},
        TypeCase{"varbinary(16)", "varbinary", "16", "", {}, false, false, "varbinary(16)"}),
    testing::PrintToStringParamName());

TEST(ColumnTypeRules, FollowTheTypeList)
{
    // The checks below go by position in the list, so adding or moving a type means adjusting
    // their limits too. The ASSERT also keeps the loop within the list.
    ASSERT_EQ(columnTypeNames().size(), 30);
    for (int i = 0; i < 30; ++i) {
        const QString type = columnTypeNames()[i];
        const ColumnTypeRules designer = columnTypeRules(type, false);
        const ColumnTypeRules dialog = columnTypeRules(type, true);
        SCOPED_TRACE(type.toStdString());
        EXPECT_EQ(designer.length, i <= 14 && type != QLatin1String("bool"));
        EXPECT_EQ(designer.defaultValue, i <= 17 || i == 19);
        // The dialog differs from the designer here only for positions 28 and 29, the two types
        // that take a list of values: it offers them a default, the designer doesn't.
        EXPECT_EQ(dialog.defaultValue, i <= 17 || i == 19 || i >= 28);
        EXPECT_EQ(designer.autoIncrement, i <= 12);
        EXPECT_EQ(designer.values, i >= 28);
    }
    EXPECT_TRUE(columnTypeRules(QStringLiteral("decimal"), true).scale);
    EXPECT_FALSE(columnTypeRules(QStringLiteral("int"), true).scale);
    EXPECT_FALSE(columnTypeRules({}, true).length);
}

// The two texts differ only where the writer settles on one form: column, character set and
// collation names gain back quotes, and a clause inside a version comment, such as COMPRESSED, is
// written plainly. Expressions keep the quotes they came with.
struct ColumnLineCase
{
    const char* line; // as SHOW CREATE TABLE shows it
    const char* written;

    friend void PrintTo(const ColumnLineCase& c, std::ostream* os)
    {
        *os << calvenor::test::caseName(c.line);
    }
};

class ColumnLines : public testing::TestWithParam<ColumnLineCase>
{
};

// Every clause the server shows comes back, in the server's order (names of character sets and
// collations back-quoted).
TEST_P(ColumnLines, AreWrittenBackWithEveryClause)
{
    const ColumnLineCase& c = GetParam();
    // The parser takes a whole statement, so the line is wrapped in one. The PRIMARY KEY line
    // after it must not be counted as a column, hence the single result expected below.
    const QString table = QStringLiteral("CREATE TABLE `t` (\n  ") + QString::fromUtf8(c.line) +
                          QStringLiteral(",\n  PRIMARY KEY (`id`)\n) ENGINE=InnoDB");
    const std::vector<ColumnDefinition> columns = parseCreateTableColumns(table);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(db::quoteIdentifier(columns[0].name) + u' ' +
                  columnDefinitionSql(columns[0], offline()),
              QString::fromUtf8(c.written));
}

// Many cases place a delimiter where it must not end anything: the comma in 'a,b', or the
// parenthesis in concat(`a`,')'), which is quoted and so doesn't close the expression. In the
// first ANSI_QUOTES case the name is shown as "we""i`rd\". Its doubled double quote stands for
// one, and the back-slash is an ordinary character that doesn't escape the closing quote. Written
// back, the double quote is single, the back quote is doubled and the back-slash stays:
// `we"i``rd\`.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnLines,
    testing::Values(
        ColumnLineCase{"`e` enum('a,b','c','','it''s','back\\\\slash') NOT NULL DEFAULT 'c'",
                       "`e` enum('a,b','c','','it''s','back\\\\slash') NOT NULL DEFAULT 'c'"},
        ColumnLineCase{"`j` longtext CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT NULL CHECK "
                       "(json_valid(`j`))",
                       "`j` longtext CHARACTER SET `utf8mb4` COLLATE `utf8mb4_bin` DEFAULT NULL "
                       "CHECK (json_valid(`j`))"},
        ColumnLineCase{"`h` int(11) NOT NULL INVISIBLE DEFAULT 7 COMMENT 'x''y\\\\z'",
                       "`h` int(11) NOT NULL INVISIBLE DEFAULT 7 COMMENT 'x''y\\\\z'"},
        ColumnLineCase{"`g` int(11) GENERATED ALWAYS AS (`q` + 1) VIRTUAL INVISIBLE",
                       "`g` int(11) GENERATED ALWAYS AS (`q` + 1) VIRTUAL INVISIBLE"},
        ColumnLineCase{"`g2` varchar(9) GENERATED ALWAYS AS (concat(`a`,')')) STORED",
                       "`g2` varchar(9) GENERATED ALWAYS AS (concat(`a`,')')) STORED"},
        ColumnLineCase{"`ts` timestamp NULL DEFAULT NULL ON UPDATE current_timestamp()",
                       "`ts` timestamp NULL DEFAULT NULL ON UPDATE current_timestamp()"},
        ColumnLineCase{"`ts2` timestamp(3) NOT NULL DEFAULT current_timestamp(3) ON UPDATE "
                       "current_timestamp(3)",
                       "`ts2` timestamp(3) NOT NULL DEFAULT current_timestamp(3) ON UPDATE "
                       "current_timestamp(3)"},
        ColumnLineCase{"`c` varchar(100) /*M!100301 COMPRESSED*/ CHARACTER SET utf8mb4 COLLATE "
                       "utf8mb4_bin DEFAULT NULL",
                       "`c` varchar(100) COMPRESSED CHARACTER SET `utf8mb4` COLLATE "
                       "`utf8mb4_bin` DEFAULT NULL"},
        ColumnLineCase{"`n` int(11) DEFAULT (`id` + 1)", "`n` int(11) DEFAULT (`id` + 1)"},
        ColumnLineCase{"`b` bit(3) DEFAULT b'101'", "`b` bit(3) DEFAULT b'101'"},
        ColumnLineCase{"`d` date DEFAULT curdate()", "`d` date DEFAULT curdate()"},
        ColumnLineCase{"`v` int(11) DEFAULT NULL WITHOUT SYSTEM VERSIONING CHECK (`v` > 0)",
                       "`v` int(11) DEFAULT NULL WITHOUT SYSTEM VERSIONING CHECK (`v` > 0)"},
        ColumnLineCase{"`we``ird` double DEFAULT -15000000000",
                       "`we``ird` double DEFAULT -15000000000"},
        // Under ANSI_QUOTES the server writes names in double quotes, literals as ever.
        ColumnLineCase{"\"we\"\"i`rd\\\" varchar(5) DEFAULT 'a\"b' COMMENT 'it''s'",
                       "`we\"i``rd\\` varchar(5) DEFAULT 'a\"b' COMMENT 'it''s'"},
        ColumnLineCase{"\"j\" longtext CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT NULL "
                       "CHECK (json_valid(\"j\"))",
                       "`j` longtext CHARACTER SET `utf8mb4` COLLATE `utf8mb4_bin` DEFAULT NULL "
                       "CHECK (json_valid(\"j\"))"},
        ColumnLineCase{"\"g2\" varchar(9) GENERATED ALWAYS AS (concat(\"a)\",')\"')) STORED",
                       "`g2` varchar(9) GENERATED ALWAYS AS (concat(\"a)\",')\"')) STORED"},
        // With sql_quote_show_create off, a name that needs no quotes has none.
        ColumnLineCase{"keys varchar(5) DEFAULT 'k' CHECK (keys <> '')",
                       "`keys` varchar(5) DEFAULT 'k' CHECK (keys <> '')"}),
    testing::PrintToStringParamName());

TEST(ColumnLines, PrimaryKeyColumnsAreMarked)
{
    // Back-quoted, and in double quotes as under ANSI_QUOTES.
    for (const QChar quote : {u'`', u'"'}) {
        SCOPED_TRACE(QString(quote).toStdString());
        // One text serves both quote styles by swapping the quote character. The name b,c holds a
        // comma, so splitting the key list at commas without regard to quotes would yield b and c
        // and leave the second column unmarked.
        const std::vector<ColumnDefinition> columns = parseCreateTableColumns(
            QStringLiteral(
                "CREATE TABLE `t` (\n  `a` int(11) NOT NULL,\n  `b,c` int(11) NOT NULL,\n"
                "  `d` int(11) DEFAULT NULL,\n  PRIMARY KEY (`a`,`b,c`),\n  KEY `d` (`d`)\n)")
                .replace(u'`', quote));
        ASSERT_EQ(columns.size(), 3u);
        EXPECT_EQ(columns[1].name, QStringLiteral("b,c"));
        EXPECT_TRUE(columns[0].primaryKey);
        EXPECT_TRUE(columns[1].primaryKey);
        EXPECT_FALSE(columns[2].primaryKey);
    }
    // Names without quotes where they need none (sql_quote_show_create off).
    const std::vector<ColumnDefinition> bare = parseCreateTableColumns(
        QStringLiteral("CREATE TABLE t (\n  a int(11) NOT NULL,\n  `b,c` int(11) NOT NULL,\n"
                       "  d int(11) DEFAULT NULL,\n  PRIMARY KEY (a,`b,c`),\n  KEY d (d),\n"
                       "  CONSTRAINT c CHECK (d > 0)\n) ENGINE=InnoDB"));
    // KEY d and CONSTRAINT c begin with a bare word just as column a does, yet must not be taken
    // for columns. The opposite trap is the keys column in the cases above, which is a column
    // although it resembles a key line.
    ASSERT_EQ(bare.size(), 3u);
    EXPECT_EQ(bare[0].name, QStringLiteral("a"));
    EXPECT_TRUE(bare[0].primaryKey);
    EXPECT_TRUE(bare[1].primaryKey);
    EXPECT_FALSE(bare[2].primaryKey);
}

TEST(ColumnDefinitionSql, WritesEveryProperty)
{
    // The name is set but doesn't appear in the result; callers put it in front themselves. The
    // default is already SQL and carries its own quotes, while the comment is plain text that gets
    // quoted on writing, so it's becomes 'it''s'.
    ColumnDefinition c;
    c.name = QStringLiteral("price");
    c.type = QStringLiteral("decimal");
    c.length = QStringLiteral("10");
    c.scale = QStringLiteral("2");
    c.isUnsigned = true;
    c.notNull = true;
    c.defaultValue = QStringLiteral("'0.00'");
    c.comment = QStringLiteral("it's");
    EXPECT_EQ(columnDefinitionSql(c, offline()),
              QStringLiteral("decimal(10,2) unsigned NOT NULL DEFAULT '0.00' COMMENT 'it''s'"));
    ColumnDefinition s;
    s.type = QStringLiteral("varchar");
    s.length = QStringLiteral("20");
    s.collation = QStringLiteral("utf8mb4_bin");
    s.onUpdate = QStringLiteral("x");
    EXPECT_EQ(columnDefinitionSql(s, offline()),
              QStringLiteral("varchar(20) COLLATE `utf8mb4_bin` ON UPDATE x"));
    // Clearing both leaves type and length, so the last check shows BINARY by itself.
    s.collation.clear();
    s.onUpdate.clear();
    s.binary = true;
    EXPECT_EQ(columnDefinitionSql(s, offline()), QStringLiteral("varchar(20) BINARY"));
}

TEST(ColumnDefinitionSql, DefaultsOfOtherServersAreQuotedUnlessExpressions)
{
    // With the fourth argument true the text is already SQL and passes unchanged. With false it is
    // a bare value and gets quoted, a'b becoming 'a''b', unless the third argument says
    // DEFAULT_GENERATED: quoting CURRENT_TIMESTAMP would turn the expression into a string. The
    // last call, with the second argument true and no text, yields no default.
    EXPECT_EQ(defaultValueSql(QStringLiteral("'a'"), false, {}, true, offline()),
              QStringLiteral("'a'"));
    EXPECT_EQ(defaultValueSql(QStringLiteral("a'b"), false, {}, false, offline()),
              QStringLiteral("'a''b'"));
    EXPECT_EQ(defaultValueSql(QStringLiteral("CURRENT_TIMESTAMP"), false,
                              QStringLiteral("DEFAULT_GENERATED"), false, offline()),
              QStringLiteral("CURRENT_TIMESTAMP"));
    EXPECT_EQ(defaultValueSql({}, true, {}, true, offline()), QString());
}

// A raw name and its expected quoted form, in which only a back quote changes, by doubling. The
// label names the test, since the names themselves hold blanks, quotes and other characters
// GoogleTest doesn't accept there.
struct NameCase
{
    const char* label;
    QString name;
    QString quoted;

    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }
};

const NameCase hostileNames[] = {
    {"quote", QStringLiteral("it's"), QStringLiteral("`it's`")},
    {"backquote", QStringLiteral("a`b"), QStringLiteral("`a``b`")},
    {"blank", QStringLiteral("two words"), QStringLiteral("`two words`")},
    {"nonAscii", QStringLiteral("Größe"), QStringLiteral("`Größe`")},
    {"reserved", QStringLiteral("select"), QStringLiteral("`select`")},
};

class HostileNames : public testing::TestWithParam<NameCase>
{
};

TEST_P(HostileNames, AreBackQuotedInEveryStatement)
{
    const NameCase& c = GetParam();
    // The dot belongs to the database name, so `d.b` must stay one quoted name. The case's name
    // serves as table, column, index and constraint at once, so a place that forgets to quote
    // shows up in the comparison.
    const QString db = QStringLiteral("d.b");
    const QString t = c.name;
    const QString q = c.quoted;
    EXPECT_EQ(createIndexStatement(IndexKind::Unique, t, db, t, {t, QStringLiteral("b")}),
              "CREATE UNIQUE INDEX " + q + " ON `d.b`." + q + " (" + q + ", `b`)");
    EXPECT_EQ(dropIndexStatement(t, db, t), "DROP INDEX " + q + " ON `d.b`." + q);
    EXPECT_EQ(addPrimaryKeyStatement(db, t, {t}),
              "ALTER TABLE `d.b`." + q + " ADD PRIMARY KEY (" + q + ")");
    // The blank after "set null " is dropped and its lower case kept; the empty last argument adds
    // no further clause. The referenced table gets the same database as the altered one.
    EXPECT_EQ(
        addForeignKeyStatement(db, t, t, QStringLiteral("p"), {t}, QStringLiteral("set null "), {}),
        "ALTER TABLE `d.b`." + q + " ADD FOREIGN KEY (" + q + ") REFERENCES `d.b`.`p` (" + q +
            ") ON DELETE set null");
    EXPECT_EQ(dropPrimaryKeyStatement(db, t), "ALTER TABLE `d.b`." + q + " DROP PRIMARY KEY");
    EXPECT_EQ(dropForeignKeyStatement(db, t, t),
              "ALTER TABLE `d.b`." + q + " DROP FOREIGN KEY " + q);
    // Dropping the closing back quote lets the 2 go inside the name: `a``b` becomes `a``b2`.
    EXPECT_EQ(renameTableStatement(db, t, t + "2"),
              "RENAME TABLE `d.b`." + q + " TO `d.b`." + q.chopped(1) + "2`");
    ColumnDefinition column;
    column.name = t;
    column.type = QStringLiteral("int");
    EXPECT_EQ(addColumnStatement(db, t, column, t, offline()),
              "ALTER TABLE `d.b`." + q + " ADD " + q + " int AFTER " + q);
    EXPECT_EQ(changeColumnStatement(db, t, t, column, offline()),
              "ALTER TABLE `d.b`." + q + " CHANGE " + q + " " + q + " int");
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileNames, testing::ValuesIn(hostileNames),
                         [](const auto& info) { return std::string(info.param.label); });

// Fills only name, type and length; key, index and reference settings are left for the caller. An
// empty length leaves the parentheses out, so int is written without a width.
DesignColumn designColumn(const char* name, const char* type, const char* length = "")
{
    DesignColumn c;
    c.definition.name = QString::fromUtf8(name);
    c.definition.type = QString::fromLatin1(type);
    c.definition.length = QString::fromLatin1(length);
    return c;
}

TEST(BuildCreateTable, WritesKeysIndexesAndCompositeForeignKeys)
{
    TableDesign design;
    design.database = QStringLiteral("shop");
    design.name = QStringLiteral("it`ems");
    design.engine = QStringLiteral("InnoDB");
    design.rowFormat = QStringLiteral("DYNAMIC");
    design.comment = QStringLiteral("o'k");
    DesignColumn id = designColumn("id", "int", "11");
    id.primaryKey = true;
    id.definition.notNull = true;
    id.definition.autoIncrement = true;
    DesignColumn a = designColumn("a", "int");
    a.index = true;
    a.foreignKey = true;
    // Columns a and b carry the same constraint name, fk, so they become one foreign key, (`a`,
    // `b`) to (`x`, `y`), paired in column order. The delete action is given on a alone and still
    // applies to the whole key, with its trailing blank removed. Indexes aren't joined this way:
    // each marked column gets its own.
    a.reference = {QStringLiteral("fk"), QStringLiteral("parent"), QStringLiteral("x"),
                   QStringLiteral("DELETE"), QStringLiteral("SET NULL ")};
    DesignColumn b = designColumn("b", "int");
    b.index = true;
    b.foreignKey = true;
    b.reference = {QStringLiteral("fk"), QStringLiteral("parent"), QStringLiteral("y"), {}, {}};
    DesignColumn name = designColumn("name", "varchar", "50");
    name.definition.defaultValue = QStringLiteral("'x'");
    design.columns = {id, a, b, name};
    EXPECT_EQ(buildCreateTable(design, offline()),
              QStringLiteral("CREATE TABLE `shop`.`it``ems` (\n"
                             "  `id` int(11) NOT NULL AUTO_INCREMENT,\n"
                             "  `a` int,\n"
                             "  `b` int,\n"
                             "  `name` varchar(50) DEFAULT 'x',\n"
                             "  PRIMARY KEY (`id`),\n"
                             "  INDEX (`a`),\n"
                             "  INDEX (`b`),\n"
                             "  CONSTRAINT `fk` FOREIGN KEY (`a`, `b`) REFERENCES `shop`.`parent` "
                             "(`x`, `y`) ON DELETE SET NULL\n"
                             ") ENGINE = `InnoDB` ROW_FORMAT = DYNAMIC COMMENT = 'o''k'"));
}

TEST(BuildCreateTable, KeepsIndexAndForeignKeysWithoutPrimaryKey)
{
    TableDesign design;
    design.database = QStringLiteral("shop");
    design.name = QStringLiteral("t");
    DesignColumn a = designColumn("a", "int");
    a.index = true;
    a.foreignKey = true;
    // Both references point to the same table and column but have no constraint name. An empty
    // name must not group them as a shared one does, or two independent keys would turn into one
    // composite key. Engine, row format and comment are unset too, so the statement ends at the
    // parenthesis.
    a.reference.table = QStringLiteral("p");
    a.reference.column = QStringLiteral("id");
    DesignColumn b = designColumn("b", "int");
    b.foreignKey = true;
    b.reference.table = QStringLiteral("p");
    b.reference.column = QStringLiteral("id");
    design.columns = {a, b};
    EXPECT_EQ(buildCreateTable(design, offline()),
              QStringLiteral("CREATE TABLE `shop`.`t` (\n  `a` int,\n  `b` int,\n  INDEX (`a`),\n"
                             "  FOREIGN KEY (`a`) REFERENCES `shop`.`p` (`id`),\n"
                             "  FOREIGN KEY (`b`) REFERENCES `shop`.`p` (`id`)\n)"));
}

TEST(StatementGenerator, WritesTheWorkedResult)
{
    StatementGeneratorInput in;
    in.table = QStringLiteral("items");
    // The key column is also updatable, so the update needs two values for it: :id is the new one
    // and &OLD_id the one that finds the row. With bindPrefix at its default, the where and insert
    // variables start with & while the set list uses a colon.
    in.keyColumns = {QStringLiteral("id")};
    in.updateColumns = {QStringLiteral("id"), QStringLiteral("name")};
    const GeneratedStatements out = generateTableStatements(in);
    EXPECT_EQ(out.update, (QStringList{"update items", "set", "  id = :id,", "  name = :name",
                                       "where", "  id = &OLD_id"}));
    EXPECT_EQ(out.insert,
              (QStringList{"insert into items", "  (id, name)", "values", "  (&id, &name)"}));
    EXPECT_EQ(out.remove, (QStringList{"delete from items", "where", "  id = &OLD_id"}));
    EXPECT_EQ(out.select, QStringLiteral("select * from items"));
}

TEST(StatementGenerator, QuotesNamesWithBackQuotes)
{
    StatementGeneratorInput in;
    in.table = QStringLiteral("it`s");
    in.keyColumns = {QStringLiteral("a"), QStringLiteral("b c")};
    in.updateColumns = {QStringLiteral("b c")};
    // Quoting also puts the table name in front of each column. Bind variables stay unquoted, so b
    // c appears as :b c. The insert lists only updateColumns, which leaves out the key a.
    in.quoteNames = true;
    in.bindPrefix = QStringLiteral(":");
    const GeneratedStatements out = generateTableStatements(in);
    EXPECT_EQ(out.update,
              (QStringList{"update `it``s`", "set", "  `it``s`.`b c` = :b c", "where",
                           "  `it``s`.`a` = :OLD_a and", "  `it``s`.`b c` = :OLD_b c"}));
    EXPECT_EQ(out.insert,
              (QStringList{"insert into `it``s`", "  (`it``s`.`b c`)", "values", "  (:b c)"}));
    EXPECT_EQ(out.select, QStringLiteral("select * from `it``s`"));
}

TEST(StatementGenerator, BreaksLongColumnLists)
{
    StatementGeneratorInput in;
    in.table = QStringLiteral("t");
    for (int i = 0; i < 12; ++i)
        in.updateColumns.append(QStringLiteral("column_%1").arg(i));
    const QStringList insert = generateTableStatements(in).insert;
    // An insert line, two or more column lines, the word values and at least one line of variables
    // make five; the indexes used below depend on it.
    ASSERT_GE(insert.size(), 5);
    EXPECT_TRUE(insert[1].startsWith(QStringLiteral("  (column_0, ")));
    // A line is broken once it has passed 70 characters, not before. The opening takes 3 and each
    // name with comma and blank 10, so six names reach 63 and the seventh 73. The next check takes
    // off 11, the longest entry, and must land at 70 or less: 73 gives 62, but an eighth name
    // would give 83 and 72 and fail.
    EXPECT_GT(insert[1].size(), 70);
    EXPECT_LT(insert[1].size() - QStringLiteral("column_10, ").size(), 71);
    // Continued lines are indented by three blanks, which lines them up behind the opening
    // parenthesis.
    EXPECT_TRUE(insert[2].startsWith(QStringLiteral("   column_")));
    EXPECT_TRUE(insert[insert.indexOf(QStringLiteral("values")) - 1].endsWith(u')'));
    EXPECT_TRUE(insert.last().endsWith(QStringLiteral("&column_11)")));
}

} // namespace
