/*
 * Previews text lines on a character grid and lets the mouse add, move, remove and select between
 * column breaks. Lines enter through loadFromFile or setLines, which set the scroll ranges;
 * painting and mouse handling then share the grid defined by charWidth, hOffset, arrowX and
 * positionAt, so a change to one must be matched in the others. Breaks are kept unsorted in
 * m_arrows, and a drag remembers an index into that list from press to release. The selection
 * holds two break positions, not indexes, and therefore has to be updated or cleared when a break
 * at its edge moves or goes.
 */
#include "import/ui/FixedWidthViewer.h"

#include "import/ImportConstants.h"
#include "import/ImportTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringDecoder>

namespace calvenor::importer {

FixedWidthViewer::FixedWidthViewer(QWidget* parent) : QAbstractScrollArea(parent)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    setFont(font);
    resize(240, 120);
    // Without tracking, move events arrive only while a button is down, and the cursor could not
    // change when hovering over a break.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void FixedWidthViewer::loadFromFile(const QString& fileName, const QString& encoding)
{
    if (fileName.isEmpty())
        throw ImportError(importText(ids::FileNameNotSpecified));
    if (!QFileInfo(fileName).isFile())
        throw ImportError(importText(ids::FileDoesNotExist, {fileName}));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportError(importText(ids::FileReadError, {fileName, file.errorString()}));
    QStringDecoder decoder(encoding.toLatin1().constData());
    // The mark is consumed so that it does not become a character of the first line, and it
    // overrides the requested encoding.
    if (file.peek(3) == "\xEF\xBB\xBF") {
        file.read(3);
        decoder = QStringDecoder(QStringDecoder::Utf8);
    }
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    QStringList lines;
    while (!file.atEnd() && (m_maxLines <= 0 || lines.size() < m_maxLines)) {
        QByteArray l = file.readLine();
        while (l.endsWith('\n') || l.endsWith('\r'))
            l.chop(1);
        lines.append(decoder.decode(l));
    }
    // Reached only when the file could be opened; a throw above leaves the previous lines in
    // place.
    setLines(lines);
}

void FixedWidthViewer::setLines(const QStringList& lines)
{
    m_lines = lines;
    m_maxLength = 0;
    for (const QString& l : m_lines) {
        // Trailing white space does not count towards the scroll width, but the stored line keeps
        // it: "ab  " counts as 2.
        QString t = l;
        while (!t.isEmpty() && t.back().isSpace())
            t.chop(1);
        m_maxLength = qMax(m_maxLength, int(t.size()));
    }
    updateScrollBars();
    viewport()->update();
}

// The lower bound of 1 protects the divisions in positionAt and snap and lets the tick loop in
// drawRuler end.
int FixedWidthViewer::charWidth() const
{
    return qMax(1, fontMetrics().horizontalAdvance(QLatin1Char('A')));
}

int FixedWidthViewer::charHeight() const
{
    return fontMetrics().height();
}

int FixedWidthViewer::hOffset() const
{
    return -horizontalScrollBar()->value() * charWidth();
}

int FixedWidthViewer::vOffset() const
{
    return -verticalScrollBar()->value() * (charHeight() + 1);
}

// With 8-pixel characters and the view scrolled by 2, position 5 lies at 6 * 8 - 16 = 32.
int FixedWidthViewer::arrowX(int position) const
{
    return (position + 1) * charWidth() + hOffset();
}

int FixedWidthViewer::positionAt(int x) const
{
    const int w = charWidth();
    const int v = x - hOffset();
    // Division rounding toward minus infinity, so x left of the text gives a negative position.
    const int q = v >= 0 ? v / w : -((-v + w - 1) / w);
    // Subtracting 1 undoes the left margin: unscrolled with 8-pixel characters, x = 8 to 15 gives
    // 0, x = 0 to 7 gives -1 and x = -1 gives -2.
    return q - 1;
}

// Expects x without the scroll offset. With 8-pixel characters 12 becomes 8 and 13 becomes 16.
int FixedWidthViewer::snap(int x) const
{
    if (x <= 0)
        return 0;
    const int w = charWidth();
    const int below = (x / w) * w;
    const int rest = x - below;
    return rest * 2 > w ? below + w : below;
}

int FixedWidthViewer::arrowAt(int position, int ignore) const
{
    for (int i = 0; i < m_arrows.size(); ++i) {
        if (i != ignore && m_arrows[i] == position)
            return i;
    }
    return -1;
}

// When several breaks are within reach, the earliest in the list wins, not the closest.
int FixedWidthViewer::arrowNear(int x, int ignore) const
{
    for (int i = 0; i < m_arrows.size(); ++i) {
        if (i != ignore && qAbs(arrowX(m_arrows[i]) - x) <= HitDistance)
            return i;
    }
    return -1;
}

void FixedWidthViewer::addArrow(int position)
{
    if (position < 0 || arrowAt(position) >= 0)
        return;
    m_arrows.append(position);
    viewport()->update();
}

void FixedWidthViewer::clearArrows()
{
    m_arrows.clear();
    // The index would point into the emptied list.
    m_dragged = -1;
    select(-1, -1);
    viewport()->update();
}

void FixedWidthViewer::select(int left, int right)
{
    if (left == m_selLeft && right == m_selRight)
        return;
    m_selLeft = left;
    m_selRight = right;
    viewport()->update();
    emit selectionChanged();
}

// The old selection is dropped first, so a negative argument or a missing break leaves nothing
// selected.
void FixedWidthViewer::setSelection(int position, int size)
{
    select(-1, -1);
    if (position < 0 || size < 0)
        return;
    if (arrowAt(position) >= 0 && arrowAt(position + size) >= 0)
        select(position, position + size);
}

void FixedWidthViewer::getSelection(int& position, int& size) const
{
    if (m_selLeft < 0 || m_selRight < 0) {
        position = -1;
        size = -1;
        return;
    }
    position = m_selLeft;
    size = m_selRight - m_selLeft;
}

void FixedWidthViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x();
    const int near = arrowNear(x);
    if (near >= 0) {
        const int position = m_arrows[near];
        if (position == m_selLeft || position == m_selRight)
            select(-1, -1);
        // Sent while the break is still in the list. A listener must not change the breaks here,
        // because the index found above is used right afterwards.
        emit arrowDeleted(position);
        m_arrows.removeAt(near);
        m_dragged = -1;
        viewport()->unsetCursor();
        viewport()->update();
        return;
    }
    // The scroll offset is removed for snapping and put back for positionAt. Unscrolled with
    // 8-pixel characters, x = 21 snaps to 24 and gives position 2, while x = 3 snaps to 0 and
    // gives -1, which is refused.
    const int position = positionAt(snap(x - hOffset()) + hOffset());
    if (position < 0)
        return;
    addArrow(position);
    // A break strictly inside the selected column splits it, so the selection no longer describes
    // one column.
    if (m_selLeft >= 0 && position > m_selLeft && position < m_selRight)
        select(-1, -1);
}

void FixedWidthViewer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x();
    const int near = arrowNear(x);
    if (near >= 0) {
        m_dragged = near;
        return;
    }
    if (m_arrows.size() < 2)
        return;
    int left = -1;
    int right = -1;
    const int pos = positionAt(x);
    // The list is unsorted, so the closest break on either side is searched for: with breaks 10,
    // 3, 7 and pos 5, right goes from 10 to 7 and left becomes 3.
    for (int a : m_arrows) {
        if (a <= pos && (left < 0 || a > left))
            left = a;
        if (a > pos && (right < 0 || a < right))
            right = a;
    }
    if (left < 0 || right < 0)
        return;
    // One shared edge is enough. If setSelection chose 3 to 10 across a break at 7, a click
    // between 3 and 7 clears the selection.
    const bool same = m_selLeft >= 0 && (left == m_selLeft || right == m_selRight);
    if (m_selLeft >= 0)
        select(-1, -1);
    if (same)
        return;
    select(left, right);
}

void FixedWidthViewer::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (m_dragged < 0) {
        if (arrowNear(x) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
        return;
    }
    const int oldPosition = m_arrows[m_dragged];
    const int newPosition = positionAt(snap(x - hOffset()) + hOffset());
    if (newPosition == oldPosition)
        return;
    m_arrows[m_dragged] = newPosition;
    emit arrowMoved(oldPosition, newPosition);
    // Both breaks stay in the list while they coincide, so dragging on separates them again; the
    // release decides whether one is removed.
    if (arrowAt(newPosition, m_dragged) >= 0) {
        select(-1, -1);
        emit arrowMerged(newPosition);
    } else if (oldPosition == m_selLeft) {
        // The selection edge follows its break without selectionChanged; listeners hear of it
        // through arrowMoved.
        m_selLeft = newPosition;
        viewport()->update();
    } else if (oldPosition == m_selRight) {
        m_selRight = newPosition;
        viewport()->update();
    }
    viewport()->update();
}

void FixedWidthViewer::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragged < 0)
        return;
    const int x = event->position().toPoint().x();
    const int position = positionAt(snap(x - hOffset()) + hOffset());
    // Dropping on another break or left of the text removes the dragged break. No signal is sent
    // from here.
    if (arrowAt(position, m_dragged) >= 0 || position < 0 || m_arrows[m_dragged] < 0)
        m_arrows.removeAt(m_dragged);
    m_dragged = -1;
    viewport()->update();
}

void FixedWidthViewer::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void FixedWidthViewer::scrollContentsBy(int, int)
{
    // Scroll values are characters and lines, not pixels, so the whole viewport is repainted.
    viewport()->update();
}

void FixedWidthViewer::updateScrollBars()
{
    const int w = charWidth();
    const int textWidth = (m_maxLength + 2) * w;
    const int textHeight = 2 * RulerHeight + int(m_lines.size()) * (charHeight() + 1) + 3;
    // With 40 characters of 8 pixels the text needs 42 * 8 = 336 pixels: a 240-pixel viewport gets
    // the range 0 to 39, a 400-pixel one gets 0.
    horizontalScrollBar()->setRange(0,
                                    textWidth > viewport()->width() ? qMax(0, m_maxLength - 1) : 0);
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(10);
    verticalScrollBar()->setRange(
        0, textHeight > viewport()->height() ? qMax(0, int(m_lines.size()) - 1) : 0);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(10);
}

void FixedWidthViewer::drawRuler(QPainter& p, int top)
{
    const int width = viewport()->width();
    const QRect r(0, top, width, RulerHeight);
    p.fillRect(r, palette().button());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const int w = charWidth();
    const int first = horizontalScrollBar()->value();
    for (int k = 0;; ++k) {
        const int x = (k + 1) * w;
        if (x > width)
            break;
        // Long ticks follow absolute positions: scrolled by 3, the tick at k = 2 stands for
        // position 5.
        const bool longTick = (first + k) % 5 == 0;
        const int h = longTick ? RulerHeight - 4 : (RulerHeight - 4) / 2;
        // Ticks grow from the edge facing the text, so the upper ruler (top 0) is handled apart
        // from the lower one.
        const int y0 = top == 0 ? RulerHeight - 2 - h : top + 2;
        p.setPen(Qt::black);
        p.drawLine(x, y0, x, y0 + h);
        p.setPen(Qt::white);
        p.drawLine(x + 1, y0, x + 1, y0 + h);
    }
}

void FixedWidthViewer::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const int width = viewport()->width();
    const int height = viewport()->height();
    p.fillRect(viewport()->rect(), Qt::white);
    const int w = charWidth();
    const int bottomRuler = height - RulerHeight;
    p.setPen(Qt::black);
    const int first = verticalScrollBar()->value();
    const int start = horizontalScrollBar()->value();
    const QFontMetrics fm = fontMetrics();
    for (int i = first; i < m_lines.size(); ++i) {
        const int y = RulerHeight + (i - first) * (charHeight() + 1) + 3;
        if (y + charHeight() > bottomRuler)
            break;
        // Skipping the scrolled-off characters and starting one width in puts each character where
        // arrowX expects it.
        p.drawText(w, y + fm.ascent(), m_lines[i].mid(start) + QLatin1Char(' '));
    }
    if (m_selLeft >= 0 && m_selRight >= 0) {
        const int left = qMax(0, arrowX(m_selLeft));
        const int right = qMin(width, arrowX(m_selRight));
        if (right > left) {
            // XOR with white inverts what is already drawn, so this must follow the text and
            // precede the red breaks. The mode is restored for the drawing after it.
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(QRect(left, RulerHeight, right - left, bottomRuler - RulerHeight),
                       Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    p.setPen(QPen(Qt::red, 1));
    for (int a : m_arrows) {
        const int x = arrowX(a);
        if (x >= 0 && x <= width)
            p.drawLine(x, RulerHeight, x, height - RulerHeight);
    }
    drawRuler(p, 0);
    drawRuler(p, bottomRuler);
}

} // namespace calvenor::importer
