// The Excel extensions tab as a user drives it: nodes added and deleted in the tree, the item
// editors writing into the selected item, and the extra cell's format edited with the format
// editor's tabs inside the export dialog.
#include "export/ExportTexts.h"
#include "export/XlsExtensionTree.h"
#include "export/ui/ExportDialog.h"
#include "export/ui/XlsExtensionsPage.h"
#include "export/xls/XlsExporter.h"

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

using namespace calvenor::exporter;
using Kind = XlsExtensionTree::Kind;

namespace {

struct PageFixture
{
    PageFixture()
    {
        page = std::make_unique<XlsExtensionsPage>(tree);
        page->resize(900, 600);
        page->show();
        view = page->findChild<QTreeWidget*>(QStringLiteral("tvXLSExtensions"));
    }
    template <typename T> T* child(const char* name)
    {
        return page->findChild<T*>(QLatin1String(name));
    }
    void click(QTreeWidgetItem* item)
    {
        view->scrollToItem(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualItemRect(item).center());
    }
    QTreeWidgetItem* folder(Kind kind) { return view->topLevelItem(int(kind)); }
    // Types into a whole-number edit and leaves it with Enter.
    void type(const char* name, const QString& text)
    {
        auto* e = child<QLineEdit>(name);
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    XlsExtensionTree tree;
    std::unique_ptr<XlsExtensionsPage> page;
    QTreeWidget* view = nullptr;
};

} // namespace

TEST(XlsExtensionsPage, HyperlinksAndMergedRangesThroughTheirEditors)
{
    PageFixture f;
    ASSERT_EQ(f.view->topLevelItemCount(), 4);
    EXPECT_EQ(f.folder(Kind::Hyperlinks)->text(0), QStringLiteral("Hyperlinks"));
    f.click(f.folder(Kind::Hyperlinks));
    auto* add = f.child<QToolButton>("tbtAddXLSExtension");
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add hyperlink"));
    // A folder shows its page disabled.
    EXPECT_FALSE(f.child<QLineEdit>("edXLSHyperlinkRow")->isEnabled());
    add->click();
    add->click();
    add->click();
    ASSERT_EQ(f.folder(Kind::Hyperlinks)->childCount(), 3);
    // The middle one goes; a new one takes its number.
    f.click(f.folder(Kind::Hyperlinks)->child(1));
    f.child<QToolButton>("tbtDelXLSExtension")->click();
    EXPECT_EQ(f.folder(Kind::Hyperlinks)->child(1)->text(0), QStringLiteral("Hyperlink_3"));
    EXPECT_TRUE(f.folder(Kind::Hyperlinks)->child(1)->isSelected());
    add->click();
    EXPECT_EQ(f.folder(Kind::Hyperlinks)->child(2)->text(0), QStringLiteral("Hyperlink_2"));

    // Row -1 is kept to 16 bits; the title renames the node.
    f.type("edXLSHyperlinkRow", QStringLiteral("-1"));
    const auto& link = std::get<XlsHyperlink>(f.tree.nodes(Kind::Hyperlinks)[2].item);
    EXPECT_EQ(link.row, 65535);
    EXPECT_EQ(f.child<QLineEdit>("edXLSHyperlinkRow")->text(), QStringLiteral("65535"));
    f.type("edXLSHyperlinkCol", QStringLiteral("3"));
    EXPECT_EQ(link.col, 3);
    auto* title = f.child<QLineEdit>("edXLSHyperlinkTitle");
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Home"));
    EXPECT_EQ(link.title, QStringLiteral("Home"));
    EXPECT_EQ(f.folder(Kind::Hyperlinks)->child(2)->text(0), QStringLiteral("Home"));
    QTest::keyClicks(f.child<QLineEdit>("edXLSHyperlinkTarget"), QStringLiteral("https://a.b/"));
    f.child<QRadioButton>("rgXLSHyperlinkStyle_1")->click();
    EXPECT_EQ(link.target, QStringLiteral("https://a.b/"));
    EXPECT_EQ(link.style, XlsHyperlinkStyle::LocalFile);

    // Merged cells: a text that is no number stores 0.
    f.click(f.folder(Kind::MergedCells));
    add->click();
    EXPECT_EQ(f.folder(Kind::MergedCells)->child(0)->text(0), QStringLiteral("Merged Cells 1"));
    f.type("edXLSMergedCellsFirstRow", QStringLiteral("7"));
    f.type("edXLSMergedCellsLastRow", QStringLiteral("70000"));
    f.type("edXLSMergedCellsFirstCol", QStringLiteral("abc"));
    const auto& merged = std::get<XlsMergedCells>(f.tree.nodes(Kind::MergedCells)[0].item);
    EXPECT_EQ(merged.firstRow, 7);
    EXPECT_EQ(merged.lastRow, 70000 - 65536);
    EXPECT_EQ(merged.firstCol, 0);
    EXPECT_EQ(f.child<QLineEdit>("edXLSMergedCellsFirstCol")->text(), QStringLiteral("0"));
}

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
    f.child<QSlider>("trXLSNoteTransparency")->setValue(40);
    EXPECT_EQ(note.format.transparency, 40);
    EXPECT_EQ(f.child<QLabel>("laXLSNoteTransparency")->text(),
              QStringLiteral("Transparency - 40%"));
    // Underline and alignment buttons: one of a group or none.
    auto* doubleUnderline = f.child<QToolButton>("bXLSNoteUnderline_2");
    doubleUnderline->click();
    EXPECT_EQ(note.format.font.underline, XlsFontUnderline::Double);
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
    bottom->click();
    EXPECT_TRUE(bottom->isChecked());
    EXPECT_EQ(note.format.alignment.vertical, XlsVerticalAlignment::Bottom);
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
    type->setCurrentIndex(1);
    emit type->activated(1);
    EXPECT_TRUE(dateFormat->isEnabled());
    EXPECT_FALSE(numericFormat->isEnabled());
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

TEST(XlsExtensionsPage, TheExtraCellsFormatIsEditedWithTheFormatTabsOfTheDialog)
{
    QList<DialogColumn> columns;
    for (const char* name : {"id", "name"}) {
        DialogColumn c;
        c.name = c.caption = QLatin1String(name);
        columns << c;
    }
    ExportDialog dialog(ExportDialogSettings(), columns, {});
    dialog.chooseFormat(ExportFormat::Xls);
    dialog.show();
    auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("Pages"));
    pages->setCurrentWidget(dialog.findChild<QWidget*>(QStringLiteral("tshXLS")));
    auto* xlsTabs = dialog.findChild<QTabWidget*>(QStringLiteral("pcXLS"));
    auto* extensions = dialog.findChild<XlsExtensionsPage*>();
    ASSERT_NE(extensions, nullptr);
    xlsTabs->setCurrentWidget(extensions);
    auto* view = extensions->findChild<QTreeWidget*>(QStringLiteral("tvXLSExtensions"));
    QTreeWidgetItem* cells = view->topLevelItem(int(Kind::Cells));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(cells).center());
    extensions->findChild<QToolButton*>(QStringLiteral("tbtAddXLSExtension"))->click();
    // The font, border and fill tabs sit in the cell editor after its Base tab.
    auto* cellTabs = dialog.findChild<QTabWidget*>(QStringLiteral("pcXLSCells"));
    ASSERT_EQ(cellTabs->count(), 4);
    EXPECT_EQ(cellTabs->widget(1)->objectName(), QStringLiteral("tshXLSFont"));
    cellTabs->setCurrentIndex(1);
    auto* bold = dialog.findChild<QToolButton*>(QStringLiteral("btnFontBold"));
    ASSERT_TRUE(bold->isVisible());
    bold->click();
    EXPECT_TRUE(std::get<XlsCell>(dialog.model().xlsExtensions().nodes(Kind::Cells)[0].item)
                    .format.font.bold);
    // The field and option formats stayed as they were.
    for (int r = 0; r < 2; ++r)
        EXPECT_FALSE(dialog.model().xlsFormats().format(XlsFormatLists::Fields, r).font.bold);

    // Back on the data format tab the tabs return there.
    xlsTabs->setCurrentIndex(0);
    EXPECT_EQ(cellTabs->count(), 1);
    EXPECT_EQ(dialog.findChild<QTabWidget*>(QStringLiteral("pcXLSDataFormat"))->count(), 4);

    std::unique_ptr<Exporter> writer = dialog.model().createWriter();
    auto* xls = dynamic_cast<XlsExporter*>(writer.get());
    ASSERT_NE(xls, nullptr);
    ASSERT_EQ(xls->cells().size(), 1);
    EXPECT_TRUE(xls->cells()[0].format.font.bold);
}
