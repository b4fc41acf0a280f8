/*
 * Lets the user choose a palette colour in a modal dialog. The grid paints the swatches and turns
 * mouse positions into cell numbers, which are also the palette indexes. A click only moves the
 * selection frame; a double click also emits chosen(), which accepts the dialog as OK does.
 */
#include "export/ui/XlsColorPicker.h"

#include "platform/TextTable.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace calvenor::exporter {

namespace {

QString pickerText(const QString& id)
{
    return TextTable::forSubsystem(QStringLiteral("export")).text(id);
}

// Cells are numbered row by row: cell 0 is at the top left, and cell kColumns starts the second
// row at x 0, y kCell.
QRect squareOf(int cell)
{
    const int col = cell % XlsColorGrid::kColumns;
    const int row = cell / XlsColorGrid::kColumns;
    return QRect(XlsColorGrid::kCell * col, XlsColorGrid::kCell * row, XlsColorGrid::kCell,
                 XlsColorGrid::kCell);
}

} // namespace

XlsColorGrid::XlsColorGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pbColors"));
    setFixedSize(177, 110);
    // Without tracking, move events would come only while a button is held, and hovering would not
    // change the hint.
    setMouseTracking(true);
}

void XlsColorGrid::setSelected(int index)
{
    // Any palette index; one past the swatches shown has no frame until a swatch is chosen.
    m_selected = qBound(0, index, kPaletteSize - 1);
    update();
}

// The inverse of squareOf(), giving -1 outside the swatches. Negative positions are ruled out
// first because integer division rounds towards zero and would put -1 in cell 0. A position below
// the last row gives a number of at least kShown and is turned down there.
int XlsColorGrid::cellAt(QPoint pos)
{
    // The last pixel column lies past the grid and belongs to no cell.
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= kCell * kColumns)
        return -1;
    const int cell = (pos.y() / kCell) * kColumns + pos.x() / kCell;
    return cell < kShown ? cell : -1;
}

QString XlsColorGrid::colorName(int cell)
{
    return pickerText(QStringLiteral("styles.colorName%1").arg(cell));
}

void XlsColorGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    for (int c = 0; c < kShown; ++c) {
        const QRect sq = squareOf(c);
        const QRect swatch(sq.left() + 3, sq.top() + 3, 16, 16);
        p.setPen(Qt::black);
        p.setBrush(QColor(QRgb(xlsColorRgb(XlsColor(c)))));
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so it is
        // shrunk by one to cover exactly 16 by 16.
        p.drawRect(swatch.adjusted(0, 0, -1, -1));
    }
    if (m_selected >= kShown)
        return;
    // The chosen cell's sunken frame: dark on its top and left, light on its bottom and right.
    const QRect sq = squareOf(m_selected).adjusted(0, 0, -1, -1);
    const QColor dark = palette().dark().color();
    const QColor shadow = palette().shadow().color();
    const QColor light = palette().light().color();
    const QColor mid = palette().midlight().color();
    p.setPen(dark);
    p.drawLine(sq.topLeft(), sq.topRight());
    p.drawLine(sq.topLeft(), sq.bottomLeft());
    p.setPen(shadow);
    p.drawLine(sq.topLeft() + QPoint(1, 1), sq.topRight() + QPoint(-1, 1));
    p.drawLine(sq.topLeft() + QPoint(1, 1), sq.bottomLeft() + QPoint(1, -1));
    // Drawn after the dark lines, so the corners they share, top right and bottom left, end up
    // light.
    p.setPen(light);
    p.drawLine(sq.bottomLeft(), sq.bottomRight());
    p.drawLine(sq.topRight(), sq.bottomRight());
    p.setPen(mid);
    p.drawLine(sq.bottomLeft() + QPoint(1, -1), sq.bottomRight() + QPoint(-1, -1));
    p.drawLine(sq.topRight() + QPoint(-1, 1), sq.bottomRight() + QPoint(-1, -1));
}

void XlsColorGrid::mousePressEvent(QMouseEvent* event)
{
    const int cell = cellAt(event->position().toPoint());
    if (cell >= 0)
        setSelected(cell);
}

void XlsColorGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int cell = cellAt(event->position().toPoint());
    if (cell < 0)
        return;
    // The selection is set before the signal, since accepting the dialog leads to color() being
    // read.
    setSelected(cell);
    emit chosen();
}

void XlsColorGrid::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = cellAt(event->position().toPoint());
    // Moves within one cell stop here, so the hint is not hidden at every pixel.
    if (cell == m_hovered)
        return;
    m_hovered = cell;
    // The hint of the cell left behind is cancelled so that the new one shows.
    QToolTip::hideText();
    setToolTip(cell >= 0 ? colorName(cell) : QString());
}

XlsColorPicker::XlsColorPicker(XlsColor color, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(pickerText(QStringLiteral("styles.chooseColor")));
    m_grid = new XlsColorGrid(this);
    m_grid->setSelected(int(color));
    auto* ok = new QPushButton(pickerText(QStringLiteral("styles.ok")), this);
    ok->setObjectName(QStringLiteral("bOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(pickerText(QStringLiteral("styles.cancel")), this);
    cancel->setObjectName(QStringLiteral("bCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &XlsColorGrid::chosen, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// If the dialog opened with a palette colour that has no swatch and no cell was clicked, OK
// returns that same colour.
XlsColor XlsColorPicker::color() const
{
    return XlsColor(m_grid->selected());
}

// Blocks until the dialog closes; cancelling gives back the colour passed in, so the caller can
// assign the result without a test.
XlsColor XlsColorPicker::choose(XlsColor color, QWidget* parent)
{
    XlsColorPicker picker(color, parent);
    return picker.exec() == QDialog::Accepted ? picker.color() : color;
}

} // namespace calvenor::exporter
