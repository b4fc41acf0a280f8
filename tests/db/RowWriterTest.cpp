/*
 * Checks the SQL text that RowWriter makes for changed rows, with no server: a Connection that was
 * never opened does the quoting. Each WriterCase gives key columns, the cells as read and the
 * WHERE clause they must lead to, and the same clause is expected in the UPDATE and the DELETE.
 * The other tests cover inserts, how the target table is found or given, JSON cells, and the
 * server's message about matched rows.
 */
#include "CaseName.h"

#include "db/Connection.h"
#include "db/Row.h"
#include "db/RowWriter.h"

#include <gtest/gtest.h>

using namespace calvenor::db;

namespace {

// An empty table name makes an expression column, which has no original name, table or database.
Field column(const QString& name, FieldType type, const QString& table = QStringLiteral("t"))
{
    Field f;
    f.name = name;
    f.originalName = table.isEmpty() ? QString() : name;
    f.originalTable = table;
    f.database = table.isEmpty() ? QString() : QStringLiteral("d");
    f.type = type;
    return f;
}

// `i``d` INT, `na me` VARCHAR, b BLOB, and an expression x.
const FieldList Fields = {column(QStringLiteral("i`d"), FieldType::Integer),
                          column(QStringLiteral("na me"), FieldType::String),
                          column(QStringLiteral("b"), FieldType::Blob),
                          column(QStringLiteral("x"), FieldType::LargeInt, QString())};

// Cells as the server sends them; an invalid QVariant is NULL.
Row row(const QVariantList& cells)
{
    // Cells not set stay NULL, so invalid variants are just skipped. A number becomes its digits:
    // 2 is stored as the text "2".
    Row r(int(cells.size()));
    for (int i = 0; i < cells.size(); ++i) {
        if (cells[i].isValid())
            r.setCell(i, cells[i].toByteArray());
    }
    return r;
}

struct WriterCase
{
    const char* what;
    // Indexes into Fields, in key order; empty means that the table has no key.
    QList<int> key;
    QVariantList original;
    // Starts with a space and includes any LIMIT, because it is appended straight to the
    // statement.
    QString where;

    // PrintToStringParamName uses this output as the test's name, where spaces and punctuation are
    // not allowed, so the text goes through caseName.
    friend void PrintTo(const WriterCase& c, std::ostream* os)
    {
        *os << calvenor::test::caseName(c.what);
    }
};

class RowWriterStatements : public testing::TestWithParam<WriterCase>
{
};

} // namespace

// An UPDATE and a DELETE find the row read by its key, or by all its table's columns.
TEST_P(RowWriterStatements, FindTheRowAsItWasRead)
{
    const WriterCase& c = GetParam();
    const Connection quoting; // not connected: quotes as the server does
    RowWriter writer;
    writer.setTable(QStringLiteral("my db"), QStringLiteral("we`ird"));
    writer.setKeyColumns(c.key);
    // The WHERE clause must come from this row and not from the edited one: the composite key case
    // looks for 'a' although the cell is now 'new'.
    const Row original = row(c.original);
    Row edited = original;
    edited.setCell(1, "new");
    const QString table = QStringLiteral("`my db`.`we``ird`");

    EXPECT_EQ(writer.updateSql(Fields, original, edited, {false, true, false, false}, quoting),
              QStringLiteral("UPDATE ") + table + QStringLiteral(" SET `na me` = 'new'") + c.where)
        << c.what;
    EXPECT_EQ(writer.deleteSql(Fields, original, quoting),
              QStringLiteral("DELETE FROM ") + table + c.where)
        << c.what;
    // The edited row still differs in cell 1, so it is the flags, not a comparison of the cells,
    // that decide what is sent.
    EXPECT_EQ(writer.updateSql(Fields, original, edited, {false, false, false, false}, quoting),
              QString())
        << c.what << ": nothing changed, nothing sent";
}

// With a key, a NULL cell needs IS NULL, and key {1, 0} puts `na me` before `i``d`. Without a key,
// <=> is used because it is true for two NULLs, where = would give NULL and miss the row, and
// LIMIT 1 keeps identical rows from being changed together. The expression x has no table and is
// left out. The text "0x1 OR 1" in an integer column must be quoted, or the server would read it
// as a condition that matches every row.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowWriterStatements,
    testing::Values(WriterCase{"primary key", {0}, {2, "a", QVariant(), 7}, " WHERE `i``d` = 2"},
                    WriterCase{"composite key in key order, a NULL key cell",
                               {1, 0},
                               {QVariant(), "a", QByteArray("\x01", 1), 7},
                               " WHERE `na me` = 'a' AND `i``d` IS NULL"},
                    WriterCase{
                        "no key: every column of the table, NULL-safe, one row",
                        {},
                        {2, "a", QByteArray("\x00\xff", 2), 7},
                        " WHERE `i``d` <=> 2 AND `na me` <=> 'a' AND `b` <=> X'00ff' LIMIT 1"},
                    WriterCase{"no key, NULL and empty cells",
                               {},
                               {QVariant(), "", QByteArray(""), 7},
                               " WHERE `i``d` <=> NULL AND `na me` <=> '' AND `b` <=> '' LIMIT 1"},
                    WriterCase{"a number cell that is no number is quoted",
                               {0},
                               {"0x1 OR 1", "a", QVariant(), 7},
                               " WHERE `i``d` = '0x1 OR 1'"}),
    testing::PrintToStringParamName());

TEST(RowWriter, InsertsTheChangedColumnsOfTheTableTakenFromTheFields)
{
    const Connection quoting;
    RowWriter writer;
    // No table has been given yet, so it is taken from the fields; the expression column x names
    // none and does not get in the way.
    EXPECT_TRUE(writer.hasTable(Fields));
    EXPECT_EQ(writer.target(Fields), std::make_pair(QStringLiteral("d"), QStringLiteral("t")));
    // Columns from both t and u leave no single table to write to.
    FieldList joined = Fields;
    joined.append(column(QStringLiteral("other"), FieldType::String, QStringLiteral("u")));
    EXPECT_FALSE(writer.hasTable(joined));
    EXPECT_EQ(writer.target(joined), std::make_pair(QString(), QString()));

    writer.setTable(QStringLiteral("d"), QStringLiteral("t"));
    writer.setKeyColumns({0});
    EXPECT_TRUE(writer.hasTable(joined)); // a table given holds for any fields
    // The flags choose the columns: the id is marked, so its NULL is written out, while x is not
    // and its 7 does not appear.
    EXPECT_EQ(writer.insertSql(Fields, row({QVariant(), "x", QByteArray("\x0a", 1), 7}),
                               {true, true, true, false}, quoting),
              QStringLiteral("INSERT INTO `d`.`t` (`i``d`, `na me`, `b`) "
                             "VALUES (NULL, 'x', X'0a')"));

    writer.forgetFoundTable(); // given, so kept
    EXPECT_EQ(writer.target(joined), std::make_pair(QStringLiteral("d"), QStringLiteral("t")));
    // Empty names take back the given table, so the joined fields decide again and yield none.
    writer.setTable(QString(), QString());
    writer.forgetFoundTable();
    EXPECT_FALSE(writer.hasTable(joined));
}

// A row of a MySQL table without a key that has a JSON column: the JSON cell (UTF-8 whatever
// the session's set, here gbk) is compared as JSON, since a text literal is a JSON string
// there; MariaDB's JSON is text and is compared as such.
TEST(RowWriter, FindsARowByItsJsonValueAsJson)
{
    Field json = column(QStringLiteral("j"), FieldType::Memo);
    // The server type is what marks the column as JSON; the field type Memo alone would not tell
    // it from other text.
    json.serverType = ServerType::Json;
    const FieldList fields = {column(QStringLiteral("i`d"), FieldType::Integer), json};
    const Row original = row({1, QByteArray("{\"k\": \"\xc3\xa9\"}")});
    RowWriter writer;
    writer.setTable(QStringLiteral("d"), QStringLiteral("t"));
    writer.setKeyColumns({});
    Connection mySql;
    mySql.setOfflineDialect(ServerDialect(ServerKind::MySql, 80036));
    // The hex digits are the cell's eleven bytes, with c3a9 for the accented letter. Written this
    // way they do not depend on the session's character set; CONVERT names them as utf8mb4 and
    // CAST makes them a JSON value.
    EXPECT_EQ(writer.deleteSql(fields, original, mySql),
              QStringLiteral("DELETE FROM `d`.`t` WHERE `i``d` <=> 1 AND `j` <=> "
                             "CAST(CONVERT(X'7b226b223a2022c3a9227d' USING utf8mb4) AS JSON) "
                             "LIMIT 1"));
    // A NULL cell is compared as plain NULL, with no conversion around it.
    EXPECT_EQ(writer.deleteSql(fields, row({1, QVariant()}), mySql),
              QStringLiteral("DELETE FROM `d`.`t` WHERE `i``d` <=> 1 AND `j` <=> NULL LIMIT 1"));
    // A Connection left without an offline dialect writes the MariaDB form, with no CAST.
    const Connection mariaDb;
    EXPECT_EQ(writer.deleteSql(fields, original, mariaDb),
              QStringLiteral("DELETE FROM `d`.`t` WHERE `i``d` <=> 1 AND `j` <=> "
                             "CONVERT(X'7b226b223a2022c3a9227d' USING utf8mb4) LIMIT 1"));
}

TEST(RowWriter, AnUpdateThatMatchedNoRowIsTold)
{
    // The matched count decides, not the changed one: 1 matched and 0 changed means the row was
    // there and already held these values. The 10 checks that the whole number is read and not
    // just a 0 in it, and an empty message is no proof that the row is gone.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("Rows matched: 0  Changed: 0  Warnings: 0"), true},
        {QStringLiteral("Rows matched: 1  Changed: 0  Warnings: 0"), false},
        {QStringLiteral("Rows matched: 10  Changed: 10  Warnings: 0"), false},
        {QString(), false},
    };
    for (const auto& [info, none] : cases)
        EXPECT_EQ(RowWriter::matchedNoRow(info), none) << info.toStdString();
}
