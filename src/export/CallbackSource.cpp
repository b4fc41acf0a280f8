/*
 * Feeds an export from application handlers instead of a stored data set. CallbackColumns owns its
 * heap-allocated columns, and each column points back to it for name checks and its index. The
 * cursor is just a record number and an end flag: first() resets both, next() asks the handler
 * whether the rows are over, atEnd() reports the answer and valueText() fetches one cell of the
 * current record.
 */
#include "export/CallbackSource.h"

#include <QDateTime>
#include <QLocale>

namespace calvenor::exporter {

int CallbackColumn::index() const
{
    return m_owner ? int(m_owner->m_items.indexOf(const_cast<CallbackColumn*>(this))) : -1;
}

void CallbackColumn::setColumnName(const QString& name)
{
    if (name.isEmpty() || name == m_columnName)
        return;
    if (m_owner) {
        // The lookup ignores case and may find this very column, so comparing addresses still
        // allows "id" to become "ID".
        const int i = m_owner->indexOf(name);
        if (i >= 0 && &(*m_owner)[i] != this)
            return;
    }
    m_columnName = name;
}

CallbackColumns::~CallbackColumns()
{
    clear();
}

CallbackColumn& CallbackColumns::add()
{
    auto* column = new CallbackColumn;
    column->m_owner = this;
    int n = 0;
    while (indexOf(QStringLiteral("Column%1").arg(n)) >= 0)
        ++n;
    column->m_columnName = QStringLiteral("Column%1").arg(n);
    column->m_caption = column->m_columnName;
    m_items.append(column);
    return *column;
}

int CallbackColumns::indexOf(const QString& name) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->m_columnName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Deletes the columns, so references obtained from add() or operator[] are dangling afterwards.
void CallbackColumns::clear()
{
    qDeleteAll(m_items);
    m_items.clear();
}

void CallbackColumns::assign(const CallbackColumns& other)
{
    // Without this test clear() would delete the columns about to be copied.
    if (&other == this)
        return;
    clear();
    for (const CallbackColumn* c : other.m_items) {
        auto* copy = new CallbackColumn(*c);
        // The copied pointer still names the other collection; left so, index() and the duplicate
        // check would search there.
        copy->m_owner = this;
        m_items.append(copy);
    }
}

CallbackSource::CallbackSource(QObject* parent) : ExportSource(parent) {}

void CallbackSource::restorePosition()
{
    m_recNo = m_saved;
    // The end flag is not part of the saved position, so it is cleared to let reading resume.
    m_eof = false;
}

void CallbackSource::first()
{
    m_recNo = 1;
    m_eof = false;
}

void CallbackSource::next()
{
    if (m_eof)
        return;
    bool eof = false;
    // The handler receives the record just finished, before the number moves on. With three rows
    // it sets `eof` when asked about record 3, and the number stays at 3.
    if (m_onGetNextRecord)
        m_onGetNextRecord(*this, m_recNo, eof);
    if (eof)
        m_eof = true;
    else
        ++m_recNo;
}

bool CallbackSource::atEnd(int, int, int) const
{
    // Without a next-record handler the source is at its end from the start, so not even record 1
    // is offered.
    return m_eof || !m_onGetNextRecord;
}

QString CallbackSource::valueText(int column, int) const
{
    if (!m_onGetColumnValue || column < 0 || column >= m_columns.count())
        return {};
    // A handler that leaves this untouched yields an empty text.
    QVariant value;
    m_onGetColumnValue(const_cast<CallbackSource&>(*this), m_recNo, m_columns[column], value);
    return variantText(value);
}

int CallbackSource::findColumn(const QString& name, bool) const
{
    return m_columns.indexOf(name);
}

SourceColumn CallbackSource::describeColumn(int index, int) const
{
    const CallbackColumn& col = m_columns[index];
    SourceColumn c;
    c.name = col.columnName();
    c.colType = col.columnType();
    c.caption = col.caption();
    c.width = col.width();
    c.size = col.size();
    return c;
}

// Times always carry milliseconds here, so noon is "12:00:00.000".
QString variantText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace calvenor::exporter
