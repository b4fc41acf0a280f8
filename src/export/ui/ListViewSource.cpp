/*
 * Adapts three Qt widgets to the ExportSource interface, so that an export can walk their rows and
 * read the cells as text. They differ in how a record is found: ListViewSource goes by the record
 * number it is given, StringGridSource reads the grid's current row, which first() and next()
 * move, and DBGridSource leaves the rows to a DataSetSource on the query and takes column order,
 * captions and widths from the grid. Since first() moves the widget's current item or row,
 * savePosition() has to come before it and restorePosition() after the last record.
 */
#include "export/ui/ListViewSource.h"

#include "export/DataSetSource.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

namespace calvenor::exporter {

namespace {

// End test of sources that know their row count N.
bool countedAtEnd(int n, int skipCount, int exportCount, int counter)
{
    // An exportCount of 0 or less means no limit. With n = 10 and skipCount = 3, seven rows are
    // left: exportCount 0 gives 7, exportCount 5 gives 5.
    const int m = exportCount <= 0 ? n - skipCount : qMin(exportCount, n - skipCount);
    // Skipping past the end makes m negative (n = 10, skipCount = 12 gives -2); raised to 0, it
    // ends the export before the first row.
    return counter >= qMax(m, 0);
}

// Measures a pixel width in X characters of the widget's font, rounded down: 100 pixels at 8 per X
// give 12.
int widthInCharacters(const QWidget* widget, int pixels)
{
    const int x = listViewTextWidth(widget, QStringLiteral("X"));
    return x > 0 ? pixels / x : 0;
}

} // namespace

int listViewTextWidth(const QWidget* widget, const QString& text)
{
    if (!widget || text.isEmpty())
        return 0;
    return QFontMetrics(widget->font()).horizontalAdvance(text);
}

// --- list view ----------------------------------------------------------------------------

ListViewSource::ListViewSource(QTreeWidget* listView) : ExportSource(listView), m_view(listView) {}

bool ListViewSource::isAssigned() const
{
    return m_view != nullptr;
}

bool ListViewSource::isEmpty() const
{
    return !m_view || m_view->topLevelItemCount() == 0;
}

int ListViewSource::itemCount() const
{
    return m_view ? m_view->topLevelItemCount() : 0;
}

void ListViewSource::savePosition()
{
    QTreeWidgetItem* current = m_view->currentItem();
    // An item below the top level has index -1 and is saved as 0, the same as no current item.
    m_saved = current ? qMax(0, m_view->indexOfTopLevelItem(current)) : 0;
}

void ListViewSource::restorePosition()
{
    // topLevelItem() returns null for an index out of range, so the current item stays put if the
    // list has become shorter than m_saved.
    if (QTreeWidgetItem* item = m_view->topLevelItem(m_saved))
        m_view->setCurrentItem(item);
}

void ListViewSource::first()
{
    if (QTreeWidgetItem* item = m_view->topLevelItem(0))
        m_view->setCurrentItem(item);
}

bool ListViewSource::atEnd(int skipCount, int exportCount, int counter) const
{
    return countedAtEnd(itemCount(), skipCount, exportCount, counter);
}

QString ListViewSource::valueText(int column, int recordNo) const
{
    // The record number is the item index, so reading does not depend on the current item and
    // next() can be empty.
    const QTreeWidgetItem* item = m_view->topLevelItem(recordNo);
    return item ? item->text(column) : QString();
}

void ListViewSource::disableControls()
{
    m_view->setUpdatesEnabled(false);
}

void ListViewSource::enableControls()
{
    // The widget may be gone by the time updates are switched on again; the QPointer is null then.
    if (m_view)
        m_view->setUpdatesEnabled(true);
}

int ListViewSource::columnCount() const
{
    return m_view ? m_view->columnCount() : 0;
}

int ListViewSource::findColumn(const QString& name, bool) const
{
    int found = -1;
    for (int i = 0; i < columnCount(); ++i) {
        // The search runs on after a match, so the last of several equal headers wins: for headers
        // A, b, B the name "b" gives 2.
        if (m_view->headerItem()->text(i).compare(name, Qt::CaseInsensitive) == 0)
            found = i;
    }
    return found;
}

SourceColumn ListViewSource::describeColumn(int index, int) const
{
    SourceColumn c;
    c.name = m_view->headerItem()->text(index);
    c.caption = c.name;
    // Items hold plain text, so the column type is left to be guessed from the first item's text;
    // an empty list gives no sample.
    c.guessType = true;
    if (const QTreeWidgetItem* first = m_view->topLevelItem(0))
        c.sampleText = first->text(index);
    c.width = widthInCharacters(m_view, m_view->columnWidth(index));
    c.lengthFromSettings = true;
    return c;
}

// --- data grid ----------------------------------------------------------------------------

DBGridSource::DBGridSource(QTableView* grid, db::Query* query)
    : ExportSource(grid), m_grid(grid), m_data(std::make_unique<DataSetSource>(query))
{
}

// Defined here because the header only forward-declares DataSetSource, and the unique_ptr needs
// the complete type to delete it.
DBGridSource::~DBGridSource() = default;

bool DBGridSource::isAssigned() const
{
    return m_grid && m_grid->model() && m_data->isAssigned();
}

bool DBGridSource::isActive() const
{
    return m_data->isActive();
}

bool DBGridSource::isEmpty() const
{
    return m_data->isEmpty();
}

void DBGridSource::savePosition()
{
    m_data->savePosition();
}

void DBGridSource::restorePosition()
{
    m_data->restorePosition();
}

void DBGridSource::releasePosition()
{
    m_data->releasePosition();
}

void DBGridSource::first()
{
    if (isAssigned() && isActive())
        m_data->first();
}

void DBGridSource::next()
{
    m_data->next();
}

bool DBGridSource::atEnd(int skipCount, int exportCount, int counter) const
{
    return m_data->atEnd(skipCount, exportCount, counter);
}

int DBGridSource::logicalOf(int gridColumn) const
{
    // Column numbers of this class are positions on screen; the header turns them into model
    // columns, so columns the user has dragged are exported in the order shown.
    return m_grid->horizontalHeader()->logicalIndex(gridColumn);
}

int DBGridSource::fieldOf(int gridColumn) const
{
    const int logical = logicalOf(gridColumn);
    // With model column 2 dragged to the front, grid column 0 gives logical 2 and, without a map,
    // field 2. A result outside the query's fields becomes -1, which callers test for.
    const int field = m_fieldOf ? m_fieldOf(logical) : logical;
    return field >= 0 && field < m_data->columnCount() ? field : -1;
}

bool DBGridSource::isHidden(int gridColumn) const
{
    return m_grid->horizontalHeader()->isSectionHidden(logicalOf(gridColumn));
}

QString DBGridSource::valueText(int column, int recordNo) const
{
    const int field = fieldOf(column);
    return field < 0 ? QString() : m_data->valueText(field, recordNo);
}

bool DBGridSource::readServerValue(int column, int recordNo, QString& text) const
{
    const int field = fieldOf(column);
    if (field < 0) {
        // Cleared so that the caller does not keep the text of an earlier cell.
        text.clear();
        return false;
    }
    return m_data->readServerValue(field, recordNo, text);
}

bool DBGridSource::isNull(int column) const
{
    const int field = fieldOf(column);
    return field >= 0 && m_data->isNull(field);
}

std::optional<QByteArray> DBGridSource::blobBytes(int column) const
{
    const int field = fieldOf(column);
    return field < 0 ? std::nullopt : m_data->blobBytes(field);
}

void DBGridSource::disableControls()
{
    m_data->disableControls();
}

void DBGridSource::enableControls()
{
    m_data->enableControls();
}

int DBGridSource::columnCount() const
{
    // The header's count includes hidden sections; leaving them out is up to findColumn() and
    // acceptsColumn().
    return m_grid && m_grid->model() ? m_grid->horizontalHeader()->count() : 0;
}

int DBGridSource::findColumn(const QString& name, bool onlyVisible) const
{
    int found = -1;
    for (int i = 0; i < columnCount(); ++i) {
        const int field = fieldOf(i);
        if (field < 0 || (onlyVisible && isHidden(i)))
            continue;
        // Matches the field name, not the title shown; the last match wins.
        if (m_data->query()->field(field).name.compare(name, Qt::CaseInsensitive) == 0)
            found = i;
    }
    return found;
}

bool DBGridSource::acceptsColumn(int index, bool allowBlobs, bool onlyVisible) const
{
    const int field = fieldOf(index);
    if (field < 0 || (onlyVisible && isHidden(index)))
        return false;
    return allowBlobs || !m_data->query()->field(field).isBlobOrText();
}

SourceColumn DBGridSource::describeColumn(int index, int) const
{
    // Name and type details come from the query's field; caption, width and visibility are then
    // taken from the grid.
    SourceColumn c = DataSetSource::describeField(*m_data->query(), fieldOf(index));
    const int logical = logicalOf(index);
    c.caption = m_grid->model()->headerData(logical, Qt::Horizontal).toString();
    c.width = widthInCharacters(m_grid, m_grid->horizontalHeader()->sectionSize(logical));
    c.isVisible = !isHidden(index);
    return c;
}

// --- string grid --------------------------------------------------------------------------

StringGridSource::StringGridSource(QTableWidget* grid, int fixedRows)
    : ExportSource(grid), m_grid(grid), m_fixedRows(qMax(0, fixedRows))
{
}

QString StringGridSource::cell(int row, int column) const
{
    const QTableWidgetItem* item = m_grid->item(row, column);
    return item ? item->text() : QString();
}

bool StringGridSource::isAssigned() const
{
    return m_grid != nullptr;
}

bool StringGridSource::isEmpty() const
{
    // Heading rows do not count: with fixedRows = 1, a grid of one row is empty.
    return !m_grid || m_grid->rowCount() <= m_fixedRows;
}

void StringGridSource::savePosition()
{
    // This is -1 when no cell is current.
    m_saved = m_grid->currentRow();
}

void StringGridSource::restorePosition()
{
    m_grid->setCurrentCell(m_saved, qMax(0, m_grid->currentColumn()));
}

void StringGridSource::first()
{
    // The first record lies just below the heading rows. The column is kept, or 0 when there is no
    // current cell.
    m_grid->setCurrentCell(m_fixedRows, qMax(0, m_grid->currentColumn()));
}

void StringGridSource::next()
{
    const int row = m_grid->currentRow();
    // On the last row the position stays, so the end is told by the counter in atEnd(), not by the
    // row.
    if (row < m_grid->rowCount() - 1)
        m_grid->setCurrentCell(row + 1, qMax(0, m_grid->currentColumn()));
}

bool StringGridSource::atEnd(int skipCount, int exportCount, int counter) const
{
    return countedAtEnd(m_grid->rowCount() - m_fixedRows, skipCount, exportCount, counter);
}

QString StringGridSource::valueText(int column, int) const
{
    // The record number is ignored; the value is right only while first() and next() have kept the
    // current row in step.
    return cell(m_grid->currentRow(), column);
}

int StringGridSource::columnCount() const
{
    return m_grid ? m_grid->columnCount() : 0;
}

int StringGridSource::findColumn(const QString& name, bool) const
{
    bool ok = false;
    // Columns are named by number, so " 3 " finds column 3 if the grid has at least four; other
    // text gives -1.
    const int n = name.trimmed().toInt(&ok);
    return ok && n >= 0 && n < columnCount() ? n : -1;
}

SourceColumn StringGridSource::describeColumn(int index, int captionRow) const
{
    SourceColumn c;
    c.name = QString::number(index);
    c.caption = captionRow >= 0 ? cell(captionRow, index) : QStringLiteral("ColNo_%1").arg(index);
    c.guessType = true;
    // The sample comes from the current row, so it depends on where the grid stands when columns
    // are described.
    c.sampleText = cell(m_grid->currentRow(), index);
    c.width = widthInCharacters(m_grid, m_grid->columnWidth(index));
    c.lengthFromSettings = true;
    return c;
}

} // namespace calvenor::exporter
