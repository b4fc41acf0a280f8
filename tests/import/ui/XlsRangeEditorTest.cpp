// The range editor of the wizard's Excel page, driven through its controls.
#include "../TestPrint.h"
#include "WidgetTestSupport.h"

#include "import/ui/XlsRangeEditor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::importer;
using calvenor::test::DialogDriver;

namespace {

// The order matters: the tests pick a sheet by its index in the combo boxes, where index 1 is
// Notes by name and 2 by number.
const QStringList Sheets = {QStringLiteral("Data"), QStringLiteral("Notes")};

// Parsing yields a list of ranges; the texts used here hold one range each, closed by a semicolon,
// so the first entry is the whole result.
xls::MapRange parsed(const char* text)
{
    return xls::parseRangeMap(QLatin1String(text)).at(0);
}

// Finds a control by its object name, so renaming one in the dialog breaks these tests. EXPECT is
// used because ASSERT returns without a value and does not compile in a function that has to
// return one.
template <typename W> W* child(QWidget& w, const char* name)
{
    auto* c = w.findChild<W*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

void setText(QWidget& w, const char* name, const char* text)
{
    child<QLineEdit>(w, name)->setText(QLatin1String(text));
}

// Clicking a disabled button does nothing, so the state is asserted first; otherwise a choice that
// cannot be made would pass unnoticed. The assertion leaves only this helper, and the calling test
// goes on.
void check(QWidget& w, const char* name)
{
    auto* b = child<QRadioButton>(w, name);
    ASSERT_TRUE(b->isEnabled()) << name;
    b->click();
}

} // namespace

TEST(XlsRangeEditor, ShowsTheRangeAndEnablesByKind)
{
    XlsRangeEditor editor(Sheets);
    editor.setRange(parsed("A2-A10;"));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Range"));
    EXPECT_EQ(child<QComboBox>(editor, "cbRangeType")->currentText(), QStringLiteral("Col"));
    EXPECT_EQ(child<QLabel>(editor, "laColRowCell")->text(), QStringLiteral("Col"));
    EXPECT_EQ(child<QLineEdit>(editor, "edColRowCell")->text(), QStringLiteral("A"));
    EXPECT_TRUE(child<QRadioButton>(editor, "rbStartColRow")->isChecked());
    EXPECT_EQ(child<QRadioButton>(editor, "rbStartColRow")->text(), QStringLiteral("Start Row"));
    EXPECT_EQ(child<QLineEdit>(editor, "edStartColRow")->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLineEdit>(editor, "edFinishColRow")->text(), QStringLiteral("10"));
    // With both ends given, the direction follows from them, as 2 comes before 10, and there is
    // nothing to choose.
    EXPECT_FALSE(child<QGroupBox>(editor, "rgDirection")->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(editor, "rbSheetName")->isEnabled());
    EXPECT_EQ(child<QComboBox>(editor, "edSheetNumber")->count(), 2);
    EXPECT_EQ(child<QComboBox>(editor, "edSheetName")->itemText(1), QStringLiteral("Notes"));

    // An open finish has no number to compare with the start, so the user now has to choose the
    // direction, and the finish edit is of no use.
    check(editor, "rbFinishData");
    EXPECT_TRUE(child<QGroupBox>(editor, "rgDirection")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(editor, "edFinishColRow")->isEnabled());

    // A row range names its ends by columns.
    child<QComboBox>(editor, "cbRangeType")->setCurrentIndex(1);
    EXPECT_EQ(child<QRadioButton>(editor, "rbStartColRow")->text(), QStringLiteral("Start Col"));
    EXPECT_EQ(child<QRadioButton>(editor, "rgDirection_0")->text(), QStringLiteral("Right"));
    // A cell has neither ends nor a sheet of its own.
    child<QComboBox>(editor, "cbRangeType")->setCurrentIndex(2);
    // Index 2 is the cell kind; 0 is a column and 1 a row.
    EXPECT_FALSE(child<QGroupBox>(editor, "gbStartCondition")->isEnabled());
    EXPECT_FALSE(child<QGroupBox>(editor, "gbSheetType")->isEnabled());
}

// What OK makes of the controls, from the column range A2-A10 of the first sheet.
TEST(XlsRangeEditor, OkReadsTheControlsIntoTheRange)
{
    // One edit of a fresh dialog and what OK must make of it. The direction is compared on its own
    // because the text of a single cell, such as "B3;", does not show it.
    struct Case
    {
        const char* name;
        std::function<void(XlsRangeEditor&)> edit;
        const char* text;
        xls::RangeDirection direction;
    };
    const Case cases[] = {
        {"open finish, upwards from row 5",
         [](XlsRangeEditor& e) {
             // The finish is opened first, since that is what enables the direction buttons.
             // Running upwards, the open end is the start of the column, hence COLSTART in the
             // text.
             check(e, "rbFinishData");
             setText(e, "edStartColRow", "5");
             check(e, "rgDirection_1");
         },
         "A5-COLSTART;", xls::RangeDirection::Descending},
        {"start below the finish",
         [](XlsRangeEditor& e) {
             // No direction is chosen here: 7 lies below 3, so the range is descending by its
             // numbers alone.
             setText(e, "edStartColRow", "7");
             setText(e, "edFinishColRow", "3");
         },
         "A7-A3;", xls::RangeDirection::Descending},
        {"a cell in small letters",
         [](XlsRangeEditor& e) {
             child<QComboBox>(e, "cbRangeType")->setCurrentIndex(2);
             setText(e, "edColRowCell", "b3");
         },
         "B3;", xls::RangeDirection::None},
        {"a row whose ends are one column",
         [](XlsRangeEditor& e) {
             child<QComboBox>(e, "cbRangeType")->setCurrentIndex(1);
             // In a row range the edit holds the row number and the two ends are columns. "C" and
             // "c" are the same column, so the range shrinks to the single cell C4, which has no
             // direction.
             setText(e, "edColRowCell", "4");
             setText(e, "edStartColRow", "C");
             setText(e, "edFinishColRow", "c");
         },
         "C4;", xls::RangeDirection::None},
        {"a whole column on the sheet named Notes",
         [](XlsRangeEditor& e) {
             setText(e, "edColRowCell", "ab");
             check(e, "rbStartData");
             check(e, "rbFinishData");
             // The custom sheet has to be chosen before the name button, which is disabled until
             // then.
             check(e, "rbCustomSheet");
             check(e, "rbSheetName");
             child<QComboBox>(e, "edSheetName")->setCurrentIndex(1);
         },
         "[Notes]AB-COLFINISH;", xls::RangeDirection::Ascending},
        {"a row on sheet number 2",
         [](XlsRangeEditor& e) {
             // B comes before D, so the range ascends. The second entry of the number box is sheet
             // 2, written as ":2" to tell it from a sheet name.
             child<QComboBox>(e, "cbRangeType")->setCurrentIndex(1);
             setText(e, "edColRowCell", "3");
             setText(e, "edStartColRow", "B");
             setText(e, "edFinishColRow", "D");
             check(e, "rbCustomSheet");
             check(e, "rbSheetNumber");
             child<QComboBox>(e, "edSheetNumber")->setCurrentIndex(1);
         },
         "[:2]B3-D3;", xls::RangeDirection::Ascending},
    };
    for (const Case& c : cases) {
        XlsRangeEditor editor(Sheets);
        // Every case starts from the same range, so controls it leaves alone keep their values:
        // the first case never sets the column and still gets A.
        editor.setRange(parsed("A2-A10;"));
        c.edit(editor);
        // The dialog is not shown here; a programmatic click works on a hidden button as long as
        // it is enabled.
        child<QPushButton>(editor, "bOk")->click();
        EXPECT_EQ(editor.result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(editor.range().text(), QLatin1String(c.text)) << c.name;
        EXPECT_EQ(editor.range().direction, c.direction) << c.name;
        // What the dialog gives back reads back the same from its text (sheet names in capitals).
        EXPECT_EQ(xls::parseRangeMap(editor.range().text()).at(0).text(),
                  editor.range().text().toUpper());
    }
}

// Each case spoils one edit and expects OK to report it, keep the dialog open and put the focus on
// that edit. Positions in the messages count from 1: in "A1" the digit is at position 2. Two
// letters pass as a column in the test above, three are too long.
TEST(XlsRangeEditor, ParseErrorsKeepTheDialogOpenOnTheEdit)
{
    struct Case
    {
        int type;
        const char* edit;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {0, "edColRowCell", "", "Col is empty"},
        {0, "edColRowCell", "A1", "Letter expected but 1 found (position 2)"},
        {0, "edStartColRow", "x", "Number expected but x found (position 1)"},
        {1, "edColRowCell", "", "Row is empty"},
        {2, "edColRowCell", "", "Cell is empty"},
        {0, "edColRowCell", "ABC", "So long col definition"},
    };
    for (const Case& c : cases) {
        // A new driver for each case keeps the messages apart, so exactly one is expected below.
        // It has to exist before OK is clicked, as it collects the message.
        DialogDriver driver;
        XlsRangeEditor editor(Sheets);
        editor.setRange(parsed("A2-A10;"));
        // Shown this time, because the test asks whether the dialog is still visible after OK.
        editor.show();
        child<QComboBox>(editor, "cbRangeType")->setCurrentIndex(c.type);
        setText(editor, c.edit, c.text);
        child<QPushButton>(editor, "bOk")->click();
        EXPECT_TRUE(editor.isVisible()) << c.message;
        EXPECT_NE(editor.result(), QDialog::Accepted) << c.message;
        // Asserted, not just expected, since the next check reads the first entry.
        ASSERT_EQ(driver.errors.size(), 1) << c.message;
        EXPECT_TRUE(driver.errors[0].contains(QLatin1String(c.message)))
            << driver.errors[0].toStdString();
        // focusWidget() gives the child of this dialog that last took the focus, even when its
        // window is not the active one.
        EXPECT_EQ(editor.focusWidget(), child<QLineEdit>(editor, c.edit)) << c.message;
    }
}

TEST(XlsRangeEditor, CancelLeavesTheRange)
{
    DialogDriver driver;
    driver.on(QStringLiteral("Range"), [](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("edColRowCell"))->setText(QStringLiteral("C"));
        d->findChild<QPushButton*>(QStringLiteral("bCancel"))->click();
    });
    // Parsing puts the sheet name in capitals, so an untouched range reads back as NOTES.
    xls::MapRange range = parsed("[Notes]A2-A10;");
    EXPECT_FALSE(XlsRangeEditor::editRange(range, Sheets));
    EXPECT_EQ(range.text(), QStringLiteral("[NOTES]A2-A10;"));
    // A second handler for the same title takes the place of the first, so this time the dialog
    // ends with OK.
    driver.on(QStringLiteral("Range"), [](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("edColRowCell"))->setText(QStringLiteral("C"));
        d->findChild<QPushButton*>(QStringLiteral("bOk"))->click();
    });
    // The range still holds NOTES, which is matched to the entry Notes without regard to case.
    // Only the column was edited, so rows 2 to 10 stay.
    EXPECT_TRUE(XlsRangeEditor::editRange(range, Sheets));
    // The sheet is the workbook's own name for it.
    EXPECT_EQ(range.text(), QStringLiteral("[Notes]C2-C10;"));
}
