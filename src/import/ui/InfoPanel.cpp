/*
 * Draws a hint box and keeps its size in step with its text. Setters that affect the measured size
 * call adjustSize, which measures through textRect and resizes the widget while automatic sizing
 * is on; purely visual ones just schedule a repaint. paintEvent calls textRect again, so the text
 * is painted with the layout it was measured with. The window background, an optional shadow, the
 * box, the icon and the text are painted in that order, each over the last.
 */
#include "import/ui/InfoPanel.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace calvenor::importer {

namespace {

// The information icon, drawn: a blue disc with a white "i" (grey when disabled).
void drawIcon(QPainter& p, int left, int top, bool enabled)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? QColor(0, 90, 200) : QColor(160, 160, 160));
    // The half-pixel inset keeps the smoothed edge inside the icon's cell: the disc runs from 0.5
    // to 15.5 of 16 pixels.
    p.drawEllipse(QRectF(left + 0.5, top + 0.5, InfoPanel::IconSize - 1, InfoPanel::IconSize - 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(left + 7, top + 3, 2.5, 2.5));
    p.drawRect(QRectF(left + 7, top + 7, 2.5, 6));
    p.restore();
}

} // namespace

InfoPanel::InfoPanel(QWidget* parent)
    : QWidget(parent), m_bkColor(QToolTip::palette().toolTipBase().color())
{
    // This attribute promises Qt that paintEvent covers the whole widget, so it has to stay the
    // opposite of m_transparent, which starts false.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    adjustSize();
}

void InfoPanel::setCaption(const QString& text)
{
    m_caption = text;
    adjustSize();
    update();
}

void InfoPanel::setAutoSize(bool on)
{
    m_autoSize = on;
    adjustSize();
    update();
}

void InfoPanel::setBkColor(const QColor& c)
{
    m_bkColor = c;
    update();
}

void InfoPanel::setGapBitmap(int gap)
{
    if (gap < 0)
        return;
    m_gapBitmap = gap;
    adjustSize();
    update();
}

void InfoPanel::setGapText(int gap)
{
    if (gap < 0)
        return;
    m_gapText = gap;
    adjustSize();
    update();
}

void InfoPanel::setGapVertical(int gap)
{
    if (gap < 0)
        return;
    m_gapVertical = gap;
    adjustSize();
    update();
}

void InfoPanel::setRadius(int r)
{
    if (r < 0)
        return;
    m_radius = r;
    update();
}

void InfoPanel::setShadow(bool on)
{
    m_shadow = on;
    update();
}

void InfoPanel::setShadowDepth(int depth)
{
    if (depth < 0)
        return;
    m_shadowDepth = depth;
    update();
}

void InfoPanel::setTransparent(bool on)
{
    m_transparent = on;
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    update();
}

void InfoPanel::setWordWrap(bool on)
{
    m_wordWrap = on;
    update();
}

QRect InfoPanel::textRect() const
{
    // The icon is painted at x = m_gapBitmap, so with the default gaps it covers 5 to 21 and the
    // text starts at 16 + 5 + 2 = 23.
    const int left = IconSize + m_gapBitmap + m_gapText;
    const QString text = m_caption.isEmpty() ? QStringLiteral(" ") : m_caption;
    // At least one pixel, so that a panel narrower than its icon still gives a valid rectangle to
    // wrap in.
    const int width = qMax(1, this->width() - left);
    int flags = Qt::TextExpandTabs;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    // 100000 stands for unlimited: the height is never a bound, and without word wrap the width is
    // none either.
    const QRect bound(left, 0, m_wordWrap ? width : 100000, 100000);
    QRect r = fontMetrics().boundingRect(bound, flags, text);
    r.moveLeft(left);
    return r;
}

// Hides QWidget::adjustSize, which is not virtual. With word wrap on, the text is measured within
// the present width, so the result depends on the size the panel had before.
void InfoPanel::adjustSize()
{
    if (!m_autoSize)
        return;
    if (m_caption.isEmpty())
        m_caption = QStringLiteral(" ");
    const QRect t = textRect();
    // The icon gap counts twice, as the margin left of the icon and right of the text: a text 100
    // pixels wide gives 16 + 10 + 2 + 100 = 128.
    const int w = IconSize + 2 * m_gapBitmap + m_gapText + t.width();
    const int h = t.height() + 2 * m_gapVertical;
    resize(w, h);
}

void InfoPanel::changeEvent(QEvent* event)
{
    // A new font changes the text's measure; a change of the enabled state changes only colours
    // and needs no new size.
    if (event->type() == QEvent::FontChange)
        adjustSize();
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void InfoPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_transparent)
        p.fillRect(rect(), palette().window());
    const bool enabled = isEnabled();
    const QColor textColour = enabled ? palette().color(QPalette::WindowText)
                                      : palette().color(QPalette::Disabled, QPalette::Text);
    const QColor outline = enabled ? QColor(Qt::black) : textColour;
    const QRect t = textRect();
    const int h = t.height();
    int textTop = 0;
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_shadow) {
        p.setPen(outline);
        p.setBrush(m_bkColor);
        // The offset of 0.5 centres the one-pixel outline on whole pixels. m_radius is halved
        // here, so the default 10 rounds the corners by 5.
        p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), m_radius / 2.0,
                          m_radius / 2.0);
        textTop = (height() - h) / 2;
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::gray);
        // Shadow and box are both smaller than the widget by the depth, so the pair fits: at width
        // 100 and depth 3 the shadow spans 3 to 100 and the box 0.5 to 96.5.
        p.drawRoundedRect(
            QRectF(m_shadowDepth, m_shadowDepth, width() - m_shadowDepth, height() - m_shadowDepth),
            m_radius / 2.0, m_radius / 2.0);
        p.setPen(outline);
        p.setBrush(m_bkColor);
        p.drawRoundedRect(
            QRectF(0.5, 0.5, width() - m_shadowDepth - 1, height() - m_shadowDepth - 1),
            m_radius / 2.0, m_radius / 2.0);
        // Centres the text in the box without its shadow: height 40, text 16 and depth 3 give 12 -
        // 1 = 11.
        textTop = (height() - h) / 2 - m_shadowDepth / 2;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    drawIcon(p, m_gapBitmap, textTop - 2, enabled);
    p.setPen(textColour);
    // These flags must match those in textRect, or lines would break elsewhere than where they
    // were measured.
    int flags = Qt::TextExpandTabs;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    const QRect textArea(t.left(), textTop, width() - t.left(), h);
    p.drawText(textArea, flags, m_caption);
}

} // namespace calvenor::importer
