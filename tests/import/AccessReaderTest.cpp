/*
 * Checks the Access reader at three levels: rows from AccessDatabase against the output of the
 * mdb-export program, the importer's listings and error texts, and whole imports into a
 * MemoryDestination. AccessRun joins a reader to such a destination and hands back the imported
 * rows as text. The damage tests write or open broken files and accept an ImportError, but no
 * crash. The comparison needs mdb-export and the fixture files; without them it fails instead of
 * being skipped.
 */
#include "MemoryDestination.h"
#include "TestPrint.h"

#include "import/ImportTexts.h"
#include "import/readers/AccessDatabase.h"
#include "import/readers/AccessImporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace calvenor;
using namespace calvenor::importer;
using namespace calvenor::importer::test;

namespace {

QString fixture(const char* name)
{
    return QDir(QStringLiteral(CALVENOR_ACCESS_FIXTURES)).filePath(QString::fromLatin1(name));
}

const char* const dateTest = "DateTestDatabase.mdb";
const char* const sample = "ASampleDatabase.accdb";

// Rows of mdb-export's CSV output (fields in double quotes may hold line breaks and doubled
// quotes).
QList<QStringList> parseCsv(const QString& text)
{
    // Walks the text once, with quoted telling whether commas and line breaks are data or
    // separators. A CR outside quotes gets no special handling and stays in its field.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Becomes true once the current row has a character, so a last row without a line break is
    // still added, while text that ends in a line break gives no extra empty row.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one: "a""b" in the text gives a"b. The
                // index moves past the second quote, or that quote would end the field.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row.append(field);
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any)
        rows.append(row << field);
    return rows;
}

// Both date options get the same pattern, so a date column prints with its time whichever option
// applies. On failure the test is marked failed and the list is empty, which the caller must check
// before it takes the header row.
QList<QStringList> mdbExport(const QString& file, const QString& table)
{
    QProcess p;
    p.start(QStringLiteral("mdb-export"),
            {QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-T"),
             QStringLiteral("%Y-%m-%d %H:%M:%S"), file, table});
    // waitForFinished also returns false when the program could not be started, so a missing
    // mdb-export ends here just like a run of more than 60 seconds.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "mdb-export failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return parseCsv(QString::fromUtf8(p.readAllStandardOutput()));
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The reader keeps a pointer to dest, so dest is declared first and destroyed last, and an
// AccessRun must not be copied or moved.
struct AccessRun
{
    MemoryDestination dest;
    AccessImporter reader;

    AccessRun(const QString& file, QStringList columns, QStringList map) : dest(std::move(columns))
    {
        reader.setImportDestination(DestinationKind::ListView);
        reader.setListView(&dest);
        reader.setFileName(file);
        reader.setMap(map);
        reader.formats().shortDateFormat = QStringLiteral("yyyy-mm-dd");
        reader.formats().dateSeparator = QLatin1Char('-');
        reader.formats().longTimeFormat = QStringLiteral("hh:nn:ss");
        reader.formats().timeSeparator = QLatin1Char(':');
    }
    QList<QStringList> run()
    {
        reader.execute();
        return dest.rows;
    }
};

} // namespace

// Every row of every table of both files equals what mdb-export prints; the date-times that
// mdbtools cannot convert (it prints day 0 of 1900 for them) are checked against their values.
TEST(AccessReader, EveryRowEqualsMdbExport)
{
    ASSERT_TRUE(QFileInfo::exists(fixture(dateTest))) << "the Access fixtures are missing";
    // Date-times before 1900 and in year 9999, which mdb-export cannot print.
    const QHash<QString, QStringList> beyondMdbtools = {
        {QStringLiteral("2"),
         {QStringLiteral("9999-01-01 00:00:00"), QStringLiteral("9999-01-01 00:00:00"),
          QStringLiteral("9999-01-01 00:00:00")}},
        {QStringLiteral("3"),
         {QStringLiteral("1898-01-01 00:00:00"), QStringLiteral("1899-01-01 00:00:00")}},
        {QStringLiteral("4"),
         {QStringLiteral("0632-01-01 00:00:00"), QStringLiteral("0633-01-01 00:00:00"),
          QStringLiteral("0634-01-01 00:00:00")}},
    };
    // These totals cover both files and keep the test from passing with nothing compared.
    int compared = 0;
    int beyond = 0;
    for (const char* name : {dateTest, sample}) {
        AccessDatabase db(fixture(name));
        const QStringList tables = db.tableNames();
        ASSERT_FALSE(tables.isEmpty()) << name;
        for (const QString& table : tables) {
            SCOPED_TRACE((QString::fromLatin1(name) + QLatin1Char('/') + table).toStdString());
            const QList<QStringList> theirs = mdbExport(fixture(name), table);
            ASSERT_FALSE(theirs.isEmpty());
            db.openTable(table);
            EXPECT_EQ(db.columnNames(), theirs[0]);
            // theirs[0] is the header, so data starts at 1. The check inside the loop stops a
            // surplus row before it indexes past the list, and the one after the loop finds rows
            // that the reader left out.
            int r = 1;
            while (db.fetch()) {
                ASSERT_LT(r, theirs.size());
                const QStringList& expected = theirs[r];
                ASSERT_EQ(expected.size(), db.columns().size());
                // Position among the date-time columns only, since the lists in beyondMdbtools
                // hold just those values in column order. Dates that mdb-export did print advance
                // it too, or later ones would be checked against the wrong entry.
                int dateColumn = 0;
                for (int c = 0; c < expected.size(); ++c) {
                    const bool isDate =
                        db.columns()[c].kind == AccessDatabase::ColumnKind::DateTime;
                    if (isDate && expected[c].startsWith(QLatin1String("1900-01-00"))) {
                        // The first column is the key. For a row not listed, both lookups end in
                        // an empty string, so any text from the reader then fails the comparison.
                        const QStringList known = beyondMdbtools.value(expected[0]);
                        EXPECT_EQ(db.text(c), known.value(dateColumn))
                            << "row " << expected[0].toStdString() << " column " << c;
                        ++beyond;
                    } else {
                        EXPECT_EQ(db.text(c), expected[c]) << "row " << r << " column " << c;
                    }
                    dateColumn += isDate ? 1 : 0;
                    ++compared;
                }
                ++r;
            }
            EXPECT_EQ(r, theirs.size()) << "every row read";
        }
    }
    EXPECT_GT(compared, 100);
    // The lists above hold eight values, three, two and three; at least six must really have been
    // met.
    EXPECT_GE(beyond, 6);
}

TEST(AccessReader, DateSerials)
{
    // A serial counts days from 1899-12-30, with the time as the fraction. Below zero the whole
    // part goes back but the fraction still goes forward: -1.25 is one day back, 1899-12-29, at a
    // quarter of a day, 06:00. A time within a millisecond of midnight rounds up, so 0.999999999
    // gives the next day. 2958466 is the day after 9999-12-31 and -700000 lies before year 100, so
    // both are invalid.
    const struct
    {
        double serial;
        QString text;
    } cases[] = {
        {0.0, QStringLiteral("1899-12-30 00:00:00")},
        {1.5, QStringLiteral("1899-12-31 12:00:00")},
        {-1.25, QStringLiteral("1899-12-29 06:00:00")},
        {2958465.99999, QStringLiteral("9999-12-31 23:59:59")},
        {-657434.0, QStringLiteral("0100-01-01 00:00:00")},
        {0.999999999, QStringLiteral("1899-12-31 00:00:00")},
        {2958466.0, QString()},
        {-700000.0, QString()},
    };
    for (const auto& c : cases) {
        const QDateTime dt = AccessDatabase::fromSerial(c.serial);
        EXPECT_EQ(dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(),
                  c.text)
            << c.serial;
    }
}

// Tables and queries are listed; a saved query, which the library cannot run, says so when it
// is chosen; a query typed by the user runs.
TEST(AccessReader, TablesQueriesAndErrors)
{
    AccessDatabase db(fixture(sample));
    QStringList tables, queries;
    for (const AccessDatabase::Object& o : db.objects())
        (o.kind == AccessDatabase::ObjectKind::Table ? tables : queries).append(o.name);
    EXPECT_EQ(tables, QStringList({QStringLiteral("Asset Items")}));
    EXPECT_TRUE(queries.contains(QStringLiteral("qryCostsSummedByOwner")))
        << queries.join(',').toStdString();
    // Access stores queries of its own under names that start with ~; the listing must leave them
    // out.
    for (const QString& q : queries)
        EXPECT_FALSE(q.startsWith(QLatin1Char('~')));

    AccessImporter reader;
    reader.setFileName(fixture(sample));
    EXPECT_EQ(reader.listTables(), tables + queries);
    reader.setTableName(QStringLiteral("qryCostsSummedByOwner"));
    // Gives the message of the ImportError that f throws, or an empty string if it throws none, so
    // a missing error shows up as a failed comparison. Other exceptions are not caught and fail
    // the test.
    const auto errorOf = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const ImportError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(errorOf([&] { reader.listFields(); }),
              QStringLiteral("The query qryCostsSummedByOwner is not supported by the reader"));
    // Table names are matched without regard to case; the stored name is Asset Items.
    reader.setTableName(QStringLiteral("asset items"));
    EXPECT_EQ(reader.listFields().value(0), QStringLiteral("Asset No"));
    reader.setTableName(QStringLiteral("Nothing]; drop"));
    EXPECT_EQ(errorOf([&] { reader.listFields(); }),
              QStringLiteral("The database has no table Nothing]; drop"));
    reader.setSourceType(AccessImporter::SourceType::Sql);
    reader.setSql(
        {QStringLiteral("select [Asset No], Cost"), QStringLiteral("from [Asset Items]")});
    EXPECT_EQ(reader.listFields(),
              QStringList({QStringLiteral("Asset No"), QStringLiteral("Cost")}));
    reader.setSql({QStringLiteral("select a.x from t a, t b")});
    EXPECT_TRUE(
        errorOf([&] { reader.listFields(); }).startsWith(QStringLiteral("The query failed: ")));

    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.mdb"));
    // The constructor itself opens the file, so these errors come without a further call. A
    // missing path and a file with other content have different messages.
    EXPECT_EQ(errorOf([&] { AccessDatabase x(missing); }),
              QStringLiteral("File %1 not found").arg(missing));
    const QString text = dir.filePath(QStringLiteral("text.mdb"));
    writeAll(text, "this is no database");
    EXPECT_EQ(errorOf([&] { AccessDatabase x(text); }),
              QStringLiteral("The file %1 cannot be opened as an Access database").arg(text));
}

// The import: memos keep their blanks and line breaks, other values are trimmed, date-times
// take the importer's formats, skipped rows are the first ones, an unknown field gives empty
// values; a query typed by the user imports its rows.
TEST(AccessReader, ImportsTablesAndQueries)
{
    const QStringList columns = {QStringLiteral("id"), QStringLiteral("memo"),
                                 QStringLiteral("text"), QStringLiteral("at"),
                                 QStringLiteral("none")};
    const QStringList map = {QStringLiteral("id=idcol"), QStringLiteral("memo=LongTextCol"),
                             QStringLiteral("text=ShortTextCol"), QStringLiteral("at=DateTimeCol"),
                             QStringLiteral("none=NoSuchField")};
    // The table has six rows with the ids 1 to 6. Skipping 2 leaves 6 - 2 = 4 rows, the first with
    // id 3; a negative count acts like 0.
    for (int skip : {-3, 0, 2}) {
        SCOPED_TRACE(skip);
        AccessRun t(fixture(dateTest), columns, map);
        t.reader.setTableName(QStringLiteral("DateTest"));
        t.reader.setSkipFirstRows(skip);
        const QList<QStringList> rows = t.run();
        ASSERT_EQ(rows.size(), 6 - qMax(0, skip));
        const QStringList last = rows.last();
        EXPECT_EQ(last[0], QStringLiteral("6"));
        EXPECT_EQ(last[1], QStringLiteral("New line\r\nin field"));
        EXPECT_EQ(last[2], QStringLiteral("No new line"));
        EXPECT_EQ(last[3], QStringLiteral("2021-12-02 00:00:00"));
        EXPECT_EQ(last[4], QString());
        EXPECT_EQ(rows.first()[0], QString::number(1 + qMax(0, skip)));
        EXPECT_EQ(t.reader.errorCount(), 0);
    }
    // Field names in the map match without regard to case: cost finds the field Cost.
    AccessRun q(fixture(sample), {QStringLiteral("no"), QStringLiteral("cost")},
                {QStringLiteral("no=Asset No"), QStringLiteral("cost=cost")});
    q.reader.setSourceType(AccessImporter::SourceType::Sql);
    q.reader.setSql({QStringLiteral("select * from [Asset Items] where Warranty = 12")});
    const QList<QStringList> rows = q.run();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows[0], QStringList({QStringLiteral("30050"), QStringLiteral("1995.5000")}));
}

// Truncated and bit-flipped copies of both files: opening and reading every table either gives
// rows or a clear error, never a crash.
TEST(AccessReader, TruncatedAndBitFlippedCopies)
{
    QTemporaryDir dir;
    // A fixed seed makes the same damage in every run, so a failure can be repeated.
    std::mt19937 random(28);
    for (const char* name : {dateTest, sample}) {
        const QByteArray original = readAll(fixture(name));
        ASSERT_FALSE(original.isEmpty());
        const QString copy = dir.filePath(QFileInfo(QString::fromLatin1(name)).fileName());
        for (int round = 0; round < 30; ++round) {
            QByteArray bytes = original;
            // The first 10 rounds cut the file to a random length from 0 to one byte less than the
            // original; the other 20 keep the length and flip a random bit, 16 times over.
            if (round < 10) {
                bytes.truncate(int(random() % original.size()));
            } else {
                for (int k = 0; k < 16; ++k)
                    bytes[int(random() % bytes.size())] ^= char(1 << (random() % 8));
            }
            writeAll(copy, bytes);
            // The outer handler takes errors from opening the file and listing its tables, the
            // inner one those of a single table, so one unreadable table does not keep the rest
            // from being read.
            try {
                AccessDatabase db(copy);
                for (const QString& table : db.tableNames()) {
                    try {
                        db.openTable(table);
                        // The row limit keeps the test finite when damage makes a table seem
                        // endless. The texts are thrown away, as the calls only have to run the
                        // conversion over damaged data.
                        for (int r = 0; r < 2000 && db.fetch(); ++r) {
                            for (int c = 0; c < db.columns().size(); ++c)
                                db.text(c);
                        }
                    } catch (const ImportError& e) {
                        EXPECT_FALSE(e.message().isEmpty());
                    }
                }
            } catch (const ImportError& e) {
                EXPECT_FALSE(e.message().isEmpty());
            }
        }
    }
}

// Two damaged copies: one makes the library allocate without end while listing the tables, the
// other crawls through a table while it grows. The wizard's calls (list the tables, list a
// table's fields, import it) end with an error that says the file is damaged; the helper is
// stopped once it grows without sending anything, so neither run takes the machine's memory.
TEST(AccessReader, DamagedFilesEndWithAnErrorThatSaysSo)
{
    for (const char* name : {"damaged/list-tables-grows.accdb", "damaged/read-table-slow.mdb"}) {
        SCOPED_TRACE(name);
        QString error;
        int tables = 0;
        // One try surrounds the listings and the import, so the first error in any of them ends
        // the work on this file. If nothing is thrown, error stays empty and both checks below
        // fail.
        try {
            AccessImporter lister;
            lister.setFileName(fixture(name));
            for (const QString& table : lister.listTables()) {
                AccessRun t(fixture(name), {QStringLiteral("a")}, {});
                t.reader.setTableName(table);
                const QStringList fields = t.reader.listFields();
                // The map can only be set now, as it needs the name of the table's first field.
                t.reader.setMap({QStringLiteral("a=") + fields.value(0)});
                t.run();
                ++tables;
            }
        } catch (const ImportError& e) {
            error = e.message();
        }
        EXPECT_TRUE(error.endsWith(QStringLiteral("the file is damaged")) ||
                    error.contains(QStringLiteral(": the file is damaged or not")))
            << error.toStdString() << " after " << tables << " tables";
        // Stopped as soon as it grew without sending anything, not when the address space ran
        // out or its frame timed out.
        EXPECT_TRUE(error.contains(QStringLiteral(" MiB of memory without sending anything")))
            << error.toStdString();
    }
}

// A typed query runs as typed: line breaks between words are blanks, but blanks inside a quoted
// value are part of the value, so a value with two blanks finds no row with one.
TEST(AccessReader, QueryTextKeepsTheBlanksOfItsValues)
{
    const auto idsOf = [](const QStringList& sql) {
        AccessRun t(fixture(dateTest), {QStringLiteral("id")}, {QStringLiteral("id=IDCol")});
        t.reader.setSourceType(AccessImporter::SourceType::Sql);
        t.reader.setSql(sql);
        QStringList ids;
        for (const QStringList& row : t.run())
            ids.append(row.value(0));
        return ids;
    };
    // The text is split between two lines and the second begins with a tab, so both the line break
    // and the tab must work as blanks between words.
    const QStringList one = idsOf({QStringLiteral("select IDCol from DateTest"),
                                   QStringLiteral("\twhere ShortTextCol = 'No new line'")});
    EXPECT_TRUE(one.contains(QStringLiteral("6"))) << one.join(',').toStdString();
    // If runs of blanks were reduced everywhere, this would find the row with id 6 like the query
    // above.
    EXPECT_EQ(idsOf({QStringLiteral("select IDCol from DateTest where ShortTextCol = "
                                    "'No  new line'")}),
              QStringList());
}
