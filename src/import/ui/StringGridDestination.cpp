/*
 * Lets an import run write into the cells of a QTableWidget. The run is steered by m_row: beginRun
 * sets it, locate moves it to a matching row, insertRow makes sure the grid reaches it, and
 * postRow steps to the next. writeValue and deleteRow act on that row, so they belong between
 * choosing a row and posting it.
 */
#include "import/ui/StringGridDestination.h"

#include <QTableWidget>

namespace calvenor::importer {

StringGridDestination::StringGridDestination(QTableWidget* grid) : Destination(grid), m_grid(grid)
{
}

QTableWidget* StringGridDestination::grid() const
{
    return m_grid;
}

QString StringGridDestination::cell(int row, int column) const
{
    // A cell that was never filled has no item and reads as empty text.
    const QTableWidgetItem* item = m_grid ? m_grid->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

int StringGridDestination::columnIndex(const QString& name) const
{
    bool isNumber = false;
    const int number = name.toInt(&isNumber);
    // A number counts from 0 and goes before captions: "2" means the third column even if a
    // caption reads "2", and in a grid of two columns it gives -1 without a search. A negative
    // number is looked up as a caption.
    if (isNumber && number >= 0)
        return number < columnCount() ? number : -1;
    if (!m_grid || m_captionRow < 0 || m_captionRow >= m_grid->rowCount())
        return -1;
    for (int c = 0; c < columnCount(); ++c) {
        if (cell(m_captionRow, c) == name)
            return c;
    }
    return -1;
}

int StringGridDestination::columnCount() const
{
    return m_grid ? m_grid->columnCount() : 0;
}

QString StringGridDestination::columnName(int index) const
{
    if (m_grid && m_captionRow >= 0 && m_captionRow < m_grid->rowCount())
        return cell(m_captionRow, index);
    return QString::number(index);
}

void StringGridDestination::beginRun(const RunSettings& settings)
{
    // A negative start row is resolved by the first insertRow, when the grid's size is known.
    m_row = settings.gridStartRow;
}

bool StringGridDestination::locate(const QList<int>& columns, const QStringList& values,
                                   bool caseSensitive)
{
    if (!m_grid)
        return false;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        // The caption row holds names, not data, so it must not be found and overwritten.
        if (r == m_captionRow)
            continue;
        bool match = true;
        for (int k = 0; k < columns.size() && match; ++k)
            match = cell(r, columns[k]).compare(values.value(k), cs) == 0;
        if (match) {
            m_row = r;
            return true;
        }
    }
    return false;
}

// Prepares m_row for writing without shifting rows down, so cells already there are overwritten.
void StringGridDestination::insertRow()
{
    if (!m_grid)
        return;
    // A grid of 5 rows starts at row 4, its last; an empty grid starts at row 0 and is then grown
    // to one row.
    if (m_row < 0)
        m_row = qMax(0, m_grid->rowCount() - 1);
    // A start row beyond the grid grows it rather than losing the row.
    if (m_row >= m_grid->rowCount())
        m_grid->setRowCount(m_row + 1);
}

void StringGridDestination::deleteRow()
{
    if (m_grid && m_row >= 0 && m_row < m_grid->rowCount())
        m_grid->removeRow(m_row);
}

void StringGridDestination::writeValue(int column, const QString& text)
{
    if (!m_grid || m_row < 0 || column < 0 || column >= m_grid->columnCount())
        return;
    // Cells without an item need a new one, which the grid then owns.
    if (QTableWidgetItem* item = m_grid->item(m_row, column))
        item->setText(text);
    else
        m_grid->setItem(m_row, column, new QTableWidgetItem(text));
}

Destination::PostResult StringGridDestination::postRow()
{
    // Start row 2 thus puts successive inserted rows at 2, 3 and 4.
    ++m_row;
    return PostResult::Done;
}

} // namespace calvenor::importer
