/*
 * Supplies an export with rows that do not depend on the grid's data set. RowSnapshot copies the
 * fields and column descriptions of a query, with or without its rows, and RowSnapshotSource walks
 * such a copy by index. StreamedRowsSource takes a layout and reads its rows from a query on its
 * own connection, changing over to rows kept in memory once a position is saved. It overrides
 * row(), through which the base class reads values, so the value methods serve both sources.
 */
#include "export/RowSnapshotSource.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Values.h"
#include "export/DataSetSource.h"
#include "platform/Error.h"
#include "platform/Job.h"

#include <vector>

namespace calvenor::exporter {

std::shared_ptr<RowSnapshot> RowSnapshot::layoutOf(const db::Query& query)
{
    auto s = std::make_shared<RowSnapshot>();
    s->fields = query.fields();
    if (const db::Connection* c = query.connection())
        s->charset = c->params().charset;
    for (int i = 0; i < query.fieldCount(); ++i) {
        s->columns << DataSetSource::describeField(query, i);
        // Column i shows field i here. Readers still go through this map, so a layout with another
        // order or choice of columns works too.
        s->fieldOfColumn << i;
    }
    return s;
}

std::shared_ptr<RowSnapshot> RowSnapshot::fromQuery(const db::Query& query)
{
    std::shared_ptr<RowSnapshot> s = layoutOf(query);
    const int count = query.fieldCount();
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

// Maps a column to its field, checking both the column and the field index. Gives null when either
// is out of range, which callers must handle.
const db::Field* RowSnapshotSource::fieldOf(int column) const
{
    if (column < 0 || column >= m_data->fieldOfColumn.size())
        return nullptr;
    const int f = m_data->fieldOfColumn[column];
    return f >= 0 && f < m_data->fields.size() ? &m_data->fields[f] : nullptr;
}

// True means NULL, and also no current row or no such field; the text is then cleared. False means
// that the text holds a value.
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
    // fieldOf() cannot be null here, because readServerValue() has already returned true for an
    // unknown column.
    if (fieldOf(column)->type == db::FieldType::Boolean) {
        bool number = false;
        const double v = text.toDouble(&number);
        // A number is true unless it is zero, other text unless it is empty: "0" and "" give
        // False, "2" and "abc" give True.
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

// Gives nothing for a column that is neither blob nor text, an empty array when there is no
// current row, and otherwise the bytes of the cell.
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

ExportSource::ServerColumn RowSnapshotSource::serverColumn(int column) const
{
    const db::Field* f = fieldOf(column);
    if (!f)
        return {};
    return {f, m_data->fieldOfColumn[column]};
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

StreamedRowsSource::StreamedRowsSource(std::shared_ptr<const RowSnapshot> layout,
                                       const db::Connection::SessionCopy& session,
                                       const QString& sql, bool tinyIntAsBoolean, Job& job)
    : RowSnapshotSource(std::move(layout))
{
    m_connection.openAs(session);
    db::Connection* connection = &m_connection;
    // Set before open(), so that a cancel can reach the statement while open() is still busy with
    // it.
    job.setCancelHook([connection] { connection->cancelRunningStatement(); });
    try {
        m_query = std::make_unique<db::Query>(&m_connection);
        m_query->setUnidirectional(true);
        m_query->setBinaryRows(true);
        m_query->setReadOnly(true);
        m_query->setMacroCheck(false);
        m_query->setTinyIntAsBoolean(tinyIntAsBoolean);
        m_query->setSql(sql);
        m_query->open();
    } catch (...) {
        // A kill on its way (Cancel) is waited for: the connection goes with this source.
        job.setCancelHook({});
        // The destructor does not run when a constructor throws, so the query is released here,
        // while its connection still exists.
        m_query.reset();
        throw;
    }
}

StreamedRowsSource::~StreamedRowsSource()
{
    // The query goes before its connection.
    m_query.reset();
}

bool StreamedRowsSource::isEmpty() const
{
    // Rows already passed count as well: a stream read to its end is not empty, nor is a kept
    // remainder without rows when m_keptFrom is above zero.
    return m_kept ? m_rows.empty() && m_keptFrom == 0 : m_streamed == 0 && m_query->eof();
}

// Moves the remainder of the stream into memory, starting with the row that is current now. After
// three passed rows, stream row 3 becomes m_rows[0], m_keptFrom is 3 and m_pos starts again at 0.
// The query is then at its end, so the other methods must ask m_kept before they use it. A second
// call changes nothing.
void StreamedRowsSource::keepTheRest()
{
    if (m_kept)
        return;
    m_keptFrom = m_streamed;
    for (; !m_query->eof(); m_query->next()) {
        if (const db::Row* r = m_query->currentRow())
            m_rows.push_back(*r);
    }
    m_kept = true;
    m_pos = 0;
}

void StreamedRowsSource::savePosition()
{
    keepTheRest();
    m_saved = m_pos;
}

void StreamedRowsSource::restorePosition()
{
    m_pos = m_saved;
}

// Works while the first row is still at hand: before any row was passed, or when the kept rows
// begin at stream row 0. Otherwise it throws, since starting at a later row would silently leave
// rows out.
void StreamedRowsSource::first()
{
    // Rows passed on the stream before it was kept cannot come again.
    if (m_kept ? m_keptFrom > 0 : m_streamed > 0)
        throw Error(QStringLiteral("The rows were read forward only and cannot be read again"));
    m_pos = 0;
}

void StreamedRowsSource::next()
{
    if (m_kept) {
        ++m_pos;
        return;
    }
    m_query->next();
    ++m_streamed;
}

// False once the rows are kept, because the stream is used up and they must be walked with next().
// The number of rows read is added to m_streamed, on which isEmpty() and first() rely.
bool StreamedRowsSource::readForward(const std::function<bool(const db::RowCells&)>& visit)
{
    if (m_kept)
        return false;
    m_streamed += m_query->readForward(visit);
    return true;
}

bool StreamedRowsSource::atEnd(int, int, int) const
{
    return m_kept ? m_pos >= m_rows.size() : m_query->eof();
}

const db::Row* StreamedRowsSource::row() const
{
    if (m_kept)
        return m_pos < m_rows.size() ? &m_rows[m_pos] : nullptr;
    return m_query->eof() ? nullptr : m_query->currentRow();
}

} // namespace calvenor::exporter
