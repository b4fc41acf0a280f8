/*
 * Holds one row as a list of columns plus a separate hash from lower-case map names to positions
 * in that list. A value given by name is resolved to a position through the hash and then written
 * to the column there; one given by position goes there directly. The two are filled by separate
 * calls, so the positions passed with the names must match the order in which the columns are
 * added.
 */
#include "import/ImportRow.h"

#include "import/ImportTexts.h"

namespace calvenor::importer {

ImportColumn& ImportRow::addColumn(const QString& name)
{
    ImportColumn col;
    col.name = name.trimmed();
    m_columns.append(col);
    // The reference holds until the next addColumn or clear, since the list may move its items.
    return m_columns.last();
}

ImportColumn* ImportRow::columnByName(const QString& name)
{
    for (ImportColumn& c : m_columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

const ImportColumn* ImportRow::columnByName(const QString& name) const
{
    return const_cast<ImportRow*>(this)->columnByName(name);
}

void ImportRow::addName(const QString& name, int mapIndex)
{
    m_nameIndex.insert(name.toLower(), mapIndex);
}

int ImportRow::mapIndexOf(const QString& name) const
{
    return m_nameIndex.value(name.trimmed().toLower(), -1);
}

void ImportRow::setValue(const QString& name, const QString& value, bool raw)
{
    // An unknown name resolves to -1, which setValueAt ignores.
    setValueAt(mapIndexOf(name), value, raw);
}

void ImportRow::setValueAt(int mapIndex, const QString& value, bool raw)
{
    if (mapIndex < 0 || mapIndex >= m_columns.size())
        return;
    m_columns[mapIndex].value = raw ? value : trimControls(value);
    m_columns[mapIndex].isNull = false;
    m_columns[mapIndex].kind = ValueKind::Text;
}

void ImportRow::clearValues()
{
    for (ImportColumn& c : m_columns) {
        c.value.clear();
        c.isNull = false;
        c.kind = ValueKind::Text;
    }
}

void ImportRow::clear()
{
    m_columns.clear();
    m_nameIndex.clear();
}

QStringList ImportRow::values() const
{
    QStringList out;
    out.reserve(m_columns.size());
    for (const ImportColumn& c : m_columns)
        out.append(c.value);
    return out;
}

void ImportRow::setValues(const QStringList& values)
{
    for (int i = 0; i < m_columns.size() && i < values.size(); ++i)
        m_columns[i].value = values[i];
}

} // namespace calvenor::importer
