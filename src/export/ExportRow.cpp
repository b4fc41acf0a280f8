/*
 * Keeps the cells in a list, with a hash from trimmed lower-case name to position that must change
 * along with it. When a name repeats, the hash holds the first position, and later cells are
 * reached by position alone.
 */
#include "export/ExportRow.h"

namespace calvenor::exporter {

int ExportRow::indexOf(const QString& name) const
{
    return m_index.value(name.trimmed().toLower(), -1);
}

QString ExportRow::value(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QString() : m_cols[i].value;
}

void ExportRow::setValue(const QString& name, const QString& value)
{
    const int i = indexOf(name);
    if (i >= 0)
        m_cols[i].value = value;
}

void ExportRow::add(const QString& name, int columnIndex)
{
    ExportCell col;
    col.name = name.trimmed();
    col.columnIndex = columnIndex;
    const QString key = col.name.toLower();
    if (!m_index.contains(key))
        m_index.insert(key, int(m_cols.size()));
    m_cols.append(std::move(col));
}

void ExportRow::remove(int i)
{
    m_cols.removeAt(i);
    // Later cells have moved down one place, so every position is rebuilt; a second cell of the
    // removed name can now be found.
    m_index.clear();
    for (int k = 0; k < m_cols.size(); ++k) {
        const QString key = m_cols[k].name.toLower();
        if (!m_index.contains(key))
            m_index.insert(key, k);
    }
}

void ExportRow::clear()
{
    m_cols.clear();
    m_index.clear();
}

} // namespace calvenor::exporter
