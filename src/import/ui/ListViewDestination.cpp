/*
 * Lets an import run write into the top-level items of a QTreeWidget. locate or insertRow chooses
 * the current item, and writeValue and deleteRow then act on it. The view is held by a QPointer,
 * so once it is destroyed the column count is 0 and row searches and inserts do nothing.
 */
#include "import/ui/ListViewDestination.h"

#include <QTreeWidget>

namespace calvenor::importer {

ListViewDestination::ListViewDestination(QTreeWidget* view) : Destination(view), m_view(view) {}

QTreeWidget* ListViewDestination::view() const
{
    return m_view;
}

// The leftmost of several equal captions wins; the -1 for an unknown name is a column that
// writeValue ignores.
int ListViewDestination::columnIndex(const QString& name) const
{
    for (int i = 0; i < columnCount(); ++i) {
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ListViewDestination::columnCount() const
{
    return m_view ? m_view->columnCount() : 0;
}

QString ListViewDestination::columnName(int index) const
{
    return m_view && m_view->headerItem() ? m_view->headerItem()->text(index) : QString();
}

void ListViewDestination::beginRun(const RunSettings&)
{
    // An item kept from an earlier run may have been deleted in the meantime.
    m_current = nullptr;
}

void ListViewDestination::disableUpdates()
{
    if (m_view)
        m_view->setUpdatesEnabled(false);
}

void ListViewDestination::enableUpdates()
{
    if (m_view)
        m_view->setUpdatesEnabled(true);
}

bool ListViewDestination::locate(const QList<int>& columns, const QStringList& values,
                                 bool caseSensitive)
{
    if (!m_view)
        return false;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_view->topLevelItem(i);
        bool match = true;
        // value(k) gives an empty string past the end of the list, so a missing value matches only
        // an empty cell. Without columns the first item matches.
        for (int k = 0; k < columns.size() && match; ++k)
            match = item->text(columns[k]).compare(values.value(k), cs) == 0;
        if (match) {
            m_current = item;
            return true;
        }
    }
    return false;
}

void ListViewDestination::insertRow()
{
    if (!m_view)
        return;
    // Constructing the item with the view as parent appends it, and the view owns it.
    m_current = new QTreeWidgetItem(m_view);
}

void ListViewDestination::deleteRow()
{
    // Deleting an item also takes it out of its tree. The pointer is cleared so that a later
    // writeValue does nothing instead of touching freed memory.
    delete m_current;
    m_current = nullptr;
}

void ListViewDestination::writeValue(int column, const QString& text)
{
    if (m_current && column >= 0)
        m_current->setText(column, text);
}

} // namespace calvenor::importer
