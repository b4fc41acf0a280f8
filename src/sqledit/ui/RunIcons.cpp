/*
 * Draws the run icons as vectors: each glyph is laid out once in a 16-unit square, then painted
 * separately at five pixel sizes and gathered into one QIcon.
 */
#include "sqledit/ui/RunIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace calvenor::sqledit {

namespace {

const QColor Fill(0x2e, 0x9e, 0x3e);
const QColor Outline(0x1b, 0x5e, 0x20);

// A right-pointing triangle in the box (x, y, w, h) of a 16-unit square.
QPainterPath triangle(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + w, y + h / 2);
    path.lineTo(x, y + h);
    path.closeSubpath();
    return path;
}

QPixmap paint(RunGlyph glyph, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is scaled too: at size 24 the factor is 1.5, so the 1.0 outline becomes 1.5 pixels
    // wide.
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(Outline, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Fill);
    switch (glyph) {
    case RunGlyph::Run:
        // The tip lies at y = 2.5 + 11 / 2 = 8, the middle of the square; the other triangles
        // centre there too.
        p.drawPath(triangle(3.5, 2.5, 10, 11));
        break;
    case RunGlyph::RunSelected:
        p.drawPath(triangle(7.5, 3.5, 7, 9));
        p.drawRect(QRectF(1.5, 3.5, 4, 2));
        p.drawRect(QRectF(1.5, 7, 4, 2));
        p.drawRect(QRectF(1.5, 10.5, 4, 2));
        break;
    case RunGlyph::RunScript:
        p.drawPath(triangle(1.5, 3.5, 6, 9));
        p.drawPath(triangle(7, 3.5, 6, 9));
        p.drawRect(QRectF(12.5, 3.5, 2, 9));
        break;
    case RunGlyph::RunCurrent:
        p.drawRect(QRectF(1.5, 3.5, 2, 9));
        p.drawPath(triangle(5.5, 3, 9, 10));
        break;
    }
    return pixmap;
}

} // namespace

QIcon runIcon(RunGlyph glyph)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48})
        icon.addPixmap(paint(glyph, size));
    return icon;
}

} // namespace calvenor::sqledit
