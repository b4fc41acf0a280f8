#pragma once

#include "db/ErrorHandlerPause.h"
#include "import/ImportDestination.h"

#include <QByteArray>
#include <QStringEncoder>
#include <QPointer>

#include <memory>
#include <optional>

namespace calvenor::db {
class BulkStatement;
class Connection;
class DbError;
struct Field;
class Query;
} // namespace calvenor::db

namespace calvenor::importer {

// The class of a destination column: how a text becomes its value.
enum class FieldTypeClass
{
    NotWritten,
    Text,
    Integer,
    Boolean,
    Float,
    Currency,
    DateTime
};
FieldTypeClass fieldTypeClass(const db::Field& field);

// Imports into the table that an open query reads, on the query's main connection. Key lookups
// run on the server (the column's collation decides letter case; duplicates compare texts
// exactly). A run is one transaction from commit point to commit point; a table whose engine has
// no transactions keeps each row as it is written. When every row is an insert into a
// transactional table, rows go out in batches, sent while the next is built; a batch that fails
// is replayed row by row (before any batch after it goes out) so each row still gets its own
// outcome. On MariaDB the rows of a batch are bound to one prepared INSERT (array binding; one
// batch at the server and one waiting behind it), elsewhere they form one multi-row INSERT (one
// in flight). Values are converted with the run's formats and bound or escaped by the
// connection.
class DataSetDestination : public Destination
{
    Q_OBJECT
public:
    explicit DataSetDestination(db::Query* query, QObject* parent = nullptr);
    ~DataSetDestination() override;

    db::Query* query() const;
    // Largest batch: rows, and bytes (of the statement, or of the bound values with their
    // bookkeeping), which also stay below the server's max_allowed_packet. A run's batches start
    // small and grow to it, so the server has rows to work on early. The bytes bound what a run
    // holds (a few batches: one built, two at the server, one kept to run again if it fails)
    // whatever the width of a row, and make an import of some ten thousand rows reach that
    // peak as a long one does, so memory does not grow with the rows.
    void setBatchLimits(int rows, int bytes);
    // Off: batches are multi-row INSERT statements even where array binding works.
    void setBulkBinding(bool on) { m_allowBulk = on; }
    enum class Batching
    {
        None,
        MultiRow,
        Bulk
    };
    // After beginRun: how inserts of this run are batched.
    Batching batching() const { return m_batching; }
    bool batchesInserts() const { return m_batching != Batching::None; }

    int columnIndex(const QString& name) const override;
    int columnCount() const override;
    QString columnName(int index) const override;
    bool isActive() const override;

    void beginRun(const RunSettings& settings) override;
    void endRun(bool keep) override;
    void disableUpdates() override;
    void enableUpdates() override;

    bool locate(const QList<int>& columns, const QStringList& values, bool caseSensitive) override;
    // Throws ImportError for a key value its column cannot take (the row's error).
    bool locate(const QList<int>& columns, const QList<ImportColumn>& values,
                bool caseSensitive) override;
    void insertRow() override;
    void editRow() override;
    void deleteRow() override;
    void writeValue(int column, const QString& text) override;
    void writeNull(int column) override;
    void writeTypedValue(int column, const QString& text, ValueKind kind) override;
    PostResult postRow() override;
    void cancelRow() override;
    // After beginRun: whether the table's engine keeps rows only at commits.
    bool hasTransactions() const override { return m_transactional; }
    void commit() override;
    QList<Outcome> takeCompleted() override;
    void flush() override;

private:
    enum class Action
    {
        None,
        Insert,
        Edit
    };
    // A converted value: bytes in the connection's encoding, NULL, or none (the column's default
    // on insert, its current value on update).
    struct Cell
    {
        enum class Kind
        {
            None,
            Null,
            Value
        } kind = Kind::None;
        bool quoted = false; // a text or date; numbers stand as they are
        QByteArray bytes;
    };

    QByteArray bytes(const QString& text) const;
    QString text(const QByteArray& bytes) const;
    // False when the text cannot be stored in the column.
    bool convert(int column, const QString& text, Cell& cell) const;
    // A typed value into a column of its type as it is, into a text column as its text; false
    // for a column of another type.
    bool convertTyped(int column, const QString& text, ValueKind kind, Cell& cell) const;
    // Throws the error of a text the column cannot take.
    [[noreturn]] void refuse(int column, const QString& text) const;
    // Throws the error of a typed value the column cannot take.
    [[noreturn]] void refuseTyped(int column, const QString& text, ValueKind kind) const;
    // What a column of this field's class holds ("date", "number"), empty for texts; and what a
    // typed value is.
    QString columnKindText(int column) const;
    static QString kindText(ValueKind kind);
    void appendLiteral(QByteArray& out, const Cell& cell) const;
    void run(const QByteArray& sql);
    void ensureTransaction();
    void dispatch();
    void collect();
    void collectBulkRun();
    void replay(const QList<QByteArray>& tuples);
    QList<QByteArray> sentTuples() const;
    [[noreturn]] void fail(const db::DbError& error);
    bool isFatal(const db::DbError& error) const;

    QPointer<db::Query> m_query;
    db::Connection* m_conn = nullptr;
    RunSettings m_settings;
    QByteArray m_table;        // `db`.`table`
    QList<QByteArray> m_names; // quoted column of each field, empty when not written
    QList<FieldTypeClass> m_classes;
    QList<int> m_insertColumns;
    QByteArray m_insertPrefix; // INSERT INTO ... (...) VALUES
    QList<int> m_primaryKey;
    QByteArray m_charset;         // the session's character set
    QByteArray m_binaryCollation; // its binary collation, for exact text comparisons
    Batching m_batching = Batching::None;
    bool m_allowBulk = true;
    std::unique_ptr<db::BulkStatement> m_bulk;
    bool m_inTransaction = false;
    bool m_transactional = true;
    bool m_broken = false;
    std::optional<db::ErrorHandlerPause> m_handlerPause;
    bool m_running = false;
    int m_maxRows = 10000;
    int m_rowLimit = 10000; // rows of the batch being built
    int m_maxBytes = 512 << 10;

    Action m_action = Action::None;
    QList<Cell> m_cells; // per field
    mutable QStringEncoder m_encoder{QStringEncoder::Utf8};
    QByteArray m_located; // WHERE clause of the row the last locate found

    QByteArray m_batch;
    QList<QByteArray> m_batchTuples;
    QList<QByteArray> m_inFlight;
    QList<Outcome> m_completed;
};

} // namespace calvenor::importer
