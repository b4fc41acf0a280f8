// The Excel extensions tab as a user drives it: nodes added and deleted in the tree, the item
// editors writing into the selected item, and the extra cell's format edited with the format
// editor's tabs inside the export dialog.
#include "export/ExportTexts.h"
#include "export/XlsExtensionTree.h"
#include "export/ui/ExportDialog.h"
#include "export/ui/XlsExtensionsPage.h"
#include "export/xls/XlsExporter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace calvenor::exporter;
using Kind = XlsExtensionTree::Kind;

namespace {

// Holds a real page bound to a tree of its own, so a test works the widgets by object name and
// then reads the tree to see what was stored. Each test builds its own fixture, so no nodes carry
// over from one test to the next.
struct PageFixture
{
    // The page gets a size and is shown before any test step, because the mouse clicks are aimed
    // at item rectangles that exist only once the tree view is laid out.
    PageFixture()
    {
        page = std::make_unique<XlsExtensionsPage>(tree);
        page->resize(900, 600);
        page->show();
        view = page->findChild<QTreeWidget*>(QStringLiteral("tvXLSExtensions"));
    }
    // Looks the widget up by object name and by class, and gives null when either differs. The
    // callers use the result unchecked, so renaming a widget in the page stops a test with a crash
    // rather than with a failed expectation.
    template <typename T> T* child(const char* name)
    {
        return page->findChild<T*>(QLatin1String(name));
    }
    // Clicks the middle of the item as a user would, so the selection changes through the view's
    // own mouse handling. The event goes to the viewport because visualItemRect() is in viewport
    // coordinates.
    void click(QTreeWidgetItem* item)
    {
        // Scrolling comes first: it brings the item into view and opens collapsed parents. Without
        // it the rectangle of a hidden or scrolled-off item would be empty or outside the
        // viewport, and the click would miss.
        view->scrollToItem(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualItemRect(item).center());
    }
    // The folders show in the order hyperlinks, notes, charts, cells, merged cells.
    QTreeWidgetItem* folder(Kind kind)
    {
        // The position comes from this list and not from the value of the enumerator: Kind::Cells
        // is found at place 3, so top-level item 3 is returned. A kind left out of the list would
        // give 5, one past the last folder, and so a null item.
        const Kind order[] = {Kind::Hyperlinks, Kind::Notes, Kind::Charts, Kind::Cells,
                              Kind::MergedCells};
        return view->topLevelItem(
            int(std::find(std::begin(order), std::end(order), kind) - std::begin(order)));
    }
    // Types into a whole-number edit and leaves it with Enter.
    void type(const char* name, const QString& text)
    {
        auto* e = child<QLineEdit>(name);
        // The old text is selected so that the typed text replaces it. Otherwise typing 7 into an
        // edit that holds 0 would mix the two numbers.
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Declared before the page, so it is destroyed after it: the page is built on this tree and
    // must not outlive it.
    XlsExtensionTree tree;
    std::unique_ptr<XlsExtensionsPage> page;
    // Belongs to the page as one of its child widgets; the fixture only points to it.
    QTreeWidget* view = nullptr;
};

} // namespace

// Covers the plain list kinds: numbering of new nodes, deletion from the middle, and how
// out-of-range or non-numeric text is stored. Each edit is checked in the tree, and some also in
// the edit's text or the node's caption.
TEST(XlsExtensionsPage, HyperlinksAndMergedRangesThroughTheirEditors)
{
    PageFixture f;
    ASSERT_EQ(f.view->topLevelItemCount(), 5);
    QStringList folders;
    for (int i = 0; i < 5; ++i)
        folders << f.view->topLevelItem(i)->text(0);
    EXPECT_EQ(folders, (QStringList{"Hyperlinks", "Notes", "Charts", "Cells", "Merged Cells"}));
    f.click(f.folder(Kind::Hyperlinks));
    // One Add button serves every folder. What it adds depends on the selected node, so the same
    // pointer later adds merged cells.
    auto* add = f.child<QToolButton>("tbtAddXLSExtension");
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add hyperlink"));
    // A folder shows its page disabled.
    EXPECT_FALSE(f.child<QLineEdit>("edXLSHyperlinkRow")->isEnabled());
    // The folder is not selected again between the clicks, so adding must also work from wherever
    // the selection stands after the previous add.
    add->click();
    add->click();
    add->click();
    ASSERT_EQ(f.folder(Kind::Hyperlinks)->childCount(), 3);
    // The middle one goes; a new one takes its number.
    f.click(f.folder(Kind::Hyperlinks)->child(1));
    f.child<QToolButton>("tbtDelXLSExtension")->click();
    // Hyperlink_3 has moved up from place 2 to place 1 and keeps its caption; the nodes are not
    // renumbered. The selection goes to the node that took the deleted one's place.
    EXPECT_EQ(f.folder(Kind::Hyperlinks)->child(1)->text(0), QStringLiteral("Hyperlink_3"));
    EXPECT_TRUE(f.folder(Kind::Hyperlinks)->child(1)->isSelected());
    add->click();
    // The new node goes to the end of the list although its number is the free one in the middle:
    // the captions now read Hyperlink_1, Hyperlink_3, Hyperlink_2.
    EXPECT_EQ(f.folder(Kind::Hyperlinks)->child(2)->text(0), QStringLiteral("Hyperlink_2"));

    // Row -1 is kept to 16 bits; the title renames the node.
    f.type("edXLSHyperlinkRow", QStringLiteral("-1"));
    // A reference into the tree, not a copy, so the checks below see every later edit. No
    // hyperlink is added or deleted while it is in use, which could move the item.
    const auto& link = std::get<XlsHyperlink>(f.tree.nodes(Kind::Hyperlinks)[2].item);
    EXPECT_EQ(link.row, 65535);
    EXPECT_EQ(f.child<QLineEdit>("edXLSHyperlinkRow")->text(), QStringLiteral("65535"));
    f.type("edXLSHyperlinkCol", QStringLiteral("3"));
    EXPECT_EQ(link.col, 3);
    auto* title = f.child<QLineEdit>("edXLSHyperlinkTitle");
    // No Enter is sent after this text, so both the stored title and the node's caption have to
    // follow the typing itself.
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Home"));
    EXPECT_EQ(link.title, QStringLiteral("Home"));
    EXPECT_EQ(f.folder(Kind::Hyperlinks)->child(2)->text(0), QStringLiteral("Home"));
    // Nothing is selected or cleared first: the exact match below holds only because the target of
    // a new hyperlink starts empty.
    QTest::keyClicks(f.child<QLineEdit>("edXLSHyperlinkTarget"), QStringLiteral("https://a.b/"));
    f.child<QRadioButton>("rgXLSHyperlinkStyle_1")->click();
    EXPECT_EQ(link.target, QStringLiteral("https://a.b/"));
    EXPECT_EQ(link.style, XlsHyperlinkStyle::LocalFile);

    // Merged cells: a text that is no number stores 0.
    f.click(f.folder(Kind::MergedCells));
    add->click();
    EXPECT_EQ(f.folder(Kind::MergedCells)->child(0)->text(0), QStringLiteral("Merged Cells 1"));
    f.type("edXLSMergedCellsFirstRow", QStringLiteral("7"));
    // 70000 does not fit in 16 bits and wraps: 70000 - 65536 = 4464 is stored.
    f.type("edXLSMergedCellsLastRow", QStringLiteral("70000"));
    f.type("edXLSMergedCellsFirstCol", QStringLiteral("abc"));
    const auto& merged = std::get<XlsMergedCells>(f.tree.nodes(Kind::MergedCells)[0].item);
    EXPECT_EQ(merged.firstRow, 7);
    EXPECT_EQ(merged.lastRow, 70000 - 65536);
    EXPECT_EQ(merged.firstCol, 0);
    EXPECT_EQ(f.child<QLineEdit>("edXLSMergedCellsFirstCol")->text(), QStringLiteral("0"));
}

// Walks one chart through its whole life: its own editors, two series, switching between nodes to
// see the editors reload, and deletion from the inside out. The steps build on each other, so
// values typed early are checked again near the end.
TEST(XlsExtensionsPage, ChartsAndSeriesThroughTheirEditors)
{
    PageFixture f;
    // These names fill both column boxes of the page, which is why End picks "name" and Home picks
    // "id" further down.
    f.page->setColumnNames({QStringLiteral("id"), QStringLiteral("name")});
    // Stands in for the palette window, which would otherwise wait for input when the colour
    // button is pressed. It answers red whatever colour it is given.
    f.page->setPaletteChooser([](XlsColor, QWidget*) { return clrRed; });
    auto* add = f.child<QToolButton>("tbtAddXLSExtension");
    auto* del = f.child<QToolButton>("tbtDelXLSExtension");
    auto* pages = f.child<QStackedWidget>("pcXLSExtensionEditors");
    f.click(f.folder(Kind::Charts));
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add chart"));
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tshXLSChart"));
    EXPECT_FALSE(f.child<QLineEdit>("edXLSChartTitle")->isEnabled());
    add->click();
    QTreeWidgetItem* chartNode = f.folder(Kind::Charts)->child(0);
    ASSERT_NE(chartNode, nullptr);
    EXPECT_EQ(chartNode->text(0), QStringLiteral("Chart_1"));
    EXPECT_TRUE(chartNode->isSelected());
    // A new chart brings its own Series folder, so series can be added without any further step.
    ASSERT_EQ(chartNode->childCount(), 1);
    EXPECT_EQ(chartNode->child(0)->text(0), QStringLiteral("Series"));
    EXPECT_EQ(del->toolTip(), QStringLiteral("Delete chart"));
    // Refers to the chart inside the tree. It stays usable while series come and go, since no
    // chart is added or deleted until the last step.
    const auto& chart = std::get<XlsChart>(f.tree.nodes(Kind::Charts)[0].item);

    // The title does not rename the node.
    auto* title = f.child<QLineEdit>("edXLSChartTitle");
    EXPECT_EQ(title->text(), QStringLiteral("Chart_1"));
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Sales"));
    EXPECT_EQ(chart.title, QStringLiteral("Sales"));
    EXPECT_EQ(chartNode->text(0), QStringLiteral("Chart_1"));
    auto* style = f.child<QComboBox>("cbXLSChartStyle");
    ASSERT_EQ(style->count(), 15);
    EXPECT_EQ(style->itemText(14), QStringLiteral("Radar Area"));
    // The box is driven by keys because a key press counts as a user's choice and emits
    // activated(), which setCurrentIndex() alone does not. Three presses move three styles down
    // the list.
    style->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(style, Qt::Key_Down);
    EXPECT_EQ(chart.style, XlsChartStyle::Bar3d);

    // Auto position: placement and size; custom: the four cells, X1 kept to 8 bits.
    auto* left = f.child<QLineEdit>("edXLSChartPositionLeft");
    auto* x1 = f.child<QLineEdit>("edXLSChartPositionX1");
    EXPECT_TRUE(left->isEnabled());
    EXPECT_FALSE(x1->isEnabled());
    f.child<QRadioButton>("rgXLSChartPlacement_1")->click();
    // Sizes are not cut to 16 bits as row numbers are: 70000 is stored unchanged.
    f.type("edXLSChartPositionWidth", QStringLiteral("70000"));
    EXPECT_EQ(chart.position.autoPosition.placement, XlsChartPlacement::Right);
    EXPECT_EQ(chart.position.autoPosition.width, 70000);
    f.child<QRadioButton>("rbXLSChartPositionCustom")->click();
    EXPECT_EQ(chart.position.positionType, XlsChartPositionType::Custom);
    // The choice of position type swaps which group of edits is enabled: the automatic ones,
    // placement buttons included, go off as the cell edits come on.
    EXPECT_FALSE(left->isEnabled());
    EXPECT_FALSE(f.child<QRadioButton>("rgXLSChartPlacement_0")->isEnabled());
    EXPECT_TRUE(x1->isEnabled());
    // 300 is 256 + 44, so 44 is what remains in 8 bits. The edit must show the stored number and
    // not the typed one.
    f.type("edXLSChartPositionX1", QStringLiteral("300"));
    EXPECT_EQ(chart.position.customPosition.x1, 44);
    EXPECT_EQ(x1->text(), QStringLiteral("44"));
    f.type("edXLSChartPositionY2", QStringLiteral("30"));
    EXPECT_EQ(chart.position.customPosition.y2, 30);

    // Category labels from a column, or from a range.
    auto* categoryColumn = f.child<QComboBox>("cbXLSChartCategoryLabelColumn");
    auto* categoryCol1 = f.child<QLineEdit>("edXLSChartCategoryLabelCol1");
    EXPECT_TRUE(categoryColumn->isEnabled());
    EXPECT_FALSE(categoryCol1->isEnabled());
    // A new chart has no category column, and filling the box with names must not select one by
    // itself.
    EXPECT_EQ(categoryColumn->currentIndex(), -1);
    categoryColumn->setFocus();
    QTest::keyClick(categoryColumn, Qt::Key_End);
    EXPECT_EQ(chart.categoryLabelsColumn, QStringLiteral("name"));
    // Switching to a range only changes the type. The column name chosen before stays, and is
    // checked when the chart is shown again.
    f.child<QRadioButton>("rbXLSChartCategoryLabelCustom")->click();
    EXPECT_EQ(chart.categoryLabelsType, XlsRangeType::Custom);
    EXPECT_FALSE(categoryColumn->isEnabled());
    EXPECT_TRUE(categoryCol1->isEnabled());
    f.type("edXLSChartCategoryLabelRow2", QStringLiteral("12"));
    EXPECT_EQ(chart.categoryLabels.row2, 12);
    f.child<QRadioButton>("rgXLSChartLegendPosition_4")->click();
    EXPECT_EQ(chart.legendPlacement, XlsChartLegendPlacement::Left);
    // This box and the next start checked, so a single click clears each of them.
    f.child<QCheckBox>("chXLSChartShowLegend")->click();
    EXPECT_FALSE(chart.showLegend);
    f.child<QCheckBox>("chXLSChartAutoColor")->click();
    EXPECT_FALSE(chart.autoColor);

    // The series folder: its page disabled, nothing to delete.
    f.click(chartNode->child(0));
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add series"));
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tshXLSSeries"));
    EXPECT_FALSE(f.child<QLineEdit>("edXLSSeriesTitle")->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    add->click();
    add->click(); // a series selected adds to the same chart
    // The nodes are looked up again after the tree has changed, so the test does not depend on the
    // old items still being there.
    chartNode = f.folder(Kind::Charts)->child(0);
    QTreeWidgetItem* seriesFolder = chartNode->child(0);
    ASSERT_EQ(seriesFolder->childCount(), 2);
    EXPECT_EQ(seriesFolder->child(1)->text(0), QStringLiteral("Series_2"));
    EXPECT_TRUE(seriesFolder->child(1)->isSelected());
    ASSERT_EQ(chart.series.size(), 2);
    EXPECT_TRUE(f.child<QLineEdit>("edXLSSeriesTitle")->isEnabled());

    // The second series: a fixed range, a colour, another title.
    auto* seriesColumn = f.child<QComboBox>("cbXLSSeriesColumn");
    auto* seriesRow1 = f.child<QLineEdit>("edXLSSeriesRow1");
    EXPECT_TRUE(seriesColumn->isEnabled());
    EXPECT_FALSE(seriesRow1->isEnabled());
    f.child<QRadioButton>("rbXLSSeriesDataRangeCustom")->click();
    // 258 wraps to 2 in 8 bits (258 - 256), while the row typed next is 2 as it stands.
    f.type("edXLSSeriesCol1", QStringLiteral("258"));
    f.type("edXLSSeriesRow1", QStringLiteral("2"));
    EXPECT_EQ(chart.series[1].dataRangeType, XlsRangeType::Custom);
    EXPECT_EQ(chart.series[1].dataRange.col1, 2);
    EXPECT_EQ(chart.series[1].dataRange.row1, 2);
    // The button asks the chooser set at the start of the test, so red arrives without a window
    // being opened.
    f.child<QToolButton>("bXLSSeriesColor")->click();
    EXPECT_EQ(chart.series[1].color, clrRed);
    auto* seriesTitle = f.child<QLineEdit>("edXLSSeriesTitle");
    seriesTitle->selectAll();
    QTest::keyClicks(seriesTitle, QStringLiteral("Fixed"));
    EXPECT_EQ(chart.series[1].title, QStringLiteral("Fixed"));
    // As with the chart, a new title leaves the node's caption alone; only the stored series
    // changes.
    EXPECT_EQ(seriesFolder->child(1)->text(0), QStringLiteral("Series_2"));

    // The first series takes its values from a column.
    f.click(seriesFolder->child(0));
    // Selecting another series must reload every editor. The title, the range type and the enabled
    // edits all differ from the series shown just before.
    EXPECT_EQ(seriesTitle->text(), QStringLiteral("Series_1"));
    EXPECT_TRUE(f.child<QRadioButton>("rbXLSSeriesDataRangeColumn")->isChecked());
    EXPECT_TRUE(seriesColumn->isEnabled());
    EXPECT_FALSE(seriesRow1->isEnabled());
    seriesColumn->setFocus();
    QTest::keyClick(seriesColumn, Qt::Key_Home);
    EXPECT_EQ(chart.series[0].dataColumn, QStringLiteral("id"));
    // The first series still has its own colour, so the red chosen earlier went to the selected
    // series alone.
    EXPECT_EQ(chart.series[0].color, clrAqua);

    // Shown again, a custom series has only its four range edits enabled.
    f.click(seriesFolder->child(1));
    EXPECT_TRUE(f.child<QRadioButton>("rbXLSSeriesDataRangeCustom")->isChecked());
    EXPECT_FALSE(seriesColumn->isEnabled());
    // The name is added to the message so that a failure tells which of the four edits it was.
    for (const char* name :
         {"edXLSSeriesCol1", "edXLSSeriesRow1", "edXLSSeriesCol2", "edXLSSeriesRow2"})
        EXPECT_TRUE(f.child<QLineEdit>(name)->isEnabled()) << name;
    // The reloaded edit shows the stored 2, not the 258 that was typed.
    EXPECT_EQ(f.child<QLineEdit>("edXLSSeriesCol1")->text(), QStringLiteral("2"));
    // So does the chart, with what was typed.
    f.click(chartNode);
    EXPECT_EQ(title->text(), QStringLiteral("Sales"));
    EXPECT_EQ(x1->text(), QStringLiteral("44"));
    EXPECT_EQ(style->currentText(), QStringLiteral("Bar 3D"));
    EXPECT_TRUE(f.child<QRadioButton>("rbXLSChartCategoryLabelCustom")->isChecked());
    // The box is disabled now, but the column chosen before the switch to a range is still shown
    // in it.
    EXPECT_EQ(categoryColumn->currentText(), QStringLiteral("name"));
    EXPECT_FALSE(f.child<QCheckBox>("chXLSChartShowLegend")->isChecked());

    // Deleting a series selects the one in its place, the last one the folder.
    f.click(seriesFolder->child(0));
    del->click();
    chartNode = f.folder(Kind::Charts)->child(0);
    seriesFolder = chartNode->child(0);
    ASSERT_EQ(seriesFolder->childCount(), 1);
    EXPECT_EQ(seriesFolder->child(0)->text(0), QStringLiteral("Series_2"));
    EXPECT_TRUE(seriesFolder->child(0)->isSelected());
    // The data moved up together with the node: the title typed for the second series is now found
    // at index 0.
    EXPECT_EQ(chart.series[0].title, QStringLiteral("Fixed"));
    // With no series left to take the place, the selection falls back to the Series folder, which
    // cannot be deleted itself, so the Delete button goes off.
    del->click();
    seriesFolder = f.folder(Kind::Charts)->child(0)->child(0);
    EXPECT_TRUE(seriesFolder->isSelected());
    EXPECT_EQ(seriesFolder->childCount(), 0);
    EXPECT_FALSE(del->isEnabled());
    // The chart goes with the folder.
    f.click(f.folder(Kind::Charts)->child(0));
    // After this click the reference to the chart no longer points at a live item, so the checks
    // below use only the tree and the view.
    del->click();
    EXPECT_TRUE(f.tree.nodes(Kind::Charts).isEmpty());
    EXPECT_TRUE(f.folder(Kind::Charts)->isSelected());
}

// Goes through the note format controls, where buttons of a group exclude each other, and then
// through a cell whose caption and enabled edits follow its values.
TEST(XlsExtensionsPage, NotesAndCells)
{
    PageFixture f;
    f.click(f.folder(Kind::Notes));
    auto* add = f.child<QToolButton>("tbtAddXLSExtension");
    auto* del = f.child<QToolButton>("tbtDelXLSExtension");
    EXPECT_FALSE(del->isEnabled());
    add->click();
    EXPECT_TRUE(del->isEnabled());
    QTest::keyClicks(f.child<QPlainTextEdit>("mmXLSNoteLines"), QStringLiteral("one"));
    const auto& note = std::get<XlsNote>(f.tree.nodes(Kind::Notes)[0].item);
    EXPECT_EQ(note.text(), QStringLiteral("one"));
    // Gradient kinds only with "Gradient".
    auto* diagonal = f.child<QRadioButton>("rbXLSNoteGradientDiagonalUp");
    EXPECT_FALSE(diagonal->isEnabled());
    f.child<QRadioButton>("rbXLSNoteGradient")->click();
    EXPECT_TRUE(diagonal->isEnabled());
    diagonal->click();
    EXPECT_EQ(note.format.fillType, XlsNoteFillType::Gradient);
    EXPECT_EQ(note.format.gradient, XlsNoteGradient::DiagonalUp);
    f.child<QRadioButton>("rbXLSNoteSolid")->click();
    EXPECT_FALSE(diagonal->isEnabled());
    // Setting the value emits valueChanged() just as dragging the slider does, so the stored
    // number and the label both follow.
    f.child<QSlider>("trXLSNoteTransparency")->setValue(40);
    EXPECT_EQ(note.format.transparency, 40);
    EXPECT_EQ(f.child<QLabel>("laXLSNoteTransparency")->text(),
              QStringLiteral("Transparency - 40%"));
    // Underline and alignment buttons: one of a group or none.
    auto* doubleUnderline = f.child<QToolButton>("bXLSNoteUnderline_2");
    doubleUnderline->click();
    EXPECT_EQ(note.format.font.underline, XlsFontUnderline::Double);
    // Pressing another underline button replaces the first one, and pressing the same button again
    // takes the underline off.
    f.child<QToolButton>("bXLSNoteUnderline_1")->click();
    EXPECT_EQ(note.format.font.underline, XlsFontUnderline::SingleAccounting);
    EXPECT_FALSE(doubleUnderline->isChecked());
    f.child<QToolButton>("bXLSNoteUnderline_1")->click();
    EXPECT_EQ(note.format.font.underline, XlsFontUnderline::None);
    f.child<QToolButton>("bXLSNoteHorizontal_1")->click();
    EXPECT_EQ(note.format.alignment.horizontal, XlsHorizontalAlignment::Center);
    auto* bottom = f.child<QToolButton>("bXLSNoteVertical_2");
    bottom->click();
    EXPECT_EQ(note.format.alignment.vertical, XlsVerticalAlignment::Bottom);
    // The second press does not clear the button as it does for the underline: the note always
    // keeps a vertical alignment.
    bottom->click();
    EXPECT_TRUE(bottom->isChecked());
    EXPECT_EQ(note.format.alignment.vertical, XlsVerticalAlignment::Bottom);
    // Text that is no number leaves the size at 8, not at 0 as in the row and column edits, so the
    // font stays usable.
    f.type("cbXLSNoteFontSize", QStringLiteral("big"));
    EXPECT_EQ(note.format.font.size, 8);
    // Deleting the only note selects the folder and disables Delete.
    del->click();
    EXPECT_TRUE(f.tree.nodes(Kind::Notes).isEmpty());
    EXPECT_TRUE(f.folder(Kind::Notes)->isSelected());
    EXPECT_FALSE(del->isEnabled());

    // A new cell is captioned with column 0 and row 0 and follows its column and row.
    f.click(f.folder(Kind::Cells));
    add->click();
    EXPECT_EQ(f.folder(Kind::Cells)->child(0)->text(0), QStringLiteral("Cell(Col: 0 Row: 0)"));
    f.type("edXLSCellCol", QStringLiteral("2"));
    f.type("edXLSCellRow", QStringLiteral("5"));
    EXPECT_EQ(f.folder(Kind::Cells)->child(0)->text(0), QStringLiteral("Cell(Col: 2 Row: 5)"));
    auto* type = f.child<QComboBox>("cbXLSCellType");
    auto* dateFormat = f.child<QLineEdit>("edXLSCellDateTimeFormat");
    auto* numericFormat = f.child<QLineEdit>("edXLSCellNumericFormat");
    EXPECT_EQ(type->currentText(), QStringLiteral("String"));
    EXPECT_FALSE(dateFormat->isEnabled());
    // setCurrentIndex() does not emit activated(), the signal for a choice made by the user, so it
    // is sent by hand right after.
    type->setCurrentIndex(1);
    emit type->activated(1);
    EXPECT_TRUE(dateFormat->isEnabled());
    EXPECT_FALSE(numericFormat->isEnabled());
    // A text that is no date is stored as the current time, so the value can only be checked
    // against a window. One second is allowed on each side, in case the stored time is cut to
    // whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    auto* value = f.child<QLineEdit>("edXLSCellValue");
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("tomorrow"));
    const auto& cell = std::get<XlsCell>(f.tree.nodes(Kind::Cells)[0].item);
    EXPECT_EQ(cell.cellType(), XlsCellType::DateTime);
    const QDateTime held = cell.value().toDateTime();
    EXPECT_GE(held, before);
    EXPECT_LE(held, QDateTime::currentDateTime().addSecs(1));
}

// Checks that the one set of format tabs moves between the data format page and the cell editor,
// that its edits go to the selected cell while it is there, and that the cell's format reaches the
// writer.
TEST(XlsExtensionsPage, TheExtraCellsFormatIsEditedWithTheFormatTabsOfTheDialog)
{
    QList<DialogColumn> columns;
    for (const char* name : {"id", "name"}) {
        DialogColumn c;
        c.name = c.caption = QLatin1String(name);
        columns << c;
    }
    ExportDialog dialog(ExportDialogSettings(), columns, {});
    // The format is chosen before anything else because createWriter() at the end must give the
    // Excel writer.
    dialog.chooseFormat(ExportFormat::Xls);
    dialog.show();
    auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("Pages"));
    // Both the outer and the inner tab are brought to the front, since the tree must be visible
    // and laid out for the mouse click to land.
    pages->setCurrentWidget(dialog.findChild<QWidget*>(QStringLiteral("tshXLS")));
    auto* xlsTabs = dialog.findChild<QTabWidget*>(QStringLiteral("pcXLS"));
    auto* extensions = dialog.findChild<XlsExtensionsPage*>();
    ASSERT_NE(extensions, nullptr);
    xlsTabs->setCurrentWidget(extensions);
    auto* view = extensions->findChild<QTreeWidget*>(QStringLiteral("tvXLSExtensions"));
    // Only an exact caption matches, so "Merged Cells" is not taken. value(0) gives null for an
    // empty result, which the next check catches.
    QTreeWidgetItem* cells = view->findItems(QStringLiteral("Cells"), Qt::MatchExactly).value(0);
    ASSERT_NE(cells, nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(cells).center());
    extensions->findChild<QToolButton*>(QStringLiteral("tbtAddXLSExtension"))->click();
    // The font, border and fill tabs sit in the cell editor after its Base tab.
    auto* cellTabs = dialog.findChild<QTabWidget*>(QStringLiteral("pcXLSCells"));
    // The cell editor's own Base tab and the three that moved in make four.
    ASSERT_EQ(cellTabs->count(), 4);
    EXPECT_EQ(cellTabs->widget(1)->objectName(), QStringLiteral("tshXLSFont"));
    cellTabs->setCurrentIndex(1);
    auto* bold = dialog.findChild<QToolButton*>(QStringLiteral("btnFontBold"));
    // Being visible shows that the button really sits in the cell editor now, and not on the data
    // format page behind it.
    ASSERT_TRUE(bold->isVisible());
    bold->click();
    EXPECT_TRUE(std::get<XlsCell>(dialog.model().xlsExtensions().nodes(Kind::Cells)[0].item)
                    .format.font.bold);
    // The field and option formats stayed as they were.
    for (int r = 0; r < 2; ++r)
        EXPECT_FALSE(dialog.model().xlsFormats().format(XlsFormatLists::Fields, r).font.bold);

    // Back on the data format tab the tabs return there.
    xlsTabs->setCurrentIndex(0);
    // Only the Base tab is left here, and the data format page has its full four again.
    EXPECT_EQ(cellTabs->count(), 1);
    EXPECT_EQ(dialog.findChild<QTabWidget*>(QStringLiteral("pcXLSDataFormat"))->count(), 4);

    // The writer is built from the dialog's model, so this shows that the bold set in the tab is
    // carried into the exported cell.
    std::unique_ptr<Exporter> writer = dialog.model().createWriter();
    auto* xls = dynamic_cast<XlsExporter*>(writer.get());
    ASSERT_NE(xls, nullptr);
    ASSERT_EQ(xls->cells().size(), 1);
    EXPECT_TRUE(xls->cells()[0].format.font.bold);
}
