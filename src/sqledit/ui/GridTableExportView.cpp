/*
 * Answers the exporters' questions from a live QTableView, passing on model data and the view's
 * own look. The constructor fixes which columns are exported and in what order; rows, texts and
 * styles are read from the view at each call. Two kinds of column number are in use: caption(),
 * columnWidth() and viewColumn() take a position in the exported list, the cell methods take the
 * model column that viewColumn() returns. The view is not owned, has to outlive this object and
 * needs a model. Colours and screen scale shared by the exports are set separately, through
 * takeSystemColors().
 */
#include "sqledit/ui/GridTableExportView.h"

#include "sqledit/gridexport/GridXlsWriter.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QScreen>
#include <QTableView>

namespace calvenor::sqledit {

namespace {

ExportRgb rgbOf(const QColor& c)
{
    return exportRgb(c.red(), c.green(), c.blue());
}

GridStyleParams paramsOf(const QFont& font, const QColor& background, const QColor& text)
{
    GridStyleParams p;
    p.valid = true;
    p.background = rgbOf(background);
    p.text = rgbOf(text);
    p.fontName = font.family();
    p.fontStyle = (font.bold() ? fontstyle::Bold : 0) | (font.italic() ? fontstyle::Italic : 0) |
                  (font.underline() ? fontstyle::Underline : 0) |
                  (font.strikeOut() ? fontstyle::StrikeOut : 0);
    // A font sized in pixels reports a point size of -1 and is converted at 96 dots per inch: 16
    // pixels give 16 * 72 / 96 = 12 points. The division drops fractions, so 13 pixels give 9, and
    // the result is at least 1.
    p.fontSize = font.pointSize() > 0 ? font.pointSize() : std::max(font.pixelSize() * 72 / 96, 1);
    return p;
}

} // namespace

// Needs a running QApplication. The values go to settings outside any one view, so a later palette
// change shows in them only after another call.
void GridTableExportView::takeSystemColors()
{
    const QPalette palette = QApplication::palette();
    ExportSystemColors colors;
    colors.buttonText = rgbOf(palette.color(QPalette::ButtonText));
    colors.buttonShadow = rgbOf(palette.color(QPalette::Dark));
    colors.buttonFace = rgbOf(palette.color(QPalette::Button));
    colors.window = rgbOf(palette.color(QPalette::Base));
    setExportSystemColors(colors);
    // 96 dots per inch count as scale 1, so a screen at 120 gives 1.25. With no screen the scale
    // keeps its earlier value.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        GridXlsWriter::setScreenScale(screen->logicalDotsPerInchY() / 96.0);
}

GridTableExportView::GridTableExportView(QTableView* view, bool asCards)
    : m_view(view), m_cards(asCards)
{
    // Walks the header by visual position, so columns the user has dragged are exported as seen.
    // With logical columns shown in the order 2, 0, 1 and column 0 hidden, the list becomes 2, 1.
    // Columns moved or hidden afterwards do not change it.
    const QHeaderView* header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            m_columns.push_back(logical);
    }
}

GridExportView::GridLines GridTableExportView::gridLines() const
{
    return m_view->showGrid() ? GridLines::Both : GridLines::None;
}

QString GridTableExportView::caption(int i) const
{
    return m_view->model()->headerData(m_columns[size_t(i)], Qt::Horizontal).toString();
}

int GridTableExportView::columnWidth(int i) const
{
    return m_view->horizontalHeader()->sectionSize(m_columns[size_t(i)]);
}

CellAlign GridTableExportView::contentAlign(int viewColumn) const
{
    const QAbstractItemModel* model = m_view->model();
    if (model->rowCount() == 0)
        return CellAlign::Left;
    // The first row speaks for the whole column. A model that gives no alignment yields 0 here,
    // which ends up as Left.
    const int flags = model->index(0, viewColumn).data(Qt::TextAlignmentRole).toInt();
    if (flags & Qt::AlignRight)
        return CellAlign::Right;
    if (flags & Qt::AlignHCenter)
        return CellAlign::Center;
    return CellAlign::Left;
}

// Judges a column by the type of its first non-null value: numbers, dates and times count, all
// other types do not. Leading NULLs are passed over, and a column with no rows or only NULLs gives
// false.
bool GridTableExportView::nativeEditor(int viewColumn) const
{
    const QAbstractItemModel* model = m_view->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QVariant v = model->index(r, viewColumn).data(Qt::EditRole);
        if (v.isNull())
            continue;
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime:
            return true;
        default:
            return false;
        }
    }
    return false;
}

int GridTableExportView::rowCount() const
{
    return m_view->model()->rowCount();
}

bool GridTableExportView::rowSelected(int row) const
{
    const QItemSelectionModel* selection = m_view->selectionModel();
    // isRowSelected() wants the whole row selected, so the row of the current cell is accepted as
    // well; a user who only clicked into a cell still has one selected row.
    return selection &&
           (selection->isRowSelected(row, QModelIndex()) || selection->currentIndex().row() == row);
}

QString GridTableExportView::displayText(int row, int viewColumn) const
{
    return m_view->model()->index(row, viewColumn).data(Qt::DisplayRole).toString();
}

QVariant GridTableExportView::value(int row, int viewColumn) const
{
    // Unlike displayText(), this keeps the model's typed value, so a number or date arrives as
    // such.
    return m_view->model()->index(row, viewColumn).data(Qt::EditRole);
}

// The column is ignored because all captions share the header's font and the button colours.
GridStyleParams GridTableExportView::headerParams(int) const
{
    const QPalette palette = m_view->palette();
    return paramsOf(m_view->horizontalHeader()->font(), palette.color(QPalette::Button),
                    palette.color(QPalette::ButtonText));
}

GridStyleParams GridTableExportView::contentParams(int row, int viewColumn) const
{
    const QPalette palette = m_view->palette();
    QColor background = palette.color(QPalette::Base);
    QColor text = palette.color(QPalette::Text);
    QFont font = m_view->font();
    // A negative row or column asks for the view's default look. For a real cell each role
    // replaces its default on its own, so a cell that sets only a background keeps the view's font
    // and text colour.
    if (row >= 0 && viewColumn >= 0) {
        const QModelIndex index = m_view->model()->index(row, viewColumn);
        const QVariant bg = index.data(Qt::BackgroundRole);
        // canConvert() looks at the type alone, so isValid() is needed to keep an unset colour
        // from replacing the default.
        if (bg.canConvert<QColor>() && bg.value<QColor>().isValid())
            background = bg.value<QColor>();
        const QVariant fg = index.data(Qt::ForegroundRole);
        if (fg.canConvert<QColor>() && fg.value<QColor>().isValid())
            text = fg.value<QColor>();
        const QVariant f = index.data(Qt::FontRole);
        if (f.canConvert<QFont>())
            font = f.value<QFont>();
    }
    return paramsOf(font, background, text);
}

// Uses the window colours, where contentParams() starts from the Base and Text colours of the
// cells.
GridStyleParams GridTableExportView::backgroundParams() const
{
    const QPalette palette = m_view->palette();
    return paramsOf(m_view->font(), palette.color(QPalette::Window),
                    palette.color(QPalette::WindowText));
}

} // namespace calvenor::sqledit
