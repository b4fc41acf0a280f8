// The palette colour picker as a user drives it: swatches painted, pressed, double-clicked and
// hovered.
#include "export/ui/XlsColorPicker.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace calvenor::exporter;

namespace {

QPoint centreOf(int cell)
{
    return QPoint(22 * (cell % 8) + 11, 22 * (cell / 8) + 11);
}

// Runs `drive` on the modal picker once it is shown.
void whenShown(const std::function<void(XlsColorPicker&)>& drive)
{
    QTimer::singleShot(0, [drive] {
        auto* picker = qobject_cast<XlsColorPicker*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        drive(*picker);
    });
}

TEST(XlsColorPicker, PaintsTheSwatchesInThePaletteColours)
{
    XlsColorPicker picker(clrBlue);
    picker.show();
    XlsColorGrid* grid = picker.findChild<XlsColorGrid*>(QStringLiteral("pbColors"));
    ASSERT_EQ(grid, picker.grid());
    EXPECT_EQ(grid->size(), QSize(177, 110));
    const QImage img = grid->grab().toImage();
    for (int cell : {0, 9, 13, 16, 26, 35, 39}) {
        const QPoint c = centreOf(cell);
        EXPECT_EQ(img.pixelColor(c).rgb() & 0xFFFFFF, xlsColorRgb(XlsColor(cell)))
            << "cell " << cell;
        // The black outline of the 16-pixel swatch.
        EXPECT_EQ(img.pixelColor(c.x() - 8, c.y()).rgb() & 0xFFFFFF, 0u) << "cell " << cell;
    }
    // Blue is the sixth swatch of the second row: its square has the sunken frame.
    ASSERT_EQ(int(clrBlue), 13);
    const QRgb face = grid->palette().button().color().rgb();
    const QRgb dark = grid->palette().dark().color().rgb();
    EXPECT_EQ(img.pixel(22 * 5 + 5, 22 * 1), dark);
    EXPECT_EQ(img.pixel(22 * 5, 22 * 1 + 5), dark);
    EXPECT_EQ(img.pixel(22 * 4 + 5, 22 * 1), face);

    // Pressing another swatch moves the frame.
    QTest::mouseClick(grid, Qt::LeftButton, {}, centreOf(26));
    EXPECT_EQ(grid->selected(), 26);
    const QImage after = grid->grab().toImage();
    EXPECT_EQ(after.pixel(22 * 5 + 5, 22 * 1), face);
    EXPECT_EQ(after.pixel(22 * 2 + 5, 22 * 3), dark);
    EXPECT_EQ(picker.color(), XlsColor(26));
}

TEST(XlsColorPicker, OkTakesTheChosenColourCancelKeepsTheOld)
{
    whenShown([](XlsColorPicker& p) {
        QTest::mouseClick(p.grid(), Qt::LeftButton, {}, centreOf(3));
        p.findChild<QPushButton*>(QStringLiteral("bCancel"))->click();
    });
    EXPECT_EQ(XlsColorPicker::choose(clrBlue), clrBlue);

    whenShown([](XlsColorPicker& p) {
        EXPECT_EQ(p.grid()->selected(), 13);
        QTest::mouseClick(p.grid(), Qt::LeftButton, {}, centreOf(3));
        p.findChild<QPushButton*>(QStringLiteral("bOk"))->click();
    });
    EXPECT_EQ(XlsColorPicker::choose(clrBlue), XlsColor(3));

    // An index past the swatches shown (the custom colours 40-55) stays when OK is pressed
    // without a click, and a click still chooses a swatch.
    for (int index : {40, 47, 55}) {
        whenShown(
            [](XlsColorPicker& p) { p.findChild<QPushButton*>(QStringLiteral("bOk"))->click(); });
        EXPECT_EQ(XlsColorPicker::choose(XlsColor(index)), XlsColor(index));
    }
    whenShown([](XlsColorPicker& p) {
        QTest::mouseClick(p.grid(), Qt::LeftButton, {}, centreOf(0));
        p.findChild<QPushButton*>(QStringLiteral("bOk"))->click();
    });
    EXPECT_EQ(XlsColorPicker::choose(XlsColor(50)), XlsColor(0));

    // A double click on the first swatch of the fifth row closes the window with it.
    whenShown(
        [](XlsColorPicker& p) { QTest::mouseDClick(p.grid(), Qt::LeftButton, {}, centreOf(32)); });
    EXPECT_EQ(XlsColorPicker::choose(clrBlue), XlsColor(32));
}

TEST(XlsColorPicker, HintNamesTheColourUnderThePointer)
{
    XlsColorPicker picker(clrBlack);
    picker.show();
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Choose a color"));
    XlsColorGrid* grid = picker.grid();
    QTest::mouseMove(grid, centreOf(35));
    EXPECT_EQ(grid->toolTip(), QStringLiteral("Liht Green"));
    QTest::mouseMove(grid, centreOf(0));
    EXPECT_EQ(grid->toolTip(), QStringLiteral("Black"));
    // The pixel column past the grid selects nothing.
    EXPECT_EQ(XlsColorGrid::cellAt(QPoint(176, 5)), -1);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(176, 5));
    EXPECT_EQ(grid->selected(), 0);
}

} // namespace
