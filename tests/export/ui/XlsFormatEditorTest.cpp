// The Excel "Data format" tab as a user drives it: rows selected with the mouse, colours
// chosen in the palette picker, the sample cell painted in them, strip styles added.
#include "export/XlsFormatLists.h"
#include "export/ui/XlsColorPicker.h"
#include "export/ui/XlsFormatEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace calvenor::exporter;
using List = XlsFormatLists::List;

namespace {

// Swatches lie in squares of 22 pixels, eight to a row, and 11 leads to the middle. Cell 26 is
// column 2 of row 3, which gives the point (55, 77).
QPoint centreOf(int cell)
{
    return QPoint(22 * (cell % 8) + 11, 22 * (cell / 8) + 11);
}

// Presses `button`; the palette picker it opens gets a click on `cell` and OK.
void chooseInPicker(QToolButton* button, int cell)
{
    bool seen = false;
    // The timer is set before the button is pressed because the press does not return until the
    // modal picker closes. The picker's own event loop then runs this function.
    QTimer::singleShot(0, [&seen, cell] {
        auto* picker = qobject_cast<XlsColorPicker*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        seen = true;
        QTest::mouseClick(picker->grid(), Qt::LeftButton, {}, centreOf(cell));
        picker->findChild<QPushButton*>(QStringLiteral("bOk"))->click();
    });
    button->click();
    // Fails when the press opened no picker, which the clicks in the timer could not report by
    // themselves.
    EXPECT_TRUE(seen);
}

// Clicks a top-level row, with Ctrl or Shift if given. When the row is missing, the assertion
// leaves only this helper, and the test itself goes on.
void clickRow(QTreeWidget* tree, int row, Qt::KeyboardModifiers mods = {})
{
    QTreeWidgetItem* item = tree->topLevelItem(row);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, mods, tree->visualItemRect(item).center());
}

// Drops the alpha byte, so an opaque white pixel 0xFFFFFFFF compares equal to the plain colour
// 0xFFFFFF.
QRgb rgbAt(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

// Holds an editor on format lists of its own. The tests work the widgets and read the lists, or
// change the lists and refresh the editor.
struct EditorFixture
{
    EditorFixture()
    {
        // Three columns give the Fields list its rows 0 to 2. Columns and options are set before
        // the editor is built, so it finds its lists filled.
        lists.setColumns({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("born")},
                         {false, false, false});
        lists.setOptions(XlsOptions());
        editor = std::make_unique<XlsFormatEditor>(lists);
        editor->resize(900, 500);
        editor->show();
        fields = editor->findChild<QTreeWidget*>(QStringLiteral("lstXLSFields"));
    }
    template <typename T> T* child(const char* name)
    {
        return editor->findChild<T*>(QLatin1String(name));
    }
    // Declared before the editor and therefore destroyed after it, since the editor works on these
    // lists.
    XlsFormatLists lists;
    std::unique_ptr<XlsFormatEditor> editor;
    QTreeWidget* fields = nullptr;
};

} // namespace

// Follows one field's format through fill, border and font, comparing the stored format with the
// pixels of the sample cell. Every image is a snapshot, so the sample has to be grabbed again
// after each change.
TEST(XlsFormatEditor, SampleCellShowsTheChosenFillFontAndBorders)
{
    EditorFixture f;
    ASSERT_NE(f.fields, nullptr);
    ASSERT_EQ(f.fields->topLevelItemCount(), 3);
    // Without a row there is nothing to edit.
    EXPECT_FALSE(f.child<QToolButton>("btnFillBackground")->isEnabled());
    clickRow(f.fields, 1);
    EXPECT_EQ(f.lists.currentRow(), 1);

    // A red background: the pattern becomes solid and the sample is red.
    chooseInPicker(f.child<QToolButton>("btnFillBackground"), int(clrRed));
    EXPECT_EQ(f.lists.format(List::Fields, 1).fill.background, clrRed);
    EXPECT_EQ(f.lists.format(List::Fields, 1).fill.pattern, XlsPattern::Solid);
    EXPECT_EQ(f.child<QComboBox>("cmbPattern")->currentIndex(), 1);
    XlsSampleCell* sample = f.editor->sample();
    QImage img = sample->grab().toImage();
    // Both points lie close to the edge, away from the text in the middle, so they show the fill
    // alone.
    EXPECT_EQ(rgbAt(img, 1, sample->height() / 2), xlsColorRgb(clrRed));
    EXPECT_EQ(rgbAt(img, sample->width() - 2, 1), xlsColorRgb(clrRed));

    // A blue top border drawn two pixels inside the edge, in blue.
    f.child<QToolButton>("btnBorderTop")->click();
    // Pressing the button gives the border a thin line first. The colour chosen next can only be
    // seen because the border then has a style.
    EXPECT_EQ(f.lists.format(List::Fields, 1).borders.top.style, XlsBorderStyle::Thin);
    EXPECT_EQ(f.child<QComboBox>("cmbBorderTop")->currentIndex(), 1);
    chooseInPicker(f.child<QToolButton>("btnBorderTopColor"), int(clrBlue));
    img = sample->grab().toImage();
    EXPECT_EQ(rgbAt(img, sample->width() / 2, 2), xlsColorRgb(clrBlue));

    // Yellow text: some pixels of the sample are yellow now, none before.
    auto countOf = [](const QImage& image, QRgb rgb) {
        // Each comparison adds 1 for a pixel of exactly this colour and 0 for others, so the
        // blended edges of smoothed letters are not counted.
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += rgbAt(image, x, y) == rgb;
        return n;
    };
    EXPECT_EQ(countOf(img, xlsColorRgb(clrYellow)), 0);
    chooseInPicker(f.child<QToolButton>("btnFontColor"), int(clrYellow));
    EXPECT_EQ(f.lists.format(List::Fields, 1).font.color, clrYellow);
    // Only a lower bound is checked, because the exact number of pixels depends on the font and
    // its smoothing.
    EXPECT_GT(countOf(sample->grab().toImage(), xlsColorRgb(clrYellow)), 10);

    // Pattern "None" on the red background makes it white again.
    auto* pattern = f.child<QComboBox>("cmbPattern");
    pattern->setCurrentIndex(0);
    // Sent by hand because setCurrentIndex() does not emit activated(), the signal for a user's
    // choice.
    emit pattern->activated(0);
    EXPECT_EQ(f.lists.format(List::Fields, 1).fill.background, clrWhite);
    img = sample->grab().toImage();
    EXPECT_EQ(rgbAt(img, 1, sample->height() / 2), 0xFFFFFFu);
    // The other rows kept their look.
    EXPECT_TRUE(f.lists.format(List::Fields, 0).isDefaultFormat());
}

// Checks that an edit changes only the attribute it is for, in every selected row, and that the
// two reset buttons differ in reach: one takes the selected rows, the other the whole list.
TEST(XlsFormatEditor, SeveralRowsTakeOneEditAndResetTogether)
{
    EditorFixture f;
    // These two formats are changed behind the editor's back, so refresh() must follow before the
    // rows are clicked. They make the selected rows differ in one font attribute each.
    f.lists.format(List::Fields, 0).font.italic = true;
    f.lists.format(List::Fields, 2).font.name = QStringLiteral("Courier");
    f.editor->refresh();
    clickRow(f.fields, 0);
    // Ctrl adds row 2 to the selection and leaves row 1 out, which later serves as the untouched
    // row.
    clickRow(f.fields, 2, Qt::ControlModifier);
    EXPECT_EQ(f.lists.selectedRows(List::Fields), (QList<int>{0, 2}));
    EXPECT_EQ(f.child<QPushButton>("btnXLSResetItem")->text(), QStringLiteral("Reset selected"));
    // Different font names: the box shows none.
    EXPECT_EQ(f.child<QComboBox>("cbxXLSFont")->currentIndex(), -1);

    auto* size = f.child<QComboBox>("cbxXLSFontSize");
    size->lineEdit()->selectAll();
    // The size is typed without Enter, so it must be stored as the text changes.
    QTest::keyClicks(size->lineEdit(), QStringLiteral("16"));
    f.child<QToolButton>("btnFontBold")->click();
    for (int r : {0, 2}) {
        EXPECT_EQ(f.lists.format(List::Fields, r).font.size, 16) << r;
        EXPECT_TRUE(f.lists.format(List::Fields, r).font.bold) << r;
    }
    // What the rows did not share stays different: row 0 keeps its italic and row 2 its font name.
    EXPECT_TRUE(f.lists.format(List::Fields, 0).font.italic);
    EXPECT_FALSE(f.lists.format(List::Fields, 2).font.italic);
    EXPECT_EQ(f.lists.format(List::Fields, 2).font.name, QStringLiteral("Courier"));
    EXPECT_EQ(f.lists.format(List::Fields, 1).font.size, 10);

    // An aggregate for both.
    f.child<QRadioButton>("rgXLSFunction_1")->click();
    EXPECT_EQ(f.lists.fieldRows()[0].format.aggregate, XlsAggregate::Sum);
    EXPECT_EQ(f.lists.fieldRows()[2].format.aggregate, XlsAggregate::Sum);
    EXPECT_EQ(f.lists.fieldRows()[1].format.aggregate, XlsAggregate::None);

    f.child<QPushButton>("btnXLSResetItem")->click();
    for (int r : {0, 2})
        EXPECT_TRUE(f.lists.format(List::Fields, r).isDefaultFormat()) << r;
    EXPECT_EQ(f.lists.fieldRows()[0].format.aggregate, XlsAggregate::None);
    // The editor's box must follow the reset as well: it goes from 16 back to the default 10.
    EXPECT_EQ(size->currentText(), QStringLiteral("10"));

    // Reset all on the Options list, asked first; CAPTION stays bold.
    auto* tabs = f.child<QTabWidget>("pcXLSFormats");
    tabs->setCurrentIndex(1);
    auto* options = f.child<QTreeWidget>("lstXLSOptions");
    ASSERT_EQ(options->topLevelItemCount(), 5);
    EXPECT_EQ(options->topLevelItem(4)->text(0), QStringLiteral("HYPERLINK"));
    clickRow(options, 3);
    f.child<QToolButton>("btnFontItalic")->click();
    EXPECT_TRUE(f.lists.format(List::Options, 3).font.italic);
    int asked = 0;
    // Replaces the confirmation with one that says yes and counts, so no message box waits for an
    // answer and the test can tell it was asked exactly once.
    f.editor->setResetQuestion([&] {
        ++asked;
        return true;
    });
    f.child<QPushButton>("btnXLSResetAll")->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(f.lists.format(List::Options, 3).font.italic);
    // Reset brings back each row's own default rather than one plain format, and the default of
    // this row is bold.
    EXPECT_TRUE(f.lists.format(List::Options, 1).font.bold);
    EXPECT_TRUE(options->topLevelItem(3)->isSelected());
}

// Adds, formats and moves strip styles, checking that the selection, the stored rows and the
// sample stay on the same style.
TEST(XlsFormatEditor, StripStylesToolbar)
{
    EditorFixture f;
    f.child<QTabWidget>("pcXLSFormats")->setCurrentIndex(2);
    auto* styles = f.child<QTreeWidget>("lstXLSStyles");
    auto* del = f.child<QToolButton>("tbtDelXLSStyle");
    auto* save = f.child<QToolButton>("tbtSaveXLSStyle");
    // With no style in the list there is nothing to delete or save, so both buttons start
    // disabled.
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    f.child<QToolButton>("tbtAddXLSStyle")->click();
    f.child<QToolButton>("tbtAddXLSStyle")->click();
    ASSERT_EQ(styles->topLevelItemCount(), 2);
    EXPECT_EQ(styles->topLevelItem(1)->text(0), QStringLiteral("ITEM_2"));
    EXPECT_TRUE(styles->topLevelItem(1)->isSelected());
    EXPECT_TRUE(del->isEnabled());
    // The style added last is the selected one, so the green goes to index 1.
    chooseInPicker(f.child<QToolButton>("btnFillBackground"), int(clrGreen));
    EXPECT_EQ(f.lists.strips().rows()[1].style.fill.background, clrGreen);
    f.child<QToolButton>("tbtUpXLSStyle")->click();
    // Moving up carries the format along: green is now at index 0, and the selection follows it
    // there.
    EXPECT_EQ(f.lists.strips().rows()[0].style.fill.background, clrGreen);
    EXPECT_TRUE(styles->topLevelItem(0)->isSelected());
    // The sample follows the moved style.
    const QImage img = f.editor->sample()->grab().toImage();
    EXPECT_EQ(rgbAt(img, 1, 1), xlsColorRgb(clrGreen));
}
