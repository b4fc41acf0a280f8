#include "export/DataSetSource.h"

#include "db/Query.h"

namespace calvenor::exporter {

DataSetSource::DataSetSource(db::Query* query, QObject* parent)
    : ExportSource(parent), m_query(query)
{
}

bool DataSetSource::isActive() const
{
    return m_query && m_query->isActive();
}

bool DataSetSource::isEmpty() const
{
    return !m_query || m_query->isEmpty();
}

void DataSetSource::savePosition()
{
    m_saved = m_query->recNo();
}

void DataSetSource::restorePosition()
{
    if (m_saved >= 0)
        m_query->moveTo(m_saved);
}

void DataSetSource::first()
{
    m_query->first();
}

void DataSetSource::next()
{
    m_query->next();
}

bool DataSetSource::atEnd(int, int, int) const
{
    return m_query->eof();
}

QString DataSetSource::valueText(int column, int) const
{
    const db::Query& q = *m_query;
    if (q.field(column).type == db::FieldType::Boolean && !q.isNull(column))
        return q.value(column).toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return q.text(column);
}

bool DataSetSource::readValue(int column, int, QString& text) const
{
    const db::Row* row = m_query->currentRow();
    if (!row || column >= row->size() || row->isNull(column)) {
        text.clear();
        return true;
    }
    const db::Field& field = m_query->field(column);
    if (field.type == db::FieldType::Boolean)
        text = m_query->value(column).toBool() ? QStringLiteral("True") : QStringLiteral("False");
    else
        text = db::cellToText(field, row->cell(column));
    return false;
}

bool DataSetSource::isNull(int column) const
{
    return m_query->isNull(column);
}

std::optional<QByteArray> DataSetSource::blobBytes(int column) const
{
    if (!m_query->field(column).isBlobOrText())
        return std::nullopt;
    return m_query->cell(m_query->recNo(), column).toByteArray();
}

void DataSetSource::disableControls()
{
    m_query->disableControls();
}

void DataSetSource::enableControls()
{
    if (m_query)
        m_query->enableControls();
}

int DataSetSource::columnCount() const
{
    return m_query ? m_query->fieldCount() : 0;
}

int DataSetSource::findColumn(const QString& name, bool) const
{
    // Every field of a data set is visible; a name it lacks ends the export.
    return m_query->fieldIndexOf(name);
}

bool DataSetSource::acceptsColumn(int index, bool allowBlobs, bool) const
{
    return allowBlobs || !m_query->field(index).isBlobOrText();
}

SourceColumn DataSetSource::describeColumn(int index, int) const
{
    return describeField(*m_query, index);
}

SourceColumn DataSetSource::describeField(const db::Query& query, int index)
{
    using db::FieldType;
    const db::Field& f = query.field(index);
    SourceColumn c;
    c.name = f.name;
    c.colType = colTypeOfField(f.type);
    c.caption = f.name;
    c.width = f.length;
    c.size = f.length;
    c.isBlob = f.isBlobOrText();
    c.isMemo = f.type == FieldType::Memo;
    c.isBinary = f.type == FieldType::Bytes || f.type == FieldType::Blob;
    switch (f.type) {
    case FieldType::String:
    case FieldType::Bytes:
        c.sqlType = sqlTypeOfString(f.length);
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Boolean:
        c.sqlType = QStringLiteral("INTEGER");
        break;
    case FieldType::LargeInt:
    case FieldType::Bit:
        // INTEGER holds 32 bits; the values would not fit.
        c.sqlType = QStringLiteral("BIGINT");
        break;
    case FieldType::Float:
    case FieldType::Decimal:
        c.sqlType = QStringLiteral("DOUBLE PRECISION");
        break;
    case FieldType::Date:
        c.sqlType = QStringLiteral("DATE");
        break;
    case FieldType::Time:
        c.sqlType = QStringLiteral("TIME");
        break;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        c.sqlType = QStringLiteral("DATETIME");
        break;
    case FieldType::Memo:
        c.sqlType = QStringLiteral("LONGTEXT");
        break;
    case FieldType::Blob:
        c.sqlType = QStringLiteral("LONGBLOB");
        break;
    case FieldType::Unknown:
        c.sqlType = QStringLiteral("LONGTEXT");
        break;
    }
    return c;
}

} // namespace calvenor::exporter
