/*
 * Paints small previews with QPainter: border-style lines, fill-pattern cells, colour swatches,
 * and sample text in an Excel cell format or an RTF style. The two format previews work from back
 * to front, first the fill, then the text, and for a cell its borders last, because later strokes
 * cover earlier ones. Excel colours come in as palette indexes and pass through paletteColor, RTF
 * colours through toQColor. The routines that set a pen or font save the painter first and restore
 * it at the end; drawPatternCell instead relies on the pen its caller has set.
 */
#include "export/ui/ExportDrawing.h"

#include "export/ExportTexts.h"
#include "export/writers/RtfExporter.h"
#include "export/xls/XlsFormat.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <array>

namespace calvenor::exporter {

namespace {

constexpr int kNoneText = 34272;
const QString kSampleText = QStringLiteral("Aa Zz");

// The 4 x 4 repeats of the fill patterns 2 to 18: one row per nibble, bit 3 the left pixel.
constexpr std::array<std::array<quint8, 4>, 17> kPatterns{{
    {0xA, 0x5, 0xA, 0x5}, // 2 chess (50% grey)
    {0xE, 0xB, 0xE, 0xB}, // 3 white spots (75% grey)
    {0x8, 0x2, 0x8, 0x2}, // 4 black spots (25% grey)
    {0xF, 0xF, 0x0, 0x0}, // 5 bold horizontal
    {0xC, 0xC, 0xC, 0xC}, // 6 bold vertical
    {0xC, 0x6, 0x3, 0x9}, // 7 bold diagonal right
    {0x3, 0x6, 0xC, 0x9}, // 8 bold diagonal left
    {0xC, 0xC, 0x3, 0x3}, // 9 bold chess
    {0xF, 0x9, 0xF, 0x9}, // 10 ring mail
    {0xF, 0x0, 0x0, 0x0}, // 11 thin horizontal
    {0x8, 0x8, 0x8, 0x8}, // 12 thin vertical
    {0x8, 0x4, 0x2, 0x1}, // 13 thin diagonal left
    {0x1, 0x2, 0x4, 0x8}, // 14 thin diagonal right
    {0xF, 0x8, 0x8, 0x8}, // 15 cells
    {0x9, 0x6, 0x6, 0x9}, // 16 criss-cross
    {0x8, 0x0, 0x2, 0x0}, // 17 thin spots (12.5% grey)
    {0x8, 0x0, 0x0, 0x0}, // 18 thin thin spots (6.25% grey)
}};

// Shared by drawBorderSample and paintFormatSample, so a style has the same thickness in the list
// and in the cell preview. Style 6 stays at 1 because both callers draw it as two lines.
int penWidthOf(int style)
{
    switch (style) {
    case 2:
    case 8:
    case 10:
    case 12:
    case 13:
        return 2;
    case 5:
        return 3;
    default:
        return 1;
    }
}

// The pixels x0 .. x1 - 1 of row y, as thick as the pen, in its colour.
void hline(QPainter& p, int x0, int x1, int y)
{
    // A pen width of 0 still gives one pixel. The rows are centred on y as far as whole pixels
    // allow: width 1 fills row y, width 2 fills y and y + 1, width 3 fills y - 1 to y + 1.
    const int w = std::max(1, p.pen().width());
    if (x1 > x0)
        p.fillRect(QRect(x0, y - (w - 1) / 2, x1 - x0, w), p.pen().color());
}

// Dashes along a line from x0 to x1 at y: each period starts with its marks (offset, length).
void dashes(QPainter& p, int x0, int x1, int y, int period,
            std::initializer_list<std::pair<int, int>> marks)
{
    // A mark that crosses x1 is cut there and one that would start beyond it is dropped. With x0 =
    // 10, x1 = 50, period 18 and marks {0, 7} and {11, 3}, the pixels filled are 10-16, 21-23,
    // 28-34, 39-41 and 46-49.
    for (int x = x0; x < x1; x += period)
        for (const auto& [offset, length] : marks)
            if (x + offset < x1)
                hline(p, x + offset, std::min(x + offset + length, x1), y);
}

// Underline is left to the callers, since an Excel font holds a kind of underline and an RTF font
// a plain flag.
QFont sampleFont(const QString& name, int size, bool bold, bool italic, bool strikeOut)
{
    QFont f(name);
    // QFont accepts only point sizes above 0, so a size of 0 or less becomes 1.
    f.setPointSize(std::max(1, size));
    f.setBold(bold);
    f.setItalic(italic);
    f.setStrikeOut(strikeOut);
    return f;
}

} // namespace

// Changes the one flag and leaves the font's other styles as they were. Neither overload has a
// default branch, so a new FontStyle value needs a case in both.
void setFontStyle(QFont& font, FontStyle style, bool on)
{
    switch (style) {
    case FontStyle::Bold:
        font.setBold(on);
        break;
    case FontStyle::Italic:
        font.setItalic(on);
        break;
    case FontStyle::Underline:
        font.setUnderline(on);
        break;
    case FontStyle::StrikeOut:
        font.setStrikeOut(on);
        break;
    }
}

void setFontStyle(ExportFont& font, FontStyle style, bool on)
{
    switch (style) {
    case FontStyle::Bold:
        font.bold = on;
        break;
    case FontStyle::Italic:
        font.italic = on;
        break;
    case FontStyle::Underline:
        font.underline = on;
        break;
    case FontStyle::StrikeOut:
        font.strikeOut = on;
        break;
    }
}

QColor paletteColor(int index)
{
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1 +
    // 128 = 127, and 130 gives 2 + 128 = 130, then 2. The lookup therefore gets an index from 0 to
    // 127.
    const quint32 rgb = xlsColorRgb(XlsColor(((index % 128) + 128) % 128));
    return QColor::fromRgb(QRgb(0xff000000u | rgb));
}

QColor toQColor(ExportColor color)
{
    return QColor(redOf(color), greenOf(color), blueOf(color));
}

void paintColorSwatch(QPainter& painter, const QRect& box, const QColor& color)
{
    painter.fillRect(box, color);
}

void paintPaletteSwatch(QPainter& painter, const QRect& box, int index)
{
    paintColorSwatch(painter, box, paletteColor(index));
}

void drawBorderSample(QPainter& painter, int style, const QRect& item)
{
    // Leaves before save(), so the painter's state stack stays balanced.
    if (style < 0 || style > 13)
        return;
    painter.save();
    if (style == 0) {
        painter.drawText(item, Qt::AlignCenter, loadExportString(kNoneText));
        painter.restore();
        return;
    }
    // hline takes the width and colour from the painter's current pen, so the pen must be set
    // before the drawing below. The colour stays the caller's.
    QPen pen = painter.pen();
    pen.setWidth(penWidthOf(style));
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const int y = item.top() + item.height() / 2;
    // The margin is 10 pixels at both ends. In an item 20 pixels wide or less x1 is not beyond x0,
    // and hline and dashes then draw nothing.
    const int x0 = item.left() + 10;
    const int x1 = item.left() + item.width() - 10;
    // Styles that share a branch differ at most in pen width: 3 and 8 both draw 7 pixels on and 7
    // off, 3 one pixel thick and 8 two.
    switch (style) {
    case 1:
    case 2:
    case 5:
        hline(painter, x0, x1, y);
        break;
    case 3:
    case 8:
        dashes(painter, x0, x1, y, 14, {{0, 7}});
        break;
    case 4:
        dashes(painter, x0, x1, y, 6, {{0, 3}});
        break;
    case 7:
        dashes(painter, x0, x1, y, 4, {{0, 2}});
        break;
    // The double line: one pixel above and one below the middle, with row y left clear between
    // them.
    case 6:
        hline(painter, x0, x1, y - 1);
        hline(painter, x0, x1, y + 1);
        break;
    // Dash and dot: 7 on, 4 off, 3 on, 4 off, which adds up to the period of 18. The default
    // branch adds a second dot and gap, 18 + 7 = 25.
    case 9:
    case 10:
    case 13:
        dashes(painter, x0, x1, y, 18, {{0, 7}, {11, 3}});
        break;
    default: // 11, 12
        dashes(painter, x0, x1, y, 25, {{0, 7}, {11, 3}, {18, 3}});
        break;
    }
    painter.restore();
}

void drawPatternCell(QPainter& painter, int pattern, int x, int y)
{
    // The table starts at pattern 2, so this check also keeps the index pattern - 2 within its 17
    // entries.
    if (pattern < 2 || pattern > 18)
        return;
    const auto& rows = kPatterns[std::size_t(pattern - 2)];
    // The mask 0x8 >> c runs through 8, 4, 2, 1 for columns 0 to 3, so a row of 0xA sets columns 0
    // and 2. Clear bits draw nothing and let the background show through.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (rows[std::size_t(r)] & (0x8 >> c))
                painter.drawPoint(x + c, y + r);
}

void paintFormatSample(QPainter& painter, const QRect& box, const XlsFormat& format)
{
    painter.save();
    // Fill: the background, then the pattern in the foreground colour. A solid fill shows the
    // background colour, as the workbook's cell does.
    painter.fillRect(box, paletteColor(int(format.fill.background)));
    const int pattern = int(format.fill.pattern);
    if (pattern >= 2) {
        painter.setPen(QPen(paletteColor(int(format.fill.foreground)), 1));
        // Rows of cells are drawn only where all 4 pixels fit in height. For a box with top 0 and
        // height 18, y takes 0, 4, 8 and 12, and the last two pixel rows keep the plain
        // background.
        for (int y = box.top(); y <= box.bottom() + 1 - 4; y += 4)
            for (int x = box.left(); x <= box.right() + 1; x += 4)
                drawPatternCell(painter, pattern, x, y);
    }

    // Text.
    const XlsFont& f = format.font;
    QFont font = sampleFont(f.name, f.size, f.bold, f.italic, f.strikeOut);
    // Every kind of underline other than None is shown as QFont's single one.
    font.setUnderline(f.underline != XlsFontUnderline::None);
    painter.setFont(font);
    painter.setPen(paletteColor(int(f.color)));
    const QFontMetrics metrics(font);
    const int tw = metrics.horizontalAdvance(kSampleText);
    const int th = metrics.height();
    int x = box.left() + 5;
    // The x set above, 5 pixels in, serves the alignments without a case here. In a box 100 wide
    // at left 0 with text 40 wide, Center gives 30, Right 55 and Fill 0.
    switch (format.alignment.horizontal) {
    case XlsHorizontalAlignment::Center:
        x = box.left() + (box.width() - tw) / 2;
        break;
    case XlsHorizontalAlignment::Right:
        x = box.left() + box.width() - tw - 5;
        break;
    case XlsHorizontalAlignment::Fill:
        x = box.left();
        break;
    default:
        break;
    }
    int y = box.top();
    switch (format.alignment.vertical) {
    case XlsVerticalAlignment::Top:
        y = box.top() + 5;
        break;
    case XlsVerticalAlignment::Center:
        y = box.top() + (box.height() - th) / 2;
        break;
    case XlsVerticalAlignment::Bottom:
        y = box.top() + box.height() - th - 5;
        break;
    default:
        break;
    }
    painter.drawText(QRect(x, y, tw, th), Qt::AlignLeft | Qt::AlignTop, kSampleText);

    // Borders, 2 pixels inside the edges.
    const XlsBorder* sides[] = {&format.borders.top, &format.borders.bottom, &format.borders.left,
                                &format.borders.right};
    // The order top, bottom, left, right matters below: i < 2 means a horizontal side, and an even
    // i means the top or left one.
    for (int i = 0; i < 4; ++i) {
        const int style = int(sides[i]->style);
        if (style == 0)
            continue;
        QPen pen(paletteColor(int(sides[i]->color)), penWidthOf(style));
        // Qt measures dash patterns in pen widths, so dividing by the width keeps the same
        // 15-pixel period for thin and thick lines: at width 2 the pattern {5, 2.5} means 10 and 5
        // pixels. Styles 9 to 13 appear as plain dashes here, without the dots drawBorderSample
        // gives them.
        if (style == 3 || (style >= 8 && style <= 13))
            pen.setDashPattern({10.0 / pen.width(), 5.0 / pen.width()});
        else if (style == 4 || style == 7)
            pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        const QRect r = box.adjusted(2, 2, -2, -2);
        QLine line;
        switch (i) {
        case 0:
            line = QLine(r.topLeft(), r.topRight());
            break;
        case 1:
            line = QLine(r.bottomLeft(), r.bottomRight());
            break;
        case 2:
            line = QLine(r.topLeft(), r.bottomLeft());
            break;
        default:
            line = QLine(r.topRight(), r.bottomRight());
            break;
        }
        painter.drawLine(line);
        // The second line of a double border lies 2 pixels further inside: down from the top, up
        // from the bottom, right from the left side and left from the right side.
        if (style == 6) {
            const QPoint d = i < 2 ? QPoint(0, 2) : QPoint(2, 0);
            painter.drawLine(line.translated(i % 2 == 0 ? d : -d));
        }
    }
    painter.restore();
}

void paintStyleSample(QPainter& painter, const QRect& box, const RtfStyle& style)
{
    painter.save();
    painter.fillRect(box,
                     style.allowBackground ? toQColor(style.backgroundColor) : QColor(Qt::white));
    const ExportFont& f = style.font;
    QFont font = sampleFont(f.name, f.size, f.bold, f.italic, f.strikeOut);
    font.setUnderline(f.underline);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // Limiting the text size to the box keeps the highlight rectangle inside it. Text 80 wide in a
    // box 60 wide gives a rectangle of 60 that starts at the box's left edge.
    const int tw = std::min(metrics.horizontalAdvance(kSampleText), box.width());
    const int th = std::min(metrics.height(), box.height());
    const QRect text(box.left() + (box.width() - tw) / 2, box.top() + (box.height() - th) / 2, tw,
                     th);
    if (style.allowHighlight && style.highlightColor != style.backgroundColor)
        painter.fillRect(text, toQColor(style.highlightColor));
    painter.setPen(toQColor(f.color));
    painter.drawText(text, Qt::AlignCenter, kSampleText);
    painter.restore();
}

} // namespace calvenor::exporter
