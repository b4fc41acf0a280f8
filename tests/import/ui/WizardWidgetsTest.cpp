/*
 * Checks the small widgets of the import wizard through their public calls and simulated mouse and
 * button input, with no import running. The progress window is fed codes with a number each, and
 * its labels are read back. The viewer tests turn character positions into pixels with arrowX,
 * click there, and compare the breaks, the selection and the emitted signals. The modal
 * replacement editor is answered by a DialogDriver handler, which has to be registered before the
 * call that opens the dialog, since that call returns only once the dialog has closed.
 */
#include "WidgetTestSupport.h"

#include "import/ImportTexts.h"
#include "import/ui/FixedWidthViewer.h"
#include "import/ui/ImportProgressDialog.h"
#include "import/ui/InfoPanel.h"
#include "import/ui/LoadingWindow.h"
#include "import/ui/ReplacementEditor.h"

#include <QCheckBox>
#include <QImage>
#include <QPixmap>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::importer;
using calvenor::test::DialogDriver;

// --- progress window ------------------------------------------------------------------------

TEST(ImportProgress, CodesDriveCountsStateAndBar)
{
    ImportProgressDialog dlg;
    dlg.show();
    EXPECT_EQ(dlg.valueText("Status"), QStringLiteral("Preparing..."));
    EXPECT_FALSE(dlg.progressVisible()); // total 0: no bar, no percentage
    dlg.message(ImportProgressDialog::State, ImportProgressDialog::Importing);
    // A total above zero is what makes the bar appear, and it is the divisor of the percentage.
    dlg.message(ImportProgressDialog::Total, 200);
    EXPECT_TRUE(dlg.progressVisible());
    for (int i = 0; i < 49; ++i)
        dlg.message(ImportProgressDialog::Record, 1);
    dlg.message(ImportProgressDialog::Errors, 3); // three errors, one step
    // The 49 record steps and the one error step make 50 of 200, so 25%. Processed adds the
    // amounts instead: 49 + 3 = 52.
    EXPECT_EQ(dlg.percentText(), QStringLiteral("25%"));
    EXPECT_EQ(dlg.valueText("Errors"), QStringLiteral("3"));
    EXPECT_EQ(dlg.valueText("Processed"), QStringLiteral("52"));
    EXPECT_EQ(dlg.valueText("Commited"), QStringLiteral("0")); // only on code 4
    dlg.message(ImportProgressDialog::Commit, 49);
    EXPECT_EQ(dlg.valueText("Commited"), QStringLiteral("49"));
    // The third argument ends up in Updated and the fourth in Deleted.
    dlg.addRecords(1, 0, 2, 1, 0);
    EXPECT_EQ(dlg.valueText("Updated"), QStringLiteral("2"));
    EXPECT_EQ(dlg.valueText("Deleted"), QStringLiteral("1"));
    // Ticks are called directly, so no real time has to pass: 90 of them read as one minute and
    // thirty seconds.
    for (int i = 0; i < 90; ++i)
        dlg.tick();
    EXPECT_EQ(dlg.valueText("Time"), QStringLiteral("0:01:30"));

    int cancels = 0;
    dlg.cancelImport = [&] { ++cancels; };
    // Until Finish arrives the button calls cancelImport. The dialog does not close by itself
    // here: the later messages still change it.
    dlg.button()->click();
    EXPECT_EQ(cancels, 1);
    dlg.message(ImportProgressDialog::State, ImportProgressDialog::Aborted);
    // Finish turns the button into OK and changes the title, but the status keeps the state sent
    // before it, so Aborted has to come first.
    dlg.message(ImportProgressDialog::Finish, 0);
    EXPECT_EQ(dlg.button()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Import finished"));
    EXPECT_EQ(dlg.valueText("Status"), QStringLiteral("Aborted"));
    dlg.button()->click(); // OK cancels nothing
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// --- fixed-width viewer ---------------------------------------------------------------------

namespace {

// Two lines of 19 characters with fields starting at 0, 4 and 14. The viewer is sized and shown
// before any test sends it mouse events.
struct ViewerFixture
{
    FixedWidthViewer viewer;
    ViewerFixture()
    {
        viewer.resize(400, 200);
        viewer.setLines(
            {QStringLiteral("0001Alice     12.50"), QStringLiteral("0002Bob        3.00")});
        viewer.show();
    }
    int x(int position) const { return viewer.arrowX(position); }
    void dclick(int px)
    {
        // Mouse events go to the viewport, the child that a scroll area draws its content on. The
        // height of 40 lies inside the 200 pixels of the fixture; only the horizontal place
        // varies.
        QTest::mouseDClick(viewer.viewport(), Qt::LeftButton, {}, QPoint(px, 40));
    }
    void click(int px) { QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, QPoint(px, 40)); }
};

} // namespace

TEST(FixedWidthViewer, BreaksAndSelectionByPositionAndMouse)
{
    ViewerFixture f;
    const int w = f.viewer.charWidth();
    f.viewer.addArrow(5);
    // Position 5 lies six character widths from the left edge, not five, so there is one width of
    // margin before the text.
    EXPECT_EQ(f.x(5), 6 * w);
    f.viewer.addArrow(15);
    // A selection is a start and a length: 5 and 10 cover the column between the breaks at 5 and
    // 15.
    f.viewer.setSelection(5, 10);
    int p = 0;
    int s = 0;
    f.viewer.getSelection(p, s);
    EXPECT_EQ(p, 5);
    EXPECT_EQ(s, 10);

    // A click on the selected column clears it; a click on another column selects that.
    QSignalSpy changed(&f.viewer, &FixedWidthViewer::selectionChanged);
    // Position 8 lies inside the selected column 5 to 15. The cleared selection reports -1 as its
    // start, and the same click repeated selects the column again.
    f.click(f.x(8));
    f.viewer.getSelection(p, s);
    EXPECT_EQ(p, -1);
    EXPECT_GE(changed.count(), 1);
    f.click(f.x(8));
    f.viewer.getSelection(p, s);
    EXPECT_EQ(p, 5);

    // Double clicks add a break at the snapped position, or remove the one under the mouse.
    f.dclick(f.x(4) + w / 3);
    // The click was a third of a character to the right of position 4 and still snapped back to 4.
    EXPECT_TRUE(f.viewer.arrows().contains(4));
    QSignalSpy deleted(&f.viewer, &FixedWidthViewer::arrowDeleted);
    // One pixel off the break still counts as on it, so this removes the break instead of adding a
    // second one. The signal carries the position removed.
    f.dclick(f.x(4) + 1);
    EXPECT_FALSE(f.viewer.arrows().contains(4));
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.first().value(0).toInt(), 4);
    const int before = int(f.viewer.arrows().size());
    f.dclick(w / 3); // left of the first character: no break
    EXPECT_EQ(f.viewer.arrows().size(), before);
}

TEST(FixedWidthViewer, DraggingMovesABreakAndDroppingOnAnotherRemovesIt)
{
    ViewerFixture f;
    f.viewer.addArrow(4);
    f.viewer.addArrow(10);
    f.viewer.addArrow(14);
    QSignalSpy moved(&f.viewer, &FixedWidthViewer::arrowMoved);
    QSignalSpy merged(&f.viewer, &FixedWidthViewer::arrowMerged);
    // The button stays down across both moves below, so they form one drag of the break at 10.
    QTest::mousePress(f.viewer.viewport(), Qt::LeftButton, {}, QPoint(f.x(10), 40));
    QTest::mouseMove(f.viewer.viewport(), QPoint(f.x(12), 40));
    // The number of move signals is left open; the last one has to carry the old position and then
    // the new one.
    ASSERT_GE(moved.count(), 1);
    EXPECT_EQ(moved.last().value(0).toInt(), 10);
    EXPECT_EQ(moved.last().value(1).toInt(), 12);
    // Reaching the break at 14 merges at once: the signal is counted before the button is
    // released.
    QTest::mouseMove(f.viewer.viewport(), QPoint(f.x(14), 40));
    EXPECT_EQ(merged.count(), 1);
    QTest::mouseRelease(f.viewer.viewport(), Qt::LeftButton, {}, QPoint(f.x(14), 40));
    // The dragged break is gone from 10 and from 12, and 14 is held once, not twice.
    EXPECT_EQ(f.viewer.arrows(), (QList<int>{4, 14}));
}

TEST(FixedWidthViewer, LoadsAtMostMaxLines)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("f.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 100; ++i)
        file.write("line " + QByteArray::number(i) + "\r\n");
    // Closing flushes the buffered lines to disk, so the viewer, which opens the file by name,
    // finds all 100.
    file.close();
    FixedWidthViewer viewer;
    viewer.loadFromFile(file.fileName());
    // Without a call to setMaxLines the limit is 20. The line ends are not part of the text, as
    // the first line shows.
    EXPECT_EQ(viewer.lines().size(), 20);
    EXPECT_EQ(viewer.lines().first(), QStringLiteral("line 0"));
    // Zero lifts the limit. The second load replaces the lines of the first: the count is 100, not
    // 120.
    viewer.setMaxLines(0);
    viewer.loadFromFile(file.fileName());
    EXPECT_EQ(viewer.lines().size(), 100);
    try {
        // A missing name is reported by an exception, not by an empty viewer. FAIL is reached only
        // when nothing was thrown.
        viewer.loadFromFile(QString());
        FAIL();
    } catch (const ImportError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("File name is not specified"));
    }
}

// --- info panel, loading window, replacement editor -----------------------------------------

TEST(InfoPanel, GapsSizeAndLook)
{
    InfoPanel panel;
    // A negative gap is not taken over; the panel reports 5.
    panel.setGapBitmap(-1);
    EXPECT_EQ(panel.gapBitmap(), 5);
    // An empty caption is held as one space, and the panel keeps the height of one text line plus
    // the gap above and below.
    panel.setCaption(QString());
    EXPECT_EQ(panel.caption(), QStringLiteral(" "));
    EXPECT_EQ(panel.height(), 2 * panel.gapVertical() + panel.fontMetrics().height());

    InfoPanel wrapped;
    // Auto size goes off before the geometry and the caption are set, so the long text cannot
    // change the 200 by 39 pixels. It has to wrap inside them.
    wrapped.setAutoSize(false);
    wrapped.setWordWrap(true);
    wrapped.setGeometry(6, 21, 200, 39);
    wrapped.setCaption(
        QStringLiteral("Double click to add or remove column separators. Click at "
                       "the area between separators to define the imported column."));
    EXPECT_EQ(wrapped.size(), QSize(200, 39));
    EXPECT_GT(wrapped.textRect().height(), wrapped.fontMetrics().height());
    wrapped.setEnabled(false);
    // Grabbing renders the widget, which runs the painting code for the disabled look. Only the
    // existence of the image is checked, not its pixels.
    const QImage image = wrapped.grab().toImage();
    EXPECT_FALSE(image.isNull());
}

TEST(LoadingWindow, LongPathsLoseInnerFolders)
{
    const QFontMetrics fm(QApplication::font());
    const QString shortPath = QStringLiteral("/a/b.mdb");
    // A path that fits into the 264 pixels comes back unchanged, without dots.
    EXPECT_EQ(LoadingWindow::elidePath(shortPath, fm, 264), shortPath);
    const QString longPath = QStringLiteral("/home/user/some/very/long/folder/names/that/do/not/"
                                            "fit/at/all/database.mdb");
    const QString shown = LoadingWindow::elidePath(longPath, fm, 264);
    EXPECT_TRUE(shown.contains(QStringLiteral("...")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("database.mdb")));
    EXPECT_LE(fm.horizontalAdvance(shown), 264);
}

TEST(ReplacementEditor, AnEmptyTextToFindIsRefusedAndCancelChangesNothing)
{
    DialogDriver driver;
    bool firstPass = true;
    // The handler runs each time a dialog with this title opens, so firstPass tells the refused
    // and cancelled pass from the accepted one.
    driver.on(QStringLiteral("Replacement"), [&](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("edReplaceWith"))->setText(QStringLiteral("new"));
        if (firstPass) {
            firstPass = false;
            // OK with no text to find: the message shows and the editor stays.
            d->findChild<QPushButton*>(QStringLiteral("bOk"))->click();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("edReplaceWith"))->text(),
                      QStringLiteral("new"));
            d->reject();
            return;
        }
        d->findChild<QLineEdit*>(QStringLiteral("edTextToFind"))->setText(QStringLiteral("old"));
        d->findChild<QCheckBox*>(QStringLiteral("chIgnoreCase"))->setChecked(true);
        d->findChild<QPushButton*>(QStringLiteral("bOk"))->click();
    });
    QString find;
    QString replace = QStringLiteral("keep");
    bool ignore = false;
    // After the cancel the typed "new" must not reach the caller: replace still holds "keep".
    EXPECT_FALSE(ReplacementEditor::editReplacement(find, replace, ignore));
    EXPECT_EQ(replace, QStringLiteral("keep"));
    EXPECT_EQ(driver.errors, QStringList{QStringLiteral("Text to find must be defined")});
    // Only an accepted dialog writes to the three arguments, and it writes all of them.
    EXPECT_TRUE(ReplacementEditor::editReplacement(find, replace, ignore));
    EXPECT_EQ(find, QStringLiteral("old"));
    EXPECT_EQ(replace, QStringLiteral("new"));
    EXPECT_TRUE(ignore);
}
