#include "export/RowSnapshotSource.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Values.h"
#include "export/DataSetSource.h"

#include <vector>

namespace calvenor::exporter {

std::shared_ptr<RowSnapshot> RowSnapshot::fromQuery(const db::Query& query)
{
    auto s = std::make_shared<RowSnapshot>();
    s->fields = query.fields();
    if (const db::Connection* c = query.connection())
        s->charset = c->params().charset;
    const int count = query.fieldCount();
    for (int i = 0; i < count; ++i) {
        s->columns << DataSetSource::describeField(query, i);
        s->fieldOfColumn << i;
    }
    const int rows = query.rowCount();
    s->rows.reserve(std::size_t(rows));
    std::vector<const char*> cells(static_cast<std::size_t>(count));
    std::vector<unsigned long> lengths(static_cast<std::size_t>(count));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < count; ++c) {
            if (query.isNull(r, c)) {
                cells[std::size_t(c)] = nullptr;
                lengths[std::size_t(c)] = 0;
            } else {
                const QByteArrayView cell = query.cell(r, c);
                // An empty value is not NULL: point at a byte of our own.
                cells[std::size_t(c)] = cell.data() ? cell.data() : "";
                lengths[std::size_t(c)] = (unsigned long)cell.size();
            }
        }
        s->rows.emplace_back(cells.data(), lengths.data(), count);
    }
    s->currentRow = query.isActive() ? query.recNo() : -1;
    return s;
}

RowSnapshotSource::RowSnapshotSource(std::shared_ptr<const RowSnapshot> snapshot, QObject* parent)
    : ExportSource(parent), m_data(std::move(snapshot))
{
}

bool RowSnapshotSource::atEnd(int, int, int) const
{
    return m_pos >= m_data->rows.size();
}

const db::Row* RowSnapshotSource::row() const
{
    return m_pos < m_data->rows.size() ? &m_data->rows[m_pos] : nullptr;
}

const db::Field* RowSnapshotSource::fieldOf(int column) const
{
    if (column < 0 || column >= m_data->fieldOfColumn.size())
        return nullptr;
    const int f = m_data->fieldOfColumn[column];
    return f >= 0 && f < m_data->fields.size() ? &m_data->fields[f] : nullptr;
}

bool RowSnapshotSource::readServerValue(int column, int, QString& text) const
{
    const db::Row* r = row();
    const db::Field* f = fieldOf(column);
    const int index = f ? m_data->fieldOfColumn[column] : -1;
    if (!r || !f || index >= r->size() || r->isNull(index)) {
        text.clear();
        return true;
    }
    text = db::cellToText(*f, r->cell(index));
    return false;
}

bool RowSnapshotSource::readValue(int column, int recordNo, QString& text) const
{
    if (readServerValue(column, recordNo, text))
        return true;
    if (fieldOf(column)->type == db::FieldType::Boolean) {
        bool number = false;
        const double v = text.toDouble(&number);
        text =
            (number ? v != 0 : !text.isEmpty()) ? QStringLiteral("True") : QStringLiteral("False");
    }
    return false;
}

QString RowSnapshotSource::valueText(int column, int recordNo) const
{
    QString text;
    readValue(column, recordNo, text);
    return text;
}

bool RowSnapshotSource::isNull(int column) const
{
    const db::Row* r = row();
    const db::Field* f = fieldOf(column);
    return !r || !f || r->isNull(m_data->fieldOfColumn[column]);
}

std::optional<QByteArray> RowSnapshotSource::blobBytes(int column) const
{
    const db::Field* f = fieldOf(column);
    if (!f || !f->isBlobOrText())
        return std::nullopt;
    const db::Row* r = row();
    if (!r)
        return QByteArray();
    return r->cell(m_data->fieldOfColumn[column]).toByteArray();
}

int RowSnapshotSource::findColumn(const QString& name, bool) const
{
    for (int i = 0; i < m_data->columns.size(); ++i)
        if (m_data->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool RowSnapshotSource::acceptsColumn(int index, bool allowBlobs, bool onlyVisible) const
{
    const SourceColumn& c = m_data->columns[index];
    return (allowBlobs || !c.isBlob) && (!onlyVisible || c.isVisible);
}

SourceColumn RowSnapshotSource::describeColumn(int index, int) const
{
    return m_data->columns[index];
}

} // namespace calvenor::exporter
