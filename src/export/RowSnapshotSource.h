#pragma once

#include "db/Connection.h"
#include "db/Field.h"
#include "db/Row.h"
#include "export/ExportSource.h"

#include <QList>

#include <memory>
#include <vector>

namespace calvenor {
class Job;
}

namespace calvenor::db {
class Query;
}

namespace calvenor::exporter {

// The rows of a data set as they were when the export started, with the columns a grid shows
// (titles, widths, order). Taken on the data set's thread; read on any thread afterwards, so
// that an export can run off the thread that owns the data set.
struct RowSnapshot
{
    db::FieldList fields;
    QString charset;
    std::vector<db::Row> rows;
    // The exported columns in order, and the field each shows.
    QList<SourceColumn> columns;
    QList<int> fieldOfColumn;
    // The record that was current (CurrentRecordOnly), -1 when none.
    int currentRow = -1;

    // Every row the query has read, and one column per field described as a data set does.
    static std::shared_ptr<RowSnapshot> fromQuery(const db::Query& query);
    // The same without rows: the fields and columns alone.
    static std::shared_ptr<RowSnapshot> layoutOf(const db::Query& query);
};

// A snapshot as an export source.
class RowSnapshotSource : public ExportSource
{
    Q_OBJECT
public:
    explicit RowSnapshotSource(std::shared_ptr<const RowSnapshot> snapshot,
                               QObject* parent = nullptr);

    bool isEmpty() const override { return m_data->rows.empty(); }
    int itemCount() const override { return int(m_data->rows.size()); }
    void savePosition() override { m_saved = m_pos; }
    void restorePosition() override { m_pos = m_saved; }
    void first() override { m_pos = 0; }
    void next() override { ++m_pos; }
    bool atEnd(int skipCount, int exportCount, int counter) const override;
    QString valueText(int column, int recordNo) const override;
    bool isNull(int column) const override;
    bool readValue(int column, int recordNo, QString& text) const override;
    bool readServerValue(int column, int recordNo, QString& text) const override;
    std::optional<QByteArray> blobBytes(int column) const override;
    ServerColumn serverColumn(int column) const override;
    const db::Row* serverRow() const override { return row(); }
    bool invariantText() const override { return true; }

    int columnCount() const override { return int(m_data->columns.size()); }
    int findColumn(const QString& name, bool onlyVisible) const override;
    bool acceptsColumn(int index, bool allowBlobs, bool onlyVisible) const override;
    SourceColumn describeColumn(int index, int captionRow) const override;

    // Starts at the record that was current instead of the first (CurrentRecordOnly without
    // GoToFirstRecord).
    void startAtCurrent() { m_pos = std::max(0, m_data->currentRow); }

protected:
    // The current row; null past the end.
    virtual const db::Row* row() const;

private:
    const db::Field* fieldOf(int column) const;

    std::shared_ptr<const RowSnapshot> m_data;
    std::size_t m_pos = 0;
    std::size_t m_saved = 0;
};

// The rows of a grid's statement read again from the server on a connection of the export's
// own, forward only, with the columns as the grid shows them (`layout`, a snapshot without
// rows): memory does not grow with the rows. Made and read on the export's worker thread.
// A writer that walks the rows twice (a width pre-scan, a record count) saves the position
// first: the rows from there on are then kept, as a snapshot would keep them.
class StreamedRowsSource : public RowSnapshotSource
{
    Q_OBJECT
public:
    // Connects as `session` and runs `sql` with the grid's value options (TINYINT(1) as a
    // Boolean when `tinyIntAsBoolean`); Cancel of `job` stops the statement. Throws DbError.
    StreamedRowsSource(std::shared_ptr<const RowSnapshot> layout,
                       const db::Connection::SessionCopy& session, const QString& sql,
                       bool tinyIntAsBoolean, Job& job);
    ~StreamedRowsSource() override;

    bool isEmpty() const override;
    int itemCount() const override { return -1; }
    void savePosition() override;
    void restorePosition() override;
    void first() override;
    void next() override;
    bool atEnd(int skipCount, int exportCount, int counter) const override;
    bool readForward(const std::function<bool(const db::RowCells&)>& visit) override;

protected:
    const db::Row* row() const override;

private:
    void keepTheRest();

    db::Connection m_connection;
    std::unique_ptr<db::Query> m_query;
    qint64 m_streamed = 0; // rows passed on the stream
    bool m_kept = false;   // the rest of the stream is in m_rows
    qint64 m_keptFrom = 0; // stream row of m_rows[0]
    std::vector<db::Row> m_rows;
    std::size_t m_pos = 0; // in m_rows
    std::size_t m_saved = 0;
};

} // namespace calvenor::exporter
