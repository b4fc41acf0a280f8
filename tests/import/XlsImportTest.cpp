// Range maps over workbooks, and importing workbooks through the importer core.
#include "MemoryDestination.h"
#include "TestPrint.h"

#include "import/readers/xls/RangeMap.h"
#include "import/readers/xls/Workbook.h"
#include "import/readers/xls/XlsImporter.h"

#include "platform/IniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::importer;
using namespace calvenor::importer::xls;
using namespace calvenor::importer::test;

namespace {

// Joins the directory macro and the subfolder as adjacent string literals, so
// CALVENOR_FIXTURES_DIR must expand to a quoted literal. The name is read as Latin-1.
QString fixture(const char* name)
{
    return QStringLiteral(CALVENOR_FIXTURES_DIR "/import/xls/") + QLatin1String(name);
}

// Starts from the C locale and sets the patterns and separators itself, so the expected texts do
// not depend on the machine's locale. In these patterns mm is the month and nn the minute: a cell
// at a quarter to two gives "2024-01-31 13:45:00".
ImportFormats isoFormats()
{
    ImportFormats f(QLocale::c());
    f.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    f.longTimeFormat = QStringLiteral("hh:nn:ss");
    f.dateSeparator = QLatin1Char('-');
    f.timeSeparator = QLatin1Char(':');
    f.decimalSeparator = QLatin1Char('.');
    return f;
}

} // namespace

TEST(XlsRangeMap, EachFormParsesPrintsAndParsesBack)
{
    struct Case
    {
        const char* text;
        // The canonical form: letters in upper case, sheet name included, and a closing semicolon
        // after the range. A range whose two ends are the same cell shrinks to that cell, so
        // "B3-B3" prints as "B3;".
        const char* printed;
        RangeType type;
        RangeDirection direction;
        // Rows and columns count from 1, and 0 marks an end left open until a workbook is known.
        // "B3" gives row 3, column 2 at both ends; "A1-COLFINISH" gives finishRow 0 but keeps
        // finishCol 1, because the column is fixed and its last row is not.
        int startRow, startCol, finishRow, finishCol;
    } cases[] = {
        {"B3", "B3;", RangeType::Cell, RangeDirection::None, 3, 2, 3, 2},
        {"a1-a100", "A1-A100;", RangeType::Column, RangeDirection::Ascending, 1, 1, 100, 1},
        {"A100-A1", "A100-A1;", RangeType::Column, RangeDirection::Descending, 100, 1, 1, 1},
        {"A1-D1", "A1-D1;", RangeType::Row, RangeDirection::Ascending, 1, 1, 1, 4},
        {"D1-A1", "D1-A1;", RangeType::Row, RangeDirection::Descending, 1, 4, 1, 1},
        {"B3-B3", "B3;", RangeType::Cell, RangeDirection::None, 3, 2, 3, 2},
        {"A1-COLFINISH", "A1-COLFINISH;", RangeType::Column, RangeDirection::Ascending, 1, 1, 0, 1},
        {"A100-COLSTART", "A100-COLSTART;", RangeType::Column, RangeDirection::Descending, 100, 1,
         0, 1},
        {"A1-ROWFINISH", "A1-ROWFINISH;", RangeType::Row, RangeDirection::Ascending, 1, 1, 1, 0},
        {"D1-ROWSTART", "D1-ROWSTART;", RangeType::Row, RangeDirection::Descending, 1, 4, 1, 0},
        {"COLSTART-A100", "COLSTART-A100;", RangeType::Column, RangeDirection::Ascending, 0, 1, 100,
         1},
        {"COLFINISH-A100", "COLFINISH-A100;", RangeType::Column, RangeDirection::Descending, 0, 1,
         100, 1},
        {"ROWSTART-D1", "ROWSTART-D1;", RangeType::Row, RangeDirection::Ascending, 1, 0, 1, 4},
        {"ROWFINISH-D1", "ROWFINISH-D1;", RangeType::Row, RangeDirection::Descending, 1, 0, 1, 4},
        {"A-COLFINISH", "A-COLFINISH;", RangeType::Column, RangeDirection::Ascending, 0, 1, 0, 1},
        {"IV-COLSTART", "IV-COLSTART;", RangeType::Column, RangeDirection::Descending, 0, 256, 0,
         256},
        {"1-ROWFINISH", "1-ROWFINISH;", RangeType::Row, RangeDirection::Ascending, 1, 0, 1, 0},
        {"65536-ROWSTART", "65536-ROWSTART;", RangeType::Row, RangeDirection::Descending, 65536, 0,
         65536, 0},
        {"[Sales]A2-A9", "[SALES]A2-A9;", RangeType::Column, RangeDirection::Ascending, 2, 1, 9, 1},
        {"[:2]C1", "[:2]C1;", RangeType::Cell, RangeDirection::None, 1, 3, 1, 3},
        {"[My sheet (1)]B2-B4;", "[MY SHEET (1)]B2-B4;", RangeType::Column,
         RangeDirection::Ascending, 2, 2, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<MapRange> ranges = parseRangeMap(QString::fromUtf8(c.text));
        // Stops this test when the count is wrong, since the next line reads ranges[0].
        ASSERT_EQ(ranges.size(), 1u);
        const MapRange& r = ranges[0];
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.direction, c.direction);
        EXPECT_EQ(r.startRow, c.startRow);
        EXPECT_EQ(r.startCol, c.startCol);
        EXPECT_EQ(r.finishRow, c.finishRow);
        EXPECT_EQ(r.finishCol, c.finishCol);
        EXPECT_EQ(rangeMapText(ranges), QString::fromUtf8(c.printed));
        // The printed text must parse to equal ranges, so a map can be stored as text and read
        // back without change.
        EXPECT_EQ(parseRangeMap(rangeMapText(ranges)), ranges);
    }
    // Surrounding spaces, lower case and a last range without its semicolon are accepted. The
    // sheet prefix belongs to its own range: B2-COLFINISH prints without [DATA].
    const auto many = parseRangeMap(QStringLiteral(" [DATA]a2-a5;b2-colfinish;[:1]C1-E1 "));
    ASSERT_EQ(many.size(), 3u);
    EXPECT_EQ(rangeMapText(many), QStringLiteral("[DATA]A2-A5;B2-COLFINISH;[:1]C1-E1;"));
    // Blank text is an empty map and not an error, whereas a lone semicolon is an empty range and
    // throws in the next test.
    EXPECT_TRUE(parseRangeMap(QStringLiteral("   ")).empty());
}

TEST(XlsRangeMap, TextsOutOfTheGrammarNameTheirFault)
{
    struct Case
    {
        const char* text;
        // Positions in the messages count from 1 over the whole text: in "[a/b]A1" the slash is
        // the third character. Columns are read as base-26 letters, so "IW" is 9 * 26 + 23 = 257,
        // one past the last column IV.
        const char* message;
    } cases[] = {
        {"A1+A2", "The + symbol at position 3 is unknown"},
        {"A1]", "The symbol ] at position 3 is unexpected"},
        {";", "Unexpected end of range"},
        {"[S];", "Unexpected end of range"},
        {"A1-;", "Letter expected but end of range found (position 4)"},
        {"A1-5", "Letter expected but 5 found (position 4)"},
        {"A1-XYZ", "Expect COLSTART, COLFINISH, ROWSTART or ROWFINISH but XYZ found"},
        {"ABCD-COLFINISH", "Expect COLSTART, COLFINISH, ROWSTART or ROWFINISH but ABCD found"},
        {"A-ROWFINISH", "Expect COLSTART or COLFINISH but ROWFINISH found"},
        {"3-COLSTART", "Expect ROWSTART or ROWFINISH but COLSTART found"},
        {"A1-D5", "Range A1-D5 is fail. It must be COL or ROW"},
        {"[a/b]A1", "Illegal char / in sheet name at position 3"},
        {"[]A1", "Illegal char ] in sheet name at position 2"},
        {"IW1", "Column 257 is out of range [A..IV]"},
        {"A65537", "Row 65537 is out of range [1..65536]"},
        {"A0", "Row 0 is out of range [1..65536]"},
    };
    for (const Case& c : cases) {
        try {
            parseRangeMap(QString::fromUtf8(c.text));
            // Without this, a text that parsed without throwing would pass unnoticed.
            ADD_FAILURE() << c.text << " parsed";
        } catch (const ImportError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.text;
        }
    }
}

// Each map is added to a fresh RangeMaps, and its cells are then read back in the order the range
// runs.
TEST(XlsRangeMap, RangesResolveAgainstTheWorkbook)
{
    Workbook wb;
    wb.open(fixture("mixed.xls"));
    const ImportFormats f = isoFormats();
    struct Case
    {
        const char* map;
        // The skips move an open start inwards: with one row skipped, COLSTART-D3 begins at D2 and
        // gives two values, and with five columns skipped, 2-ROWFINISH begins at column F.
        int skipRows, skipCols;
        // Several ranges in one map run on as one list, so "[MIXED]B2-B3;C5" gives three values.
        // Fixed ends are kept even past the data: A1-A7 gives five names and two empty values,
        // hence the two trailing bars.
        const char* values; // joined by "|"
    } cases[] = {
        {"A-COLFINISH", 0, 0, "name|Alice|Bérénice|Юрий|Zoë"},
        {"A-COLSTART", 0, 0, "Zoë|Юрий|Bérénice|Alice|name"},
        {"A-COLFINISH", 1, 0, "Alice|Bérénice|Юрий|Zoë"},
        {"[MIXED]B2-B3;C5", 0, 0, "12|-3.5|2038-01-19"},
        {"[:1]2-ROWFINISH", 0, 0, "Alice|12|2024-01-31|2024-01-31 13:45:00|true|0.25|plain"},
        {"2-ROWFINISH", 0, 5, "0.25|plain"},
        {"G3-ROWSTART", 0, 0,
         "two\nlines|0.125|false|2000-02-29 06:00:30|1999-12-31|-3.5|Bérénice"},
        {"A1-A7", 0, 0, "name|Alice|Bérénice|Юрий|Zoë||"},
        {"COLSTART-D3", 1, 0, "2024-01-31 13:45:00|2000-02-29 06:00:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        RangeMaps maps(wb, c.skipRows, c.skipCols);
        maps.add(QString::fromUtf8(c.map));
        QStringList values;
        // Values are numbered from 1 up to and including total, while the map itself is addressed
        // from 0.
        for (int n = 1; n <= maps.row(0).total; ++n)
            values.append(maps.valueAt(0, n, f));
        EXPECT_EQ(values.join(QLatin1Char('|')), QString::fromUtf8(c.values));
    }
    // These maps are refused while being added, before a value is asked for. Compare A1-A7 above,
    // where fixed cells beyond the data give empty texts.
    RangeMaps maps(wb, 0, 0);
    EXPECT_THROW(maps.add(QStringLiteral("[NOPE]A1")), ImportError);
    EXPECT_THROW(maps.add(QStringLiteral("[:2]A1")), ImportError);
    EXPECT_THROW(maps.add(QStringLiteral("K-COLFINISH")), ImportError);
    EXPECT_THROW(maps.add(QStringLiteral("9-ROWFINISH")), ImportError);
}

namespace {

// An importer wired to a destination in memory. The reader holds a pointer to dest, so dest is
// declared first and outlives it, and a copied XlsRun would still point at the original's dest.
struct XlsRun
{
    MemoryDestination dest;
    XlsImporter reader;
    XlsRun(const QString& file, QStringList columns, QStringList map) : dest(std::move(columns))
    {
        reader.setImportDestination(DestinationKind::ListView);
        reader.setListView(&dest);
        reader.setFileName(file);
        reader.setMap(map);
        reader.setFormats(isoFormats());
    }
    // Runs the import on each call, so options must be set on the reader beforehand. An
    // ImportError passes through to the caller, who can still inspect dest afterwards.
    QStringList rows()
    {
        reader.execute();
        QStringList out;
        for (const QStringList& r : dest.rows)
            out.append(r.join(QLatin1Char('|')));
        return out;
    }
};

} // namespace

TEST(XlsImporter, FieldsOfDifferentLengthsGiveTheLongestOrShortestRun)
{
    const QString file = fixture("mixed.xls");
    const QStringList cols{QStringLiteral("a"), QStringLiteral("b")};
    // Field a covers 3 cells and b covers 5. By default the longer one sets the number of records,
    // and a is empty in the fourth and fifth.
    const QStringList map{QStringLiteral("a=B2-B4"), QStringLiteral("b=A1-A5")};
    {
        XlsRun t(file, cols, map);
        EXPECT_EQ(t.rows(), QStringList({QStringLiteral("12|name"), QStringLiteral("-3.5|Alice"),
                                         QStringLiteral("1234567.125|Bérénice"),
                                         QStringLiteral("|Юрий"), QStringLiteral("|Zoë")}));
        EXPECT_EQ(t.reader.totalRows(), 5);
    }
    {
        XlsRun t(file, cols, map);
        // The shorter field now sets the length: min(3, 5) = 3 records, so no field runs out.
        t.reader.setImportRange(XlsImporter::RangeRows::Shortest);
        EXPECT_EQ(t.rows().size(), 3);
    }
    {
        XlsRun t(file, cols, map);
        // The record count caps the run, here cutting the 5 records of the longest field to 2.
        t.reader.setImportRecCount(2);
        EXPECT_EQ(t.rows().size(), 2);
    }
}

TEST(XlsImporter, SkippedRowsDatesAndWorkbookErrors)
{
    XlsRun t(fixture("long.xls"), {QStringLiteral("id"), QStringLiteral("label")},
             {QStringLiteral("id=A-COLFINISH"), QStringLiteral("label=B-COLFINISH")});
    // Both columns are open at the top, so the skip moves their start to row 2 and the first
    // record has id 1.
    t.reader.setSkipFirstRows(1);
    const QStringList rows = t.rows();
    // Must stop here on a wrong size, because first() and last() need a list that is not empty.
    ASSERT_EQ(rows.size(), 1200);
    EXPECT_EQ(rows.first(), QStringLiteral("1|Größe 1 x"));
    EXPECT_EQ(rows.last(), QStringLiteral("1200|Größe 1200 ЖЖЖЖЖЖЖЖЖЖ"));

    // A date cell is a date, whatever the import's text formats say.
    XlsRun d(fixture("mixed.xls"), {QStringLiteral("when")}, {QStringLiteral("when=C2-C3")});
    // Edits the reader's own formats in place, after the constructor has set the ISO ones.
    d.reader.formats().shortDateFormat = QStringLiteral("dd/mm/yy");
    d.reader.formats().dateSeparator = QLatin1Char('.');
    EXPECT_EQ(d.rows(), QStringList({QStringLiteral("2024-01-31"), QStringLiteral("1999-12-31")}));

    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.xls"));
    {
        // The inner scope closes the file, and so flushes it, before the importer opens the same
        // path.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QFile src(fixture("mixed.xls"));
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        // Keeps the first 600 bytes, so the file begins like a real workbook and then breaks off.
        f.write(src.readAll().left(600));
    }
    XlsRun b(broken, {QStringLiteral("a")}, {QStringLiteral("a=A1")});
    EXPECT_THROW(b.rows(), ImportError);
    // The failed run must not leave partial records in the destination.
    EXPECT_TRUE(b.dest.rows.isEmpty());
}

TEST(XlsImporter, TemplateKeepsTheSkips)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    {
        // The writer and its IniFile end with this scope, so the values checked below come from
        // the saved file and not from memory.
        XlsImporter x;
        x.setSkipFirstCols(2);
        x.setSkipFirstRows(3);
        IniFile ini(path);
        x.writeTemplate(ini);
        ini.save();
    }
    IniFile ini(path);
    // Checks the stored section and key by name. A round trip alone would still pass if writing
    // and reading both changed to another key, though templates already saved would no longer be
    // understood.
    EXPECT_EQ(ini.readInteger(QStringLiteral("XLS_OPTIONS"), QStringLiteral("SkipCols")), 2);
    XlsImporter y;
    y.readTemplate(ini);
    EXPECT_EQ(y.skipFirstCols(), 2);
    EXPECT_EQ(y.skipFirstRows(), 3);
    IniFile empty(dir.filePath(QStringLiteral("none.ini")));
    XlsImporter z;
    // Set before reading a template that lacks the key: the current value 5 must survive and not
    // be reset to a default.
    z.setSkipFirstCols(5);
    z.readTemplate(empty);
    EXPECT_EQ(z.skipFirstCols(), 5);
}
