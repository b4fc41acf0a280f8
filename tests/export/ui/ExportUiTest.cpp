// Widget sources and the clipboard writer, driven as the export dialog will drive them.
#include "../ExportTestSupport.h"
#include "TestServer.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "export/writers/TextExporter.h"
#include "export/writers/ClipboardExporter.h"
#include "export/ui/ListViewSource.h"
#include "platform/Error.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::exporter;
using namespace calvenor::exporter::test;

namespace {

// Collects the value lines of a run: one "a|b|c" per record.
class Lines : public FileExporter
{
public:
    // Grows from run to run, since exportRow() only appends; a test that runs the same exporter
    // twice clears it in between.
    QStringList lines;

protected:
    // Keeps the row's texts in memory instead of writing them out, so a test can compare values
    // and column order without parsing a file. The test data holds no bar, which would read as a
    // column break.
    void exportRow() override
    {
        QStringList cells;
        for (int i = 0; i < m_row.count(); ++i)
            cells << colValueText(i, false);
        lines << cells.join(QLatin1Char('|'));
    }
};

class ExportUi : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
};

TEST_F(ExportUi, ListViewExportsItemsAfterTheSkippedOnes)
{
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Price")});
    for (int i = 0; i < 10; ++i)
        new QTreeWidgetItem(&list, {QStringLiteral("item%1").arg(i), QStringLiteral("12.5")});
    // The current item is set away from the top to show that skipping counts from the first item:
    // four skipped records lead to item4, and 10 - 4 = 6 lines remain.
    list.setCurrentItem(list.topLevelItem(7));
    Lines e;
    e.setExportSource(SourceKind::ListView);
    e.setListView(new ListViewSource(&list));
    e.setSkipRecCount(4);
    e.setFileName(dir.filePath(QStringLiteral("list.txt")));
    e.runExport();
    ASSERT_EQ(e.lines.size(), 6);
    EXPECT_EQ(e.lines.first(), QStringLiteral("item4|12.5"));
    EXPECT_EQ(e.lines.last(), QStringLiteral("item9|12.5"));

    // Types guessed from the first item; the width pre-scan leaves the selection where it was.
    TextExporter txt;
    // The C locale has a point as its decimal separator, which fits the text 12.5 whatever the
    // machine's own locale is.
    txt.setLocale(QLocale::c());
    txt.setExportSource(SourceKind::ListView);
    txt.setListView(e.listView());
    txt.setAutoCalcStrType(true);
    // Even without the move to the first record, and with item7 current, the file is expected to
    // contain item0.
    txt.setGoToFirstRecord(false);
    // Set again just before the run, so that the check of the current item below does not depend
    // on where the first export left it.
    list.setCurrentItem(list.topLevelItem(7));
    txt.setFileName(dir.filePath(QStringLiteral("list2.txt")));
    txt.runExport();
    // The first item decides: 12.5 reads as a number, item0 does not.
    EXPECT_EQ(txt.columns()[1].colType, ColumnType::Float);
    EXPECT_EQ(txt.columns()[0].colType, ColumnType::String);
    EXPECT_EQ(list.currentItem(), list.topLevelItem(7));
    EXPECT_TRUE(readFile(txt.fileName()).contains("item0 "));
}

TEST_F(ExportUi, StringGridSkipsFixedRowsAndTakesCaptionsFromARow)
{
    // Row 0 holds the headings and rows 1 to 5 the data; each text names its own row and column,
    // so a shifted cell shows in the result.
    QTableWidget grid(6, 2);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 2; ++c)
            grid.setItem(r, c,
                         new QTableWidgetItem(r == 0 ? QStringLiteral("Head%1").arg(c)
                                                     : QStringLiteral("r%1c%2").arg(r).arg(c)));
    }
    Lines e;
    e.setExportSource(SourceKind::StringGrid);
    // The 1 is the number of fixed rows at the top, which are left out of the records.
    e.setStringGrid(new StringGridSource(&grid, 1));
    e.setFileName(dir.filePath(QStringLiteral("grid.txt")));
    e.runExport();
    EXPECT_EQ(e.lines, (QStringList{QStringLiteral("r1c0|r1c1"), QStringLiteral("r2c0|r2c1"),
                                    QStringLiteral("r3c0|r3c1"), QStringLiteral("r4c0|r4c1"),
                                    QStringLiteral("r5c0|r5c1")}));
    // Without a caption row the caption is made from the zero-based column number.
    EXPECT_EQ(e.columns()[0].caption, QStringLiteral("ColNo_0"));
    // The caption row counts from the grid's top, fixed rows included, so 0 names the heading row.
    e.setCaptionRow(0);
    // Fields of a grid are chosen by zero-based column number written as text. Picking 1 makes the
    // second column the sole exported one, so it moves to index 0 of columns().
    e.setExportedFields({QStringLiteral("1")});
    e.lines.clear();
    e.runExport();
    EXPECT_EQ(e.columns()[0].caption, QStringLiteral("Head1"));
    EXPECT_EQ(e.lines.first(), QStringLiteral("r1c1"));
}

TEST_F(ExportUi, DataGridExportsItsVisibleColumnsInViewOrder)
{
    CALVENOR_REQUIRE_SERVER();
    calvenor::test::TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE g (a INT, b VARCHAR(10), c INT)"));
    db.exec(QStringLiteral("INSERT INTO g VALUES (1, 'x', 10), (2, NULL, 20)"));
    auto conn = calvenor::test::connect(db.name());
    db::Query q(conn.get());
    q.setSql(QStringLiteral("SELECT * FROM g ORDER BY a"));
    q.open();
    // The model has titles but no rows: the view supplies captions, order and visibility, while
    // the values must come from the query.
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("A title"), QStringLiteral("B title"), QStringLiteral("C title")});
    QTableView view;
    view.setModel(&model);
    view.horizontalHeader()->moveSection(2, 0); // c shown first
    // Takes the logical index, which moveSection() does not change, so this hides b although the
    // view now shows c, a, b.
    view.setColumnHidden(1, true);
    Lines e;
    e.setExportSource(SourceKind::DBGrid);
    e.setDBGrid(new DBGridSource(&view, &q));
    e.setOnlyVisibleFields(true);
    // Matters in the second run, where the hidden column b with its NULL is exported.
    e.formats().setNullString(QStringLiteral("-"));
    e.setFileName(dir.filePath(QStringLiteral("dbgrid.txt")));
    e.runExport();
    ASSERT_EQ(e.columns().count(), 2);
    EXPECT_EQ(e.columns()[0].caption, QStringLiteral("C title"));
    EXPECT_EQ(e.columns()[0].colType, ColumnType::Integer);
    EXPECT_EQ(e.lines, (QStringList{QStringLiteral("10|1"), QStringLiteral("20|2")}));
    e.setOnlyVisibleFields(false);
    e.lines.clear();
    e.runExport();
    // The hidden column takes its place in the view's order, c, a, b, and not in the order of the
    // SELECT.
    EXPECT_EQ(e.lines, (QStringList{QStringLiteral("10|1|x"), QStringLiteral("20|2|-")}));
}

TEST_F(ExportUi, ClipboardGetsSeparatedOrFixedText)
{
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("A"), QStringLiteral("B")});
    new QTreeWidgetItem(&list, {QStringLiteral("ab"), QStringLiteral("c")});
    ClipboardExporter e;
    e.setExportSource(SourceKind::ListView);
    e.setListView(new ListViewSource(&list));
    e.setSeparator(QLatin1Char(';'));
    e.setFooter({QStringLiteral("done")});
    e.runExport();
    // No separator after a line's last value: it would read as one more, empty, value.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A;B\r\nab;c\r\ndone\r\n\r\n"));

    e.setExportType(ClipboardFormat::Fixed);
    // Fixed text has no separator and is aligned right here: A fills five places as four blanks
    // and the letter, ab as three blanks and two letters, and column B follows directly with its
    // one place.
    e.setColumnsWidth({QStringLiteral("A=5"), QStringLiteral("B=1")});
    e.setFooter({});
    e.runExport();
    // The second run replaces the clipboard's text and does not add to it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("    AB\r\n   abc\r\n"));

    // An aborted run leaves the clipboard as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The abort comes from the callback at the beginning of the run, while the source still has a
    // row that could be exported.
    e.setOnBeginExport([](Exporter& x) { x.abortExport(); });
    e.runExport();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

} // namespace
