#pragma once

#include "export/ExportTypes.h"

#include <QColor>
#include <QRect>

class QFont;
class QPainter;

namespace calvenor::exporter {

class RtfStyle;
class XlsFormat;

// The small drawing routines with which the export dialog previews Excel cell formats and RTF
// styles, paints colour swatches and draws the items of its border-style and fill-pattern
// lists. None holds state.

enum class FontStyle
{
    Bold,
    Italic,
    Underline,
    StrikeOut
};
// Adds (on) or removes one style of a font.
void setFontStyle(QFont& font, FontStyle style, bool on);
void setFontStyle(ExportFont& font, FontStyle style, bool on);

// The screen colour of an entry of the Excel palette (the index taken modulo 128).
QColor paletteColor(int index);
QColor toQColor(ExportColor color);
void paintColorSwatch(QPainter& painter, const QRect& box, const QColor& color);
void paintPaletteSwatch(QPainter& painter, const QRect& box, int index);

// A border style (0-13) as a horizontal line across the middle of `item` from x = 10 to
// width - 10; 0 as the text "None"; other numbers draw nothing.
void drawBorderSample(QPainter& painter, int style, const QRect& item);
// One 4 x 4 repeat of an Excel fill pattern (2-18) in the pen's colour, its corner at (x, y);
// other numbers draw nothing.
void drawPatternCell(QPainter& painter, int pattern, int x, int y);
// Fill, "Aa Zz" in the format's font and the borders of an Excel cell format.
void paintFormatSample(QPainter& painter, const QRect& box, const XlsFormat& format);
// Background (white unless allowed), highlight behind the text when allowed and different from
// the background, and "Aa Zz" centred in the style's font.
void paintStyleSample(QPainter& painter, const QRect& box, const RtfStyle& style);

} // namespace calvenor::exporter
