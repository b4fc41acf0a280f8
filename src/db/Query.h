#pragma once

#include "db/Connection.h"
#include "db/Field.h"
#include "db/Row.h"
#include "db/Values.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <utility>
#include <memory>

struct st_mysql_res;

namespace calvenor::db {


// One row handed out by Query::readForward: the cells as the client library holds them, valid
// only during the call. A null cell pointer is SQL NULL.
struct RowCells
{
    const char* const* cells;
    const unsigned long* lengths;
    int count;

    bool isNull(int i) const { return cells[i] == nullptr; }
    QByteArrayView cell(int i) const { return {cells[i], qsizetype(lengths[i])}; }
};

// A statement and the rows it returns, used as a data set: the rows are kept in order (row
// numbers start at 0), a current row moves over them, and rows of a query over one table can be
// inserted, edited and deleted on the server.
//
// Paged reading: unless fetchAll is set, open() reads the first fetchRows rows (50) and keeps the
// result open; fetchMore() reads the next block as a view asks. Rows read stay. rowCount() counts
// the rows read so far; isFetchComplete() tells when the result is used up.
//
// Text: "&name" macros (outside strings, comments and back-quoted names; never "&&") are replaced
// by their values as SQL text. With paramCheck on, ":name" parameters are replaced by literals
// escaped by the connection. Values put in are never scanned again.
class Query : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit Query(Connection* connection = nullptr, QObject* parent = nullptr);
    ~Query() override;

    Connection* connection() const { return m_connection; }
    void setConnection(Connection* connection);

    // --- text, macros, parameters ---
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    // The statement as it is sent: macros and parameters replaced.
    QString finalSql() const;

    QStringList macroNames() const;
    bool hasMacro(const QString& name) const;
    void setMacro(const QString& name, const QString& value);
    QString macroValue(const QString& name) const;

    // Off for text the program built with literals already in it: no "&name" is taken as a macro.
    void setMacroCheck(bool on);
    bool macroCheck() const { return m_macroCheck; }
    void setParamCheck(bool on);
    bool paramCheck() const { return m_paramCheck; }
    QStringList paramNames() const;
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;

    // --- options ---
    void setFetchAll(bool on) { m_fetchAll = on; }
    bool fetchAll() const { return m_fetchAll; }
    void setFetchRows(int rows) { m_fetchRows = rows > 0 ? rows : 50; }
    int fetchRows() const { return m_fetchRows; }
    // Keeps only the current row: for long forward reads (export, dump) whose memory must not
    // grow with the table. prior() and moving back are not possible.
    void setUnidirectional(bool on) { m_unidirectional = on; }
    bool isUnidirectional() const { return m_unidirectional; }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }
    void setTinyIntAsBoolean(bool on) { m_valueOptions.tinyIntAsBoolean = on; }
    // Stream the rows on a reader connection of the connection (program-built grids).
    void setStreamOnReader(bool on) { m_streamOnReader = on; }
    // The table that edits write to, when the fields do not tell it (a view, a join).
    void setUpdatingTable(const QString& database, const QString& table);

    // --- running ---
    // Runs the statement and opens its first result set. A statement without rows runs and
    // leaves the query closed with rowsAffected set. Throws DbError.
    void open();
    // Runs the statement and discards any rows. Throws DbError.
    void execute();
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    quint64 rowsAffected() const { return m_rowsAffected; }
    quint64 lastInsertId() const { return m_lastInsertId; }

    // --- fields ---
    const FieldList& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    const Field& field(int index) const { return m_fields[index]; }
    // Index of a field by name, ignoring case; -1 when absent.
    int fieldIndex(QStringView name) const { return indexOfField(m_fields, name); }
    // As fieldIndex, but throws Error "Field 'name' not found" when absent.
    int fieldIndexOf(QStringView name) const;

    // --- rows read so far ---
    int rowCount() const { return m_rowBase + int(m_rows.size()); }
    bool isFetchComplete() const { return m_fetchComplete; }
    // Reads up to `rows` more rows (fetchRows() when -1); returns how many came.
    int fetchMore(int rows = -1);
    void fetchAllRows();
    // Hands the rows not yet passed, from the current one on (the rows open() read first, then
    // the rest of the result), to `visit` one at a time without keeping them, until it returns
    // false or the result ends; the query is then at its end. For long forward reads (a dump)
    // that write each row out as it comes. Returns the number of rows handed over. Throws
    // DbError when reading fails.
    qint64 readForward(const std::function<bool(const RowCells&)>& visit);
    // Reading the rest of a stream on a worker thread (a grid's "Last"): readDetached reads up to
    // `max` rows of the open stream into `rows` without keeping them and returns how many came;
    // fewer than `max` means the result has no more rows now (its end, or an error that the next
    // fetchMore reports and that also finishes the stream). Meanwhile the query's own thread
    // neither reads, closes nor sends on the stream's connection. It then hands the rows to
    // appendRows, which keeps them as fetchMore would (rowsFetched).
    int readDetached(std::deque<Row>& rows, int max);
    void appendRows(std::deque<Row>&& rows);

    bool isNull(int row, int col) const;
    QVariant value(int row, int col) const;
    QString text(int row, int col) const;
    QByteArrayView cell(int row, int col) const;

    // --- current row ---
    bool isEmpty() const { return rowCount() == 0 && m_fetchComplete; }
    int recNo() const { return m_current; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void next();
    void prior();
    void last();
    // Makes `row` current, reading rows up to it when needed; false when there is no such row.
    bool moveTo(int row);
    bool isNull(int col) const;
    QVariant value(int col) const;
    QVariant value(QStringView name) const;
    // The current row's cells as the server sent them (the pending values while editing);
    // nullptr when there is no current row. Valid until the query moves or changes.
    const Row* currentRow() const { return rowAt(m_current); }
    QString text(int col) const;
    QString text(QStringView name) const;

    // --- editing ---
    State state() const { return m_state; }
    // True when the rows come from one table that edits can write to.
    bool canModify() const;
    // The table that edits write to (setUpdatingTable, else the fields' table); empty when the
    // query cannot be modified.
    QString writeDatabase() const;
    QString writeTable() const;
    // Fields of the write table's primary key, in key order; empty when the table has none
    // (rows are then found by all their values). Asks the server once per open.
    QList<int> primaryKeyFields();
    void append();  // a new row after the last one (reads all rows first)
    void insert();  // a new row before the current one
    void edit();
    void setValue(int col, const QVariant& value);
    void setValue(QStringView name, const QVariant& value);
    // Writes the pending row to the server. On failure the row stays in Edit or Insert with the
    // typed values and the DbError is thrown.
    void post();
    void cancel();
    // Deletes the current row on the server and from the rows.
    void remove();

    // First row (from the current one's start) whose fields equal the values; moves to it.
    bool locate(const QStringList& fieldNames, const QVariantList& values,
                bool caseInsensitive = false, bool partialKey = false);

    // Moves to the next result set of a CALL; false when there is none.
    bool nextResultSet();

    // While disabled, views showing the query do not follow row moves.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // --- for the connection ---
    // Reads the rest of an open stream into the rows (the connection is about to send).
    void drainStream();
    // Drops an open stream without reading it (the connection is closing).
    void abandonStream();

signals:
    void opened();
    void closed();
    void rowsFetched(int first, int count);
    void fetchCompleted();
    void rowChanged(int row);
    // Each insertion and removal of a row is announced before the rows change and reported
    // after, so that a model can keep its views in step.
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void currentRowChanged(int row);
    void stateChanged(calvenor::db::Query::State state);
    void controlsEnabled();

private:
    struct Marker
    {
        QString name;
        QVariant value;
    };
    struct ResultSet
    {
        FieldList fields;
        std::deque<Row> rows;
    };

    void run(bool wantRows);
    void readFields(st_mysql_res* result);
    int readRows(int max);
    void finishStream();
    void readRemainingResultSets();
    void setState(State state);
    void moveCurrent(int row);
    const Row* rowAt(int row) const;
    void ensureKey();
    std::pair<QString, QString> writeTarget() const; // database, table
    QString whereForRow(const Row& row) const;
    QString cellLiteral(int col, const Row& row) const;
    QString updatingTableName() const;
    Connection* writeConnection() const;

    QPointer<Connection> m_connection;
    Connection* m_streamConnection = nullptr;
    st_mysql_res* m_result = nullptr;

    QString m_sql;
    QList<Marker> m_macros;
    QList<Marker> m_params;
    bool m_paramCheck = false;
    bool m_macroCheck = true;

    bool m_fetchAll = false;
    int m_fetchRows = 50;
    bool m_unidirectional = false;
    bool m_readOnly = false;
    bool m_streamOnReader = false;
    ValueOptions m_valueOptions;

    State m_state = State::Inactive;
    FieldList m_fields;
    std::deque<Row> m_rows;
    int m_rowBase = 0;             // row number of m_rows.front() (unidirectional reads)
    bool m_fetchComplete = true;
    std::deque<ResultSet> m_moreResults;
    quint64 m_rowsAffected = 0;
    quint64 m_lastInsertId = 0;

    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    int m_disableCount = 0;

    Row m_editRow;
    int m_editIndex = -1;
    QList<bool> m_changed;
    QString m_updateDatabase;
    QString m_updateTable;
    bool m_updateTableGiven = false; // set by setUpdatingTable, not found from the fields
    QList<int> m_keyColumns;       // columns that find a row; empty = all columns with LIMIT 1
    bool m_keyKnown = false;
};

} // namespace calvenor::db
