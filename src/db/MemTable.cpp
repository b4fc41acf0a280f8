/*
 * Keeps all rows in m_rows and reaches them through m_visible, which lists the indexes of the rows
 * on show. Row numbers taken by the public methods are positions in m_visible, so each access goes
 * through that list first. Values are converted to their column's type on the way in, by append(),
 * setValue() and load(). Sorting, filtering and loading end in refilter(), which rebuilds
 * m_visible and goes back to the first row. Fields have to be set before rows are added, since
 * setFields() empties the table.
 */
#include "db/MemTable.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QIODevice>

#include <algorithm>

namespace calvenor::db {

namespace {
constexpr quint32 Magic = 0x43564d54; // "CVMT"
constexpr quint16 FormatVersion = 1;
} // namespace

void MemTable::setFields(const QList<FieldDef>& fields)
{
    m_fields = fields;
    clear();
}

int MemTable::fieldIndex(QStringView name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (QStringView(m_fields[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant MemTable::value(int row, int col) const
{
    // An unknown field name arrives here as column -1 and so reads as an invalid QVariant.
    if (row < 0 || row >= m_visible.size() || col < 0 || col >= m_fields.size())
        return {};
    return m_rows[m_visible[row]].value(col);
}

QVariant MemTable::value(int row, QStringView name) const
{
    return value(row, fieldIndex(name));
}

void MemTable::setCurrent(int row)
{
    m_current = row;
    emit currentRowChanged(row);
}

void MemTable::first()
{
    setCurrent(rowCount() > 0 ? 0 : -1);
    m_bof = true;
    m_eof = rowCount() == 0;
}

// Stepping past the end leaves the current row in place and only raises m_eof. With three rows,
// first() and two next() calls reach row 2; a third next() stays there and ends a loop that tests
// eof().
void MemTable::next()
{
    if (m_current + 1 < rowCount()) {
        setCurrent(m_current + 1);
        m_bof = false;
    } else {
        m_eof = true;
    }
}

// Mirrors next(): at row 0 the position stays and only m_bof is raised.
void MemTable::prior()
{
    if (m_current > 0) {
        setCurrent(m_current - 1);
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void MemTable::last()
{
    setCurrent(rowCount() - 1);
    m_eof = true;
    m_bof = rowCount() == 0;
}

bool MemTable::moveTo(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    setCurrent(row);
    m_eof = m_bof = false;
    return true;
}

// Null stays null whatever the column type, rather than turning into 0, false or empty text. A
// String column of size 5 stores "abcdefg" as "abcde"; text that is no number becomes 0 in an
// Integer column.
QVariant MemTable::coerce(int col, const QVariant& value) const
{
    const FieldDef& f = m_fields[col];
    if (value.isNull() || !value.isValid())
        return {};
    switch (f.type) {
    case Type::String: {
        QString s = value.toString();
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        return s;
    }
    case Type::Memo:
        return value.toString();
    case Type::Integer:
        return value.toLongLong();
    case Type::Float:
        return value.toDouble();
    case Type::Boolean:
        return value.toBool();
    case Type::DateTime:
        return value.toDateTime();
    }
    return value;
}

void MemTable::append(const QVariantList& values)
{
    QVariantList row;
    // values.value(i) yields an invalid QVariant past the end of the list, so missing values
    // become null and surplus ones are ignored.
    for (int i = 0; i < m_fields.size(); ++i)
        row.append(coerce(i, values.value(i)));
    m_rows.append(row);
    // A new row is shown even if the filter would hide it, until the filter is set again.
    m_visible.append(int(m_rows.size()) - 1);
    setCurrent(int(m_visible.size()) - 1);
    m_eof = m_bof = false;
    emit changed();
}

void MemTable::setValue(int row, int col, const QVariant& value)
{
    if (row < 0 || row >= m_visible.size() || col < 0 || col >= m_fields.size())
        return;
    m_rows[m_visible[row]][col] = coerce(col, value);
    emit changed();
}

void MemTable::setValue(int row, QStringView name, const QVariant& value)
{
    setValue(row, fieldIndex(name), value);
}

void MemTable::removeRow(int row)
{
    if (row < 0 || row >= m_visible.size())
        return;
    // Read before m_visible changes, as it is needed both to erase the stored row and to renumber
    // the rest.
    const int index = m_visible[row];
    m_rows.removeAt(index);
    m_visible.removeAt(row);
    // Stored rows behind the erased one moved down by one. With m_visible {0, 2, 5}, removing
    // visible row 1 erases stored row 2 and leaves {0, 5}, which becomes {0, 4}.
    for (int& v : m_visible) {
        if (v > index)
            --v;
    }
    // When the current row was the one removed, its number now denotes the following row; past the
    // end it falls back to the new last row, or to -1 in an empty table.
    if (m_current >= rowCount())
        m_current = rowCount() - 1;
    m_eof = m_bof = rowCount() == 0;
    emit changed();
}

void MemTable::remove()
{
    removeRow(m_current);
}

void MemTable::clear()
{
    m_rows.clear();
    m_visible.clear();
    m_current = -1;
    m_eof = m_bof = true;
    emit changed();
}

void MemTable::sort(QStringView field, Qt::SortOrder order)
{
    const int col = fieldIndex(field);
    if (col < 0)
        return;
    // Being stable, it allows sorting by several fields: sort by the minor field first, then by
    // the major one.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&](const QVariantList& a, const QVariantList& b) {
                         const QPartialOrdering c = QVariant::compare(a.value(col), b.value(col));
                         return order == Qt::AscendingOrder ? c == QPartialOrdering::Less
                                                            : c == QPartialOrdering::Greater;
                     });
    // The indexes in m_visible refer to the old order and must be rebuilt.
    refilter();
}

void MemTable::setTextFilter(QStringView field, const QString& text)
{
    const int col = fieldIndex(field);
    if (text.isEmpty() || col < 0) {
        setFilter({});
        return;
    }
    // The lambda outlives this call inside m_filter, so it holds its own copies of the column
    // index and the text.
    setFilter([col, text](const QVariantList& row) {
        return row.value(col).toString().contains(text, Qt::CaseInsensitive);
    });
}

void MemTable::setFilter(std::function<bool(const QVariantList&)> accept)
{
    m_filter = std::move(accept);
    refilter();
}

// Must run whenever m_rows is reordered or replaced, or m_filter changes. Without a filter, all
// rows are listed.
void MemTable::refilter()
{
    m_visible.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_filter || m_filter(m_rows[i]))
            m_visible.append(i);
    }
    m_current = rowCount() > 0 ? 0 : -1;
    m_eof = m_bof = rowCount() == 0;
    emit changed();
}

void MemTable::save(const QString& path) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixes how QVariant values are encoded regardless of the Qt release in use; load() has to set
    // the same version.
    out.setVersion(QDataStream::Qt_6_0);
    out << Magic << FormatVersion << qint32(m_fields.size());
    for (const FieldDef& f : m_fields)
        out << f.name << qint32(f.type) << qint32(f.size);
    out << qint32(m_rows.size());
    for (const QVariantList& row : m_rows)
        out << row;
    writeFileAtomically(path, bytes, FileAccess::OwnerOnly);
}

void MemTable::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    qint32 fieldCount = 0;
    in >> magic >> version >> fieldCount;
    const Error malformed(QStringLiteral("The file %1 is not a saved table").arg(path));
    if (in.status() != QDataStream::Ok || magic != Magic || version != FormatVersion ||
        fieldCount < 0 || fieldCount > 4096)
        throw malformed;
    // A file with fields A, B, C read into a table with fields C, A gives {1, -1, 0}; values of B
    // are then dropped.
    QList<int> map; // file column -> our column
    for (qint32 i = 0; i < fieldCount; ++i) {
        QString name;
        qint32 type = 0, size = 0;
        in >> name >> type >> size;
        // Only the name is used; type and size are read to move the stream on.
        map.append(fieldIndex(name));
    }
    qint32 rowCount = 0;
    in >> rowCount;
    // A failed read stays in the stream's status, so this check also covers the field definitions
    // read above.
    if (in.status() != QDataStream::Ok || rowCount < 0)
        throw malformed;
    // Rows gather in a local list, so an exception partway leaves the table as it was.
    QList<QVariantList> rows;
    for (qint32 r = 0; r < rowCount; ++r) {
        QVariantList stored;
        in >> stored;
        if (in.status() != QDataStream::Ok)
            throw malformed;
        // Starts with a null for each of our fields, which is what fields absent from the file
        // keep.
        QVariantList row(m_fields.size());
        for (int i = 0; i < stored.size() && i < map.size(); ++i) {
            if (map[i] >= 0)
                row[map[i]] = coerce(map[i], stored[i]);
        }
        rows.append(row);
    }
    m_rows = rows;
    refilter();
}

} // namespace calvenor::db
