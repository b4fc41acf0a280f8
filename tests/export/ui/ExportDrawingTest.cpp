// The dialog's drawing routines, painted into images and read back pixel by pixel.
#include "export/ui/ExportDrawing.h"
#include "export/writers/RtfExporter.h"
#include "export/xls/XlsFormat.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace calvenor::exporter;

namespace {

// The fill matters: a new QImage holds uninitialised pixels, which inked() would count as drawn.
// RGB32 has no transparency, so unpainted pixels compare equal to white.
QImage blank(int w = 100, int h = 20)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Compares with exact white, so a faint antialiased pixel counts as drawn too.
bool inked(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) != QColor(Qt::white);
}

// Paints into the default 100 x 20 image, which puts the middle of the sample on row 10.
QImage border(int style)
{
    QImage image = blank();
    QPainter p(&image);
    p.setPen(Qt::black);
    drawBorderSample(p, style, image.rect());
    return image;
}

int inkedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += inked(image, x, y);
    return n;
}

} // namespace

TEST(ExportDrawing, BorderSamples)
{
    // Half of the 20-pixel height. The solid line covers x 10 to 89, a margin of 10 pixels at both
    // ends of the 100-pixel width.
    const int mid = 10;
    const QImage solid = border(1);
    EXPECT_TRUE(inked(solid, 10, mid));
    EXPECT_TRUE(inked(solid, 89, mid));
    EXPECT_FALSE(inked(solid, 9, mid));
    EXPECT_FALSE(inked(solid, 90, mid));
    EXPECT_FALSE(inked(solid, 50, mid - 2));

    // The first dash covers x 10 to 12, the gap starts at 13 and the next dash at 16.
    const QImage dotted = border(4); // dashes of 3 every 6
    EXPECT_TRUE(inked(dotted, 10, mid));
    EXPECT_TRUE(inked(dotted, 12, mid));
    EXPECT_FALSE(inked(dotted, 13, mid));
    EXPECT_TRUE(inked(dotted, 16, mid));

    const QImage twin = border(6); // two lines around the middle
    EXPECT_TRUE(inked(twin, 50, mid - 1));
    EXPECT_TRUE(inked(twin, 50, mid + 1));
    EXPECT_FALSE(inked(twin, 50, mid));

    // The dash covers x 10 to 16, the dot starts at 10 + 11 = 21 and ends at 23, and the next dash
    // starts at 10 + 18 = 28.
    const QImage dashDot = border(9); // 7-pixel dash, 3-pixel dot 11 after, every 18
    EXPECT_TRUE(inked(dashDot, 16, mid));
    EXPECT_FALSE(inked(dashDot, 18, mid));
    EXPECT_TRUE(inked(dashDot, 21, mid));
    EXPECT_FALSE(inked(dashDot, 24, mid));
    EXPECT_TRUE(inked(dashDot, 28, mid));

    EXPECT_GT(inkedPixels(border(5)), inkedPixels(border(1))); // thick
    EXPECT_GT(inkedPixels(border(0)), 0);                      // the text "None"
    // The left end of a line would be inked here, so this tells the text from a line.
    EXPECT_FALSE(inked(border(0), 10, mid));
    // Styles 14 and -1 leave the image blank instead of falling back to a line or the text.
    EXPECT_EQ(inkedPixels(border(14)), 0);
    EXPECT_EQ(inkedPixels(border(-1)), 0);
}

TEST(ExportDrawing, PatternCells)
{
    // The cell starts at (2, 2) in an 8 x 8 image, which leaves a white margin of two pixels
    // around its 4 x 4 pixels where stray ink would show.
    auto cell = [](int pattern) {
        QImage image = blank(8, 8);
        QPainter p(&image);
        p.setPen(Qt::black);
        drawPatternCell(p, pattern, 2, 2);
        return image;
    };
    const QImage horizontal = cell(11); // thin horizontal: the first row only
    for (int x = 2; x < 6; ++x) {
        EXPECT_TRUE(inked(horizontal, x, 2));
        EXPECT_FALSE(inked(horizontal, x, 3));
    }
    EXPECT_FALSE(inked(horizontal, 6, 2)); // one 4 x 4 repeat
    const QImage chess = cell(2);
    // Half of the 16 pixels; the count does not check how they are arranged.
    EXPECT_EQ(inkedPixels(chess), 8);
    EXPECT_EQ(inkedPixels(cell(1)), 0);
    EXPECT_EQ(inkedPixels(cell(19)), 0);
}

TEST(ExportDrawing, PaletteAndSwatches)
{
    EXPECT_EQ(paletteColor(13), QColor(0, 0, 0xff));
    // Adding 128 to an index must not change its colour: 141 gives the same blue as 13.
    EXPECT_EQ(paletteColor(13 + 128), QColor(0, 0, 0xff));
    EXPECT_EQ(paletteColor(1), QColor(0x99, 0x33, 0x00));
    QImage image = blank(10, 10);
    QPainter p(&image);
    paintPaletteSwatch(p, image.rect(), 16);
    p.end();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0xff, 0, 0));
}

TEST(ExportDrawing, StyleSample)
{
    // Takes the style by reference and paints a fresh image per call, so the checks below can
    // change one style step by step without old ink remaining.
    auto paint = [](const RtfStyle& style) {
        QImage image = blank(120, 40);
        QPainter p(&image);
        paintStyleSample(p, image.rect(), style);
        return image;
    };
    RtfStyle style;
    style.backgroundColor = exportColor(0xff, 0, 0);
    style.allowBackground = false;
    // The corner pixel stands for the background: a colour that is set but not allowed must leave
    // it white.
    EXPECT_EQ(paint(style).pixelColor(1, 1), QColor(Qt::white));
    style.allowBackground = true;
    EXPECT_EQ(paint(style).pixelColor(1, 1), QColor(0xff, 0, 0));

    // Searches the whole image, because where the highlight lies depends on the font's
    // measurements.
    auto hasColor = [](const QImage& image, const QColor& c) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == c)
                    return true;
        return false;
    };
    style.allowHighlight = true;
    style.highlightColor = exportColor(0xff, 0xff, 0);
    EXPECT_TRUE(hasColor(paint(style), QColor(0xff, 0xff, 0)));
    // A highlight equal to the background draws no rectangle of its own.
    style.allowBackground = false;
    // With the background switched off, green could come only from the highlight. Finding none
    // shows that the two colours are compared even when the background is not painted.
    style.backgroundColor = exportColor(0, 0xff, 0);
    style.highlightColor = style.backgroundColor;
    EXPECT_FALSE(hasColor(paint(style), QColor(0, 0xff, 0)));
}

TEST(ExportDrawing, FormatSample)
{
    XlsFormat format;
    // A solid fill shows the background colour, as the workbook's cell does.
    format.fill.pattern = XlsPattern::Solid;
    // Two different colours, so that taking the foreground for the fill would turn the sample
    // green.
    format.fill.background = clrRed;
    format.fill.foreground = clrGreen;
    format.borders.top.style = XlsBorderStyle::Thin;
    format.borders.top.color = clrBlue;
    QImage image = blank(120, 40);
    QPainter p(&image);
    paintFormatSample(p, image.rect(), format);
    p.end();
    EXPECT_EQ(image.pixelColor(1, 20), QColor(0xff, 0, 0));
    EXPECT_EQ(image.pixelColor(60, 2), QColor(0, 0, 0xff));
    // Row 37 mirrors row 2 in the 40-pixel height, so a bottom border would be seen here; the fill
    // shows instead.
    EXPECT_EQ(image.pixelColor(60, 37), QColor(0xff, 0, 0)); // no bottom border
}
