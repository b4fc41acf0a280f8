#pragma once

#include "db/Connection.h"
#include "db/Field.h"
#include "db/Row.h"
#include "db/RowBuffer.h"
#include "db/RowSource.h"
#include "db/RowStream.h"
#include "db/RowWriter.h"
#include "db/Statement.h"
#include "db/Values.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace calvenor::db {

class Query;

// One post or delete of a data set's row, written off the query's thread (a grid that writes in
// a job): Query::beginPost or beginRemove takes what is to be written on the query's thread,
// run() sends it on a worker without touching the query, and Query::endWrite applies the
// server's answer on the query's thread. Meanwhile the query's rows and pending row must stay
// as they are (the grid refuses edits and moves).
class RowWrite
{
public:
    enum class Kind
    {
        Insert,
        Update,
        Delete
    };
    Kind kind() const { return m_kind; }
    // The row of the data set written.
    int row() const { return m_row; }
    // Finds the table's key when it is not known yet, sends the INSERT, UPDATE or DELETE and
    // reads a written row back by its key. Throws DbError; nothing is applied then.
    void run(Connection& connection);

private:
    friend class Query;
    Kind m_kind = Kind::Update;
    int m_row = -1;
    FieldList m_fields;
    RowWriter m_writer;
    Row m_stored;  // the row as read (update, delete)
    Row m_pending; // the row as written, then as read back
    QList<bool> m_changed;
    quint64 m_insertId = 0;
};

// A statement and the rows it returns, used as a data set: the rows are kept in order (row
// numbers start at 0), a current row moves over them, and rows of a query over one table can be
// inserted, edited and deleted on the server.
//
// It puts together the statement's text (Statement), the reader of its results (RowStream), the
// rows read with the cursor (RowBuffer) and the writer of edits (RowWriter), and announces every
// change with the signals of RowSource.
//
// Paged reading: unless fetchAll is set, open() reads the first fetchRows rows (50) and keeps the
// result open; fetchMore() reads the next block as a view asks. Rows read stay. rowCount() counts
// the rows read so far; isFetchComplete() tells when the result is used up.
//
// Text: "&name" macros (outside strings, comments and back-quoted names; never "&&") are replaced
// by their values as SQL text. With paramCheck on, ":name" parameters are replaced by literals
// escaped by the connection. Values put in are never scanned again.
class Query : public RowSource
{
    Q_OBJECT
public:
    explicit Query(Connection* connection = nullptr, QObject* parent = nullptr);
    ~Query() override;

    Connection* connection() const { return m_connection; }
    void setConnection(Connection* connection);

    // --- text, macros, parameters ---
    void setSql(const QString& sql) { m_statement.setSql(sql); }
    const QString& sql() const { return m_statement.sql(); }
    // The statement as it is sent: macros and parameters replaced.
    QString finalSql() const { return m_statement.finalSql(m_connection); }

    QStringList macroNames() const { return m_statement.macroNames(); }
    bool hasMacro(const QString& name) const { return m_statement.hasMacro(name); }
    void setMacro(const QString& name, const QString& value) { m_statement.setMacro(name, value); }
    QString macroValue(const QString& name) const { return m_statement.macroValue(name); }

    // Off for text the program built with literals already in it: no "&name" is taken as a macro.
    void setMacroCheck(bool on) { m_statement.setMacroCheck(on); }
    bool macroCheck() const { return m_statement.macroCheck(); }
    void setParamCheck(bool on) { m_statement.setParamCheck(on); }
    bool paramCheck() const { return m_statement.paramCheck(); }
    QStringList paramNames() const { return m_statement.paramNames(); }
    void setParam(const QString& name, const QVariant& value) { m_statement.setParam(name, value); }
    QVariant param(const QString& name) const { return m_statement.param(name); }

    // --- options ---
    void setFetchAll(bool on) { m_fetchAll = on; }
    bool fetchAll() const { return m_fetchAll; }
    void setFetchRows(int rows) { m_fetchRows = rows > 0 ? rows : 50; }
    int fetchRows() const { return m_fetchRows; }
    // Keeps only the current row: for long forward reads (export, dump) whose memory must not
    // grow with the table. prior() and moving back are not possible.
    void setUnidirectional(bool on) { m_unidirectional = on; }
    bool isUnidirectional() const { return m_unidirectional; }
    // For a forward-only read of many rows (an export): a SELECT whose every column allows it
    // streams in the binary protocol, so the server does not write each value as text; the
    // rows read as the same texts (see BinaryRows).
    void setBinaryRows(bool on) { m_binaryRows = on; }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }
    void setTinyIntAsBoolean(bool on) { m_valueOptions.tinyIntAsBoolean = on; }
    bool tinyIntAsBoolean() const { return m_valueOptions.tinyIntAsBoolean; }
    // Stream the rows on a reader connection of the connection (program-built grids).
    void setStreamOnReader(bool on) { m_streamOnReader = on; }
    // The table that edits write to, when the fields do not tell it (a view, a join).
    void setUpdatingTable(const QString& database, const QString& table)
    {
        m_writer.setTable(database, table);
    }

    // --- running ---
    // Runs the statement and opens its first result set. A statement without rows runs and
    // leaves the query closed with rowsAffected set. Throws DbError.
    void open();
    // The same as open() on `reader`, a reader connection lent to the calling thread (a worker),
    // for a query that streams on a reader (setStreamOnReader) and is opened off the thread that
    // shows it. Nothing else may use the query meanwhile; its signals are sent from the caller.
    void openOn(Connection& reader);
    // Runs the statement and discards any rows. Throws DbError.
    void execute();
    void close();
    bool isActive() const override { return m_rows.state() != State::Inactive; }
    quint64 rowsAffected() const { return m_stream.rowsAffected(); }
    quint64 lastInsertId() const { return m_lastInsertId; }

    // --- fields ---
    const FieldList& fields() const { return m_rows.fields(); }
    int fieldCount() const override { return m_rows.fieldCount(); }
    const Field& field(int index) const override { return m_rows.fields()[index]; }
    // Index of a field by name, ignoring case; -1 when absent.
    int fieldIndex(QStringView name) const { return indexOfField(m_rows.fields(), name); }
    // As fieldIndex, but throws Error "Field 'name' not found" when absent.
    int fieldIndexOf(QStringView name) const;

    // --- rows read so far ---
    int rowCount() const override { return m_rows.rowCount(); }
    bool isFetchComplete() const override { return m_rows.isComplete(); }
    // Reads up to `rows` more rows (fetchRows() when -1); returns how many came.
    int fetchMore(int rows = -1) override;
    void fetchAllRows() override;
    // Hands the rows not yet passed, from the current one on (the rows open() read first, then
    // the rest of the result), to `visit` one at a time without keeping them, until it returns
    // false or the result ends; the query is then at its end. For long forward reads (a dump)
    // that write each row out as it comes; past its first rows the stream's connection reads in
    // batches (Connection::setBatchedReads) until the read ends. Returns the number of rows handed
    // over. Throws DbError when reading fails.
    qint64 readForward(const std::function<bool(const RowCells&)>& visit);
    // Reading the rest of a stream on a worker thread (a grid's "Last"): readDetached reads up to
    // `max` rows of the open stream into `rows` without keeping them and returns how many came;
    // fewer than `max` means the result has no more rows now (its end, or an error that the next
    // fetchMore reports and that also finishes the stream). Meanwhile the query's own thread
    // neither reads, closes nor sends on the stream's connection. It then hands the rows to
    // appendRows, which keeps them as fetchMore would (rowsFetched): the rows of all `blocks`, in
    // order, in one insertion. The rows are moved out; the emptied blocks stay the caller's, so
    // the thread that allocated them can free them.
    //
    // A reader that holds the stream this way makes it busy on streamConnection() (setBusy with
    // a wait that stops it): before the query's own thread reads, closes or drains the stream,
    // and before anything is sent on that connection, the wait runs.
    int readDetached(std::deque<Row>& rows, int max);
    void appendRows(std::span<std::vector<Row>> blocks);
    // The connection the open result streams on (a reader, or the query's connection), also
    // while the end a worker met is still to be reported; null when no rows are left to stream.
    Connection* streamConnection() const { return m_stream.connection(); }
    // The open stream for a reader on another thread that reads it without the query.
    StreamCursor detachedCursor() const { return m_stream.cursor(); }
    // For a result streamed on a reader connection that nobody wants any more (the data set is
    // closed or opened again) while a reader on another thread holds its cursor: the query
    // forgets it without reading it, its rows end where they are, and the reader connection is
    // lent to the thread that ends the returned lease (the cursor's holder, which discards the
    // result first). An empty lease, and nothing changes, when the stream is not on a reader
    // kept for the calling thread.
    ReaderLease letGoOfStream();
    // For a reader on another thread that holds detachedCursor() `cursor` and is given up
    // during its read, without waiting for it: it hands the rows it read and did not deliver
    // back to the stream (StreamCursor::giveBack), before anybody else reads it; the query's own
    // thread waits for that only when it reads, closes or drops the stream.
    void awaitRowsBack(quint64 cursor) { m_stream.awaitRowsBack(cursor); }

    bool isNull(int row, int col) const override;
    QVariant value(int row, int col) const override;
    QString text(int row, int col) const override;
    QByteArrayView cell(int row, int col) const;

    // --- current row ---
    bool isEmpty() const { return rowCount() == 0 && isFetchComplete(); }
    int recNo() const override { return m_rows.current(); }
    bool eof() const { return m_rows.eof(); }
    bool bof() const { return m_rows.bof(); }
    void first();
    void next();
    void prior();
    void last();
    // Makes `row` current, reading rows up to it when needed; false when there is no such row.
    bool moveTo(int row) override;
    bool isNull(int col) const;
    QVariant value(int col) const;
    QVariant value(QStringView name) const;
    // The current row's cells as the server sent them (the pending values while editing);
    // nullptr when there is no current row. Valid until the query moves or changes.
    const Row* currentRow() const { return m_rows.rowAt(m_rows.current()); }
    QString text(int col) const;
    QString text(QStringView name) const;

    // --- editing ---
    State state() const override { return m_rows.state(); }
    // True when each row of the result is one row of one table that edits can write to: a SELECT
    // without GROUP BY, HAVING, DISTINCT, aggregates or set operators (UNION, INTERSECT, EXCEPT)
    // in its outer query, whose every column is a column of that table (none computed), and the
    // query is neither read-only nor forward-only.
    bool canModify() const override;
    // True when the outer query of `sql` keeps the rows of its table apart: a SELECT without
    // GROUP BY, HAVING, DISTINCT, aggregate functions or set operators (subqueries in
    // parentheses do not count).
    static bool selectsTableRows(QStringView sql);
    // True while the pending row (edit or insert) has a column set since it began.
    bool isModified() const override;
    // The table that edits write to (setUpdatingTable, else the fields' table); empty when the
    // query cannot be modified.
    QString writeDatabase() const;
    QString writeTable() const;
    // Fields of the write table's primary key, in key order; empty when the table has none
    // (rows are then found by all their values). Asks the server once per open.
    QList<int> primaryKeyFields();
    void append() override; // a new row after the last one (reads all rows first)
    void insert() override; // a new row before the current one
    void edit();
    void setValue(int col, const QVariant& value) override;
    void setValue(QStringView name, const QVariant& value);
    // Writes the pending row to the server, then reads it back by its key on the same connection,
    // so the row shows what the server stored (its conversions, defaults, triggers). A row that
    // cannot be found again (no primary key and not exactly one match) keeps the values written.
    // On failure the row stays in Edit or Insert with the typed values and the DbError is thrown.
    void post() override;
    void cancel() override;
    // Deletes the current row on the server and from the rows.
    void remove() override;
    // post() and remove() in three steps (see RowWrite). Null when nothing is to be sent: no
    // pending row, an edited row with no column changed (posted at once), a new row dropped.
    // Throw Error as post() and remove() do before they send.
    std::shared_ptr<RowWrite> beginPost();
    std::shared_ptr<RowWrite> beginRemove();
    // After the write ran: the pending row takes what the server stored, or the deleted row
    // goes. False (and nothing changes) when the query is no longer where the write began.
    bool endWrite(const RowWrite& write);
    // The connection that edits are written on (the main connection of the query's). Throws
    // Error when the query has none.
    Connection* writeConnection() const;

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
    // Frees the connection of an open stream without reading it on the query's thread: after
    // beginRestRead() (query's thread) a worker that owns the connection reads the rest into
    // memory and meets its end with readRestDetached(), so the connection can send again; the
    // rows stay in the stream for the query's thread to read as usual (fetchMore, fetchAllRows),
    // without the server. Until the worker is done, the query's thread waits before it reads,
    // closes or drops the stream (a closing window waits as it would for its own drain). Once
    // begun, readRestDetached must run (`skip` when the work was cancelled before it read).
    void beginRestRead();
    void readRestDetached(bool skip = false);

private:
    friend class RowWrite; // reads the row read back
    void run(bool wantRows);
    // Waits for a reader on another thread that holds the stream (see readDetached).
    void waitForDetachedRead();
    int readRows(int max);
    void endOfRows(RowStream::Step step, int first, int count);
    void setState(State state);
    void moveCurrent(int row);
    void ensureKey();

    QPointer<Connection> m_connection;
    Statement m_statement;
    RowStream m_stream;
    RowBuffer m_rows;
    RowWriter m_writer;

    bool m_fetchAll = false;
    int m_fetchRows = 50;
    bool m_unidirectional = false;
    bool m_binaryRows = false;
    bool m_readOnly = false;
    bool m_streamOnReader = false;
    Connection* m_openOn = nullptr; // openOn: the reader of the statement being opened
    bool m_tableRows = false; // the open result's rows are rows of one table (selectsTableRows)
    ValueOptions m_valueOptions;

    quint64 m_lastInsertId = 0;
    int m_disableCount = 0;
};

// Runs sql as it stands (no macros) and gives the first column of every row it returns, NULL
// as an empty text. Throws DbError when the server refuses it.
QStringList queryFirstColumn(Connection& connection, const QString& sql);

} // namespace calvenor::db
