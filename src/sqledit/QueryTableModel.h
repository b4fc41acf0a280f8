#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace calvenor::db {
class Query;
class RowSource;
class RowWrite;
} // namespace calvenor::db

namespace calvenor::sqledit {

// A table model over a data set (db::RowSource, in the program a db::Query) for the data grid:
// one row per row read, one column per field. GUI thread only.
//
// paging: the model shows the rows the data set has read. While the result is not used up,
// canFetchMore is true and fetchMore reads the next fetchBlock (50) rows, as the view asks;
// rows read stay. fetchAll reads the rest (Last, Select all, Copy all, export). With a
// background reader (setBackgroundReader, the data grid) fetchMore hands the read of the next
// rows to it instead: they come later, with the data set's rowsFetched.
//
// The model follows the data set's signals: opening or closing it resets the model and starts a
// new generation; rows it reports that do not extend the rows the model shows (rows of a result
// the model has not taken up yet, or of one it no longer shows) are dropped, since the reset
// that follows takes them. Calls that would change the rows while a change is being announced
// (a view or listener asking for more rows from a rowsInserted handler) do nothing.
//
// Cells: DisplayRole is the text, or an invalid QVariant for NULL (the empty string is an empty
// QString); EditRole is the typed value; CellStateRole (and cellState) tell NULL, a value and a
// row not read yet apart.
//
// Editing goes through the data set: setData puts a value into the pending row (leaving a pending
// row of another row first), post writes it, revert cancels. Leaving a row (leaveRow) posts it
// when something was typed and drops a new row nothing was typed into. submit, which a view calls
// when an editor closes, posts an edited row but keeps a new row pending: the user finishes it
// first. A failed post keeps the typed values; the failure is reported by editFailed and the
// call returns false.
//
// Writing in the background (setBackgroundWriter, the data grid): posts and deletes of a query
// are handed to the writer, which sends them off the GUI thread and calls back when the server
// answered. Meanwhile the model is writing (isWriting): cells are not editable, and edits, new
// rows, deletes, posts and moves off the pending row are refused (return false). A post started
// returns false too: the row is not posted yet. The server's answer (the row as stored, the
// row deleted) is applied when the writer calls back; a refused write keeps the typed values.
class QueryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int fetchBlock = 50;

    enum class CellState
    {
        NotLoaded,
        Null,
        Value
    };
    enum Role
    {
        CellStateRole = Qt::UserRole + 1
    };

    explicit QueryTableModel(QObject* parent = nullptr);
    ~QueryTableModel() override;

    // The data set shown (not owned; forgotten when destroyed).
    void setSource(db::RowSource* source);
    db::RowSource* source() const;
    void setQuery(db::Query* query);
    // The data set shown when it is a query, else nullptr.
    db::Query* query() const;
    // Changes at every reset (open, close, another query).
    int generation() const { return m_generation; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // One new row at `row` (before that row; at the end when row == rowCount()).
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Deletes one row on the server.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Deletes these rows on the server, the last first, stopping at the first the server refuses.
    // More than one row only while no row is pending. True when the deletes went out (or were
    // done).
    bool removeRowList(QList<int> rows);
    bool submit() override;
    void revert() override;
    // Writes the pending row, a new one too.
    bool post();
    // Before moving off the pending row: posts it when a value was set, drops a new row that
    // none was set in. `row`, when given, is a row number that stays on the same row when the
    // dropped row goes. False when the post failed.
    bool leaveRow(int* row = nullptr);

    CellState cellState(int row, int column) const;
    // Reads every remaining row.
    void fetchAll();
    // While paused (the rest of the rows is being read in the background), canFetchMore is
    // false and fetchMore and fetchAll read nothing.
    void setFetchPaused(bool paused) { m_fetchPaused = paused; }
    bool isFetchPaused() const { return m_fetchPaused; }
    // "Record  n / count" for the data set's current row (count: the rows read so far, which is the
    // total once the result is used up), or "Record ???" when there is no current row.
    QString recordText() const;

    // Sends `writes` in order, stopping at the first that fails, off the GUI thread; then calls
    // `done` on the GUI thread with how many were written and the failure ("" when none).
    using Done = std::function<void(int written, const QString& error)>;
    using Writer =
        std::function<void(std::vector<std::shared_ptr<db::RowWrite>> writes, Done done)>;
    void setBackgroundWriter(Writer writer) { m_writer = std::move(writer); }
    // Reads the next `rows` rows of the query off the GUI thread (see paging above).
    using Reader = std::function<void(int rows)>;
    void setBackgroundReader(Reader reader) { m_reader = std::move(reader); }
    bool isWriting() const { return m_writing; }

signals:
    // A post, insert, delete or fetch failed; reported tells whether the connection's error
    // handler has shown it already.
    void editFailed(const QString& message, bool reported);
    // A background write began (true) or the server answered it (false).
    void writingChanged(bool writing);

private:
    enum class Change
    {
        None,
        Resetting,
        Fetching,
        Inserting,
        Removing
    };

    void reset();
    void takeFetchedRows();
    void onRowAboutToBeInserted(int row);
    void onRowInserted(int row);
    void onRowAboutToBeRemoved(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    bool isEditing() const;
    bool postPending();
    bool leavePending(int& row);
    template <typename Action> bool guarded(Action action);
    // The query that writes go to in the background: the source, when it is a query and a
    // writer is set.
    db::Query* backgroundQuery() const;
    void startWrite(std::vector<std::shared_ptr<db::RowWrite>> writes);
    void endWrite(const QPointer<db::Query>& query,
                  const std::vector<std::shared_ptr<db::RowWrite>>& writes, int written,
                  const QString& error);

    QPointer<db::RowSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    int m_generation = 0;
    bool m_open = false;
    int m_rows = 0;
    int m_columns = 0;
    Change m_change = Change::None;
    bool m_fetchPaused = false;
    Writer m_writer;
    Reader m_reader;
    bool m_writing = false;
};

} // namespace calvenor::sqledit
