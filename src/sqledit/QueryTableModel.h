#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace calvenor::db {
class Query;
class RowSource;
} // namespace calvenor::db

namespace calvenor::sqledit {

// A table model over a data set (db::RowSource, in the program a db::Query) for the data grid:
// one row per row read, one column per field. GUI thread only.
//
// paging: the model shows the rows the data set has read. While the result is not used up,
// canFetchMore is true and fetchMore reads the next fetchBlock (50) rows, as the view asks;
// rows read stay. fetchAll reads the rest (Last, Select all, Copy all, export).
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

signals:
    // A post, insert, delete or fetch failed; reported tells whether the connection's error
    // handler has shown it already.
    void editFailed(const QString& message, bool reported);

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
    bool leavePending(int& row);
    template <typename Action> bool guarded(Action action);

    QPointer<db::RowSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    int m_generation = 0;
    bool m_open = false;
    int m_rows = 0;
    int m_columns = 0;
    Change m_change = Change::None;
    bool m_fetchPaused = false;
};

} // namespace calvenor::sqledit
