/*
 * Runs a list reader against real Qt table and tree widgets and compares the widgets' text
 * afterwards. The reader is given rows, a destination, an import mode, key columns and a map
 * before execute(). Later runs on the same reader change only mode and rows, and they build on
 * what the earlier runs left in the widget, so the order of the blocks matters. The last test
 * covers a view that is deleted before its destination is used.
 */
#include "../ListReader.h"
#include "../TestPrint.h"

#include "import/ui/ListViewDestination.h"
#include "import/ui/StringGridDestination.h"

#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::importer;
using namespace calvenor::importer::test;

namespace {

// A cell without an item and a cell with empty text both give an empty part, so "ID|Name|" says
// nothing about whether the third item exists.
QStringList gridRows(const QTableWidget& grid)
{
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.columnCount(); ++c)
            cells.append(grid.item(r, c) ? grid.item(r, c)->text() : QString());
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

// The number of parts comes from the view's header, so a row with fewer texts is filled up with
// empty parts.
QStringList listRows(const QTreeWidget& view)
{
    QStringList out;
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < view.columnCount(); ++c)
            cells.append(view.topLevelItem(i)->text(c));
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

} // namespace

TEST(StringGridDestination, NamesColumnsByCaptionRowOrNumberAndGrowsDownwards)
{
    QTableWidget grid(3, 3);
    grid.setItem(0, 0, new QTableWidgetItem(QStringLiteral("ID")));
    grid.setItem(0, 1, new QTableWidgetItem(QStringLiteral("Name")));
    grid.setItem(1, 0, new QTableWidgetItem(QStringLiteral("1")));
    grid.setItem(1, 1, new QTableWidgetItem(QStringLiteral("Ann")));
    auto* dest = new StringGridDestination(&grid);
    dest->setCaptionRow(0);
    // Captions match with exact letter case. A name that is no caption is tried as a column number
    // counted from 0, so in three columns "2" is found and "3" is not.
    EXPECT_EQ(dest->columnIndex(QStringLiteral("Name")), 1);
    EXPECT_EQ(dest->columnIndex(QStringLiteral("name")), -1);
    EXPECT_EQ(dest->columnIndex(QStringLiteral("2")), 2);
    EXPECT_EQ(dest->columnIndex(QStringLiteral("3")), -1);

    ListReader reader(splitRows({"1,ANN,x", "2,Bob,y"}));
    reader.setImportDestination(DestinationKind::StringGrid);
    reader.setStringGrid(dest);
    reader.setGridCaptionRow(0);
    reader.setGridStartRow(3);
    reader.setImportMode(ImportMode::UpdateOrInsert);
    reader.setKeyColumns({QStringLiteral("ID")});
    // Left of the sign stands the grid column, right of it the source field counted from 1. "2=3"
    // thus puts the third field into the last, uncaptioned column.
    reader.setMap({QStringLiteral("ID=1"), QStringLiteral("Name=2"), QStringLiteral("2=3")});
    reader.execute();
    // Row 1 is found by its key and written in place; the new row goes to the row after it.
    EXPECT_EQ(gridRows(grid), QStringList({QStringLiteral("ID|Name|"), QStringLiteral("1|ANN|x"),
                                           QStringLiteral("2|Bob|y")}));

    reader.setImportMode(ImportMode::InsertAll);
    reader.setRows(splitRows({"3,Cy,z"}));
    reader.execute();
    EXPECT_EQ(grid.rowCount(), 4); // start row 3 of a 3-row grid grows it by one
    EXPECT_EQ(gridRows(grid).last(), QStringLiteral("3|Cy|z"));

    // The row itself is removed and the rows below move up, so the grid goes back from four rows
    // to three.
    reader.setImportMode(ImportMode::Delete);
    reader.setRows(splitRows({"1,,"}));
    reader.execute();
    EXPECT_EQ(gridRows(grid), QStringList({QStringLiteral("ID|Name|"), QStringLiteral("2|Bob|y"),
                                           QStringLiteral("3|Cy|z")}));
}

TEST(ListViewDestination, FindsItemsByCaptionAndAppendsNewOnes)
{
    QTreeWidget view;
    view.setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Name")});
    new QTreeWidgetItem(&view, QStringList{QStringLiteral("a1"), QStringLiteral("Ann")});
    new QTreeWidgetItem(&view, QStringList{QStringLiteral("b2"), QStringLiteral("Bob")});
    ListReader reader(splitRows({"A1,Amy", "c3,Cy", "x9,Bob"}));
    reader.setImportDestination(DestinationKind::ListView);
    reader.setListView(new ListViewDestination(&view));
    reader.setImportMode(ImportMode::UpdateOrInsert);
    reader.setKeyColumns({QStringLiteral("code")});
    reader.setMap({QStringLiteral("code=1"), QStringLiteral("name=2")});
    reader.execute();
    // A1 finds a1 (letter case ignored for keys); x9 is not added: Bob already stands there.
    EXPECT_EQ(listRows(view), QStringList({QStringLiteral("A1|Amy"), QStringLiteral("b2|Bob"),
                                           QStringLiteral("c3|Cy")}));
    // A view still switched off for updates after the run would no longer repaint.
    EXPECT_TRUE(view.updatesEnabled());

    reader.setImportMode(ImportMode::Delete);
    reader.setRows(splitRows({"B2,"}));
    reader.execute();
    EXPECT_EQ(listRows(view), QStringList({QStringLiteral("A1|Amy"), QStringLiteral("c3|Cy")}));
}

TEST(ListViewDestination, GoesWithItsView)
{
    auto* view = new QTreeWidget;
    ListReader reader;
    reader.setImportDestination(DestinationKind::ListView);
    reader.setListView(new ListViewDestination(view));
    delete view;
    // The destination lets go of its view when the view dies, and the reader then reports no list
    // view instead of keeping a dangling pointer.
    EXPECT_EQ(reader.listView(), nullptr);
    EXPECT_THROW(reader.checkDestination(), ImportError);
}
