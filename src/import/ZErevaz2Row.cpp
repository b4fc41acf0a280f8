/*
 * Holds one row as an ordered list of columns, with a separate lower-cased name index that addName
 * fills and setValue uses to find a position. Adding a column does not register its name there,
 * while columnByName searches the columns themselves.
 */
#include "import/ZErevaz2Row.h"

#include "import/ZErevaz2Common.h"

namespace calvenor::importer {

TZErevazCol& TZErevazRow::addColumn(const QString& name)
{
    TZErevazCol col;
    col.name = name.trimmed();
    m_columns.append(col);
    // The reference points into m_columns, so use it before adding another column or clearing the
    // row.
    return m_columns.last();
}

TZErevazCol* TZErevazRow::columnByName(const QString& name)
{
    // With duplicate names the first column wins.
    for (TZErevazCol& c : m_columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

const TZErevazCol* TZErevazRow::columnByName(const QString& name) const
{
    return const_cast<TZErevazRow*>(this)->columnByName(name);
}

void TZErevazRow::addName(const QString& name, int mapIndex)
{
    m_nameIndex.insert(name.toLower(), mapIndex);
}

int TZErevazRow::mapIndexOf(const QString& name) const
{
    return m_nameIndex.value(name.trimmed().toLower(), -1);
}

void TZErevazRow::setValue(const QString& name, const QString& value, bool raw)
{
    setValueAt(mapIndexOf(name), value, raw);
}

void TZErevazRow::setValueAt(int mapIndex, const QString& value, bool raw)
{
    // An unknown name arrives here as -1 and its value is silently dropped.
    if (mapIndex < 0 || mapIndex >= m_columns.size())
        return;
    m_columns[mapIndex].value = raw ? value : trimControls(value);
}

void TZErevazRow::clearValues()
{
    // Columns and name index stay, so the row can be refilled.
    for (TZErevazCol& c : m_columns)
        c.value.clear();
}

void TZErevazRow::clear()
{
    m_columns.clear();
    m_nameIndex.clear();
}

QStringList TZErevazRow::values() const
{
    QStringList out;
    out.reserve(m_columns.size());
    for (const TZErevazCol& c : m_columns)
        out.append(c.value);
    return out;
}

void TZErevazRow::setValues(const QStringList& values)
{
    // Values are stored untrimmed; with three columns and two values, the third column keeps its
    // old value.
    for (int i = 0; i < m_columns.size() && i < values.size(); ++i)
        m_columns[i].value = values[i];
}

} // namespace calvenor::importer
