#pragma once

#include "sqledit/GridSql.h"
#include "sqledit/QueryTableModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QTableView;
class QToolBar;

namespace calvenor {
class Job;
}

namespace calvenor::db {
class Connection;
class Query;
class RowWrite;
} // namespace calvenor::db

namespace calvenor::session {
class Session;
}

namespace calvenor::widgets {
class JobProgressBar;
}

namespace calvenor::sqledit {

class GridFormView;
class GridProxyModel;
class RowFetchJob;

// The data grid frame: shows and edits the rows of one query. Windows that show rows embed it
// (table window, SQL editor, lookups, monitors).
//
// Showing rows (the order the table window uses):
//     frame->setSQLText("select * from `t`");       // line 0: the SELECT alone, no WHERE/ORDER
//     frame->openData();                            // opens; false when it failed (error shown)
//     frame->setServerFilter(true);                 // filters go to the server
//     frame->setKeyFields(key);                     // column set-up (key may be empty)
//     frame->enableServerSort();                    // header clicks sort on the server
//     frame->setupGridFilter();                     // column filters on the server
//     frame->setTableName("`t`");                   // value lists and "Record Count"
// A host that runs its statement itself (the SQL editor) works on mySqlTable() directly: set its
// SQL, fill its macros, open() or execute() it, then setKeyFields(QString()). The view follows the
// query's signals, whoever opens it.
//
// Connection: the frame's query runs on SetConnection's connection, or on the session's
// connection when none was set. Grids whose SQL the program builds stream on a reader
// connection: mySqlTable()->setStreamOnReader(true) before openData.
//
// paging ("grid mode"): unless the option "FetchAll Records" is set or the session's SSH tunnel
// is active when the frame is created, the query reads 50 rows at open and 50 more each time the
// view scrolls past the rows read; "&Last" reads the rest. In grid mode sorting and filtering are
// sent to the server by rewriting line 1 of the SQL (after enableServerSort / setupGridFilter with
// the server filter flag on); otherwise they work on the rows read so far.
//
// Errors of opening, sorting, filtering and posting are shown once (the connection's error
// handler, or the frame's error display when no handler showed them). A post that the server
// refuses keeps the typed values in the row. GUI thread only.
//
// Background work: "&Last", "Select all records" and "Copy all records to clipboard" read the
// rows not read yet on a worker thread (RowFetchJob), and "Record Count" asks the server on a
// connection of its own in a worker; meanwhile a progress bar with Cancel shows, the frame's
// actions are disabled and the view paints the rows as they come. A host must not close or run
// the frame's data set while isBusy(): it calls stopBackgroundWork() first.
//
// Writing: a post (leaving an edited row, Post, Enter on an edited cell), a delete and the BLOB
// viewer's Load and Clear run as jobs: in the user's session through the session's queue when
// the query writes on the session's connection, else on a worker of their own. Meanwhile the
// progress bar shows "Posting record" or "Deleting records" with Cancel, the frame is busy and
// its cells cannot be edited; a move or an action that needed the post (a click on another row,
// First, Next, Insert, Refresh...) is done once the server took the row, and dropped when it
// refused it (the typed values stay, the server's message is shown).
//
// Reading in the background (setReadsInBackground, table windows): openData, sort, filter and
// Refresh run the statement on a reader connection lent to a worker. Meanwhile the view lets go
// of the query (mySqlTable() is null), the progress bar shows with Cancel, the frame is busy;
// Cancel or closing the window stops the statement. Closing the window or opening again does
// not wait for it: the statement is killed and the open ends on its worker with the query it
// opens, and the frame takes a fresh query. The stream stays on that reader for the later pages.
//
// Pages: the rows after the first ones are read on a worker too, 50 at a time, as the view
// scrolls past the rows read (isPaging): the view keeps painting and asks for no more until
// they came. A move past the rows read (Next on the last row read) is done once they came;
// so are "&Last", "Select all records" and pasted rows asked for meanwhile (one waiting action;
// a newer one replaces it). A statement sent on the stream's connection meanwhile (the SQL
// editor's result streams on the session's connection) stops the read first. An error while
// reading shows as any error of the frame.
class DataGridFrame : public QWidget
{
    Q_OBJECT
public:
    explicit DataGridFrame(session::Session& session, QWidget* parent = nullptr);
    ~DataGridFrame() override;

    // --- the data set ---
    // The query shown: the frame's own, or the one given to setDataSet.
    db::Query* mySqlTable() const;
    // Shows a host's query instead of the frame's own (not owned); null goes back to the own.
    void setDataSet(db::Query* query);
    // The connection of the frame's own query; null: the session's connection at openData.
    void setConnection(db::Connection* connection);

    // --- set-up for hosts ---
    void setSQLText(const QString& text);
    QString sqlText() const { return m_sqlText; }
    // The query's SQL becomes the stored text, fetch-all follows the tunnel and the option
    // "FetchAll Records", and the query opens. False when opening failed (the error is shown).
    bool openData();
    // For a frame that follows another (a detail of a master row): `prepare` sets the query up
    // (its SQL, its parameters), then openData runs. While the frame opens, writes or inserts in
    // the background, both wait until it is done (a newer call replaces a waiting one); a read
    // of the rest of the rows or a count is stopped first.
    void openDataWhenIdle(std::function<void(db::Query& query)> prepare);
    void setServerFilter(bool on) { m_serverFilter = on; }
    // See "Reading in the background" above.
    void setReadsInBackground(bool on) { m_readsInBackground = on; }
    // For the next background open: reads the key field names ("a;b") on the reader before the
    // statement; they reach setKeyFields once the rows came.
    void setKeyFieldsRead(std::function<QString(db::Connection& reader)> read)
    {
        m_keyFieldsRead = std::move(read);
    }
    // Column set-up from the data set's fields; keyFieldNames ("a;b") become the key field list
    // when not empty.
    void setKeyFields(const QString& keyFieldNames);
    // In grid mode: clears the sort order and sends later sort changes to the server.
    void enableServerSort();
    // In grid mode: empties the server filter clause and the column filters and lets column
    // filters go to the server (when the server filter flag is on).
    void setupGridFilter();
    void setTableName(const QString& name);
    QString tableName() const { return m_tableName; }
    void setFileName(const QString& name) { m_fileName = name; }
    void setReadOnly(bool on);

    bool gridMode() const { return m_gridMode; }
    QString keyFields() const { return m_keyFields; }
    QString serverFilterClause() const { return m_serverFilterClause; }

    // --- sorting and filtering (what header clicks and the filter dialog do) ---
    // Sort columns in sort-index order (field names as the result names them).
    void setSortColumns(const QList<SortColumn>& columns);
    QList<SortColumn> sortColumns() const { return m_sort; }
    // The filter of one column (replacing its earlier one; no conditions removes it).
    void setColumnFilter(const ColumnFilter& filter);
    void clearFilters();
    QList<ColumnFilter> columnFilters() const { return m_filters; }
    // Opens "Custom Filter" for a column, with its value list: the server's distinct values in
    // grid mode with a table name and the option "Filter Value List" (read on a reader, the
    // dialog opens once they came), else the distinct values of the rows read.
    void showColumnFilter(int column);
    // The distinct values of a column among the rows read.
    QStringList filterValues(int column);

    // --- the record ---
    // "Record  n / count" (count: rows read so far, the total once all are read), "Record ???".
    QString recordText() const;
    // Base names of export and import files in the "Backup Directory " option's folder.
    QString exportFileName() const;
    QString importFileName() const;

    // --- widgets and actions, for hosts and tests ---
    QTableView* cxdbgrData() const { return m_grid; }
    QTabWidget* pacoData() const { return m_pages; }
    GridFormView* cxGridCard() const { return m_form; }
    QToolBar* tbToolbar1() const { return m_toolbar; }
    QLabel* recordLabel() const { return m_recordLabel; }
    QueryTableModel* tableModel() const { return m_model.get(); }
    GridProxyModel* viewModel() const { return m_proxy; }
    // An action by object name: actFirst, actPrior, actNext, actLast, actInsert, actDelete,
    // actEdit, actPost, actCancel, actRefresh, actExportData, actImportData, actViewReport,
    // actDesingReport, actPrintReport, actLoadAll, actDeleteRecords, actSelectAll,
    // actCopyAllRecords, actCopySelected, actCopyRowsToGrid, actPasteRows, actRecordCount,
    // actImportCsv, actRestoreColumns, actFullCollapse, actFullExpand, actColumnsCustomization,
    // actExportExcel, actExportHtml, actExportXml, actExportText, actCopy, actCut, actPaste,
    // actCopyRows. Null for any other name.
    QAction* action(const QString& name) const;
    // The current row of the view as a row of the query; -1 when none.
    int currentRow() const;

    // True while rows are read or counted in the background (a page excepted).
    bool isBusy() const;
    // True while busy with more than reading the rest of the rows (isBusy).
    bool isBusyBesideReadingRows() const;
    // True while the next page of rows is read in the background.
    bool isPaging() const { return m_page != nullptr; }
    // Reads every row of the data set in the background, then calls `then` (at once when all
    // are read; not when the read was cancelled or failed).
    void readAllRows(std::function<void()> then);
    // Cancels background work. Rows on their way are not waited for: they go back to the data
    // set's stream, which reads them first when it reads on (see RowFetchJob::handBack); a
    // record count is killed and left to end. A background open of the frame's own query is
    // killed and left to end: the frame shows a fresh query, closed, set up as the old one
    // (mySqlTable() changes). One into a host's query is still waited for.
    void stopBackgroundWork();
    // For a data set about to be closed or opened again: reads of its rows on a reader are let
    // go at once (see RowFetchJob::abandon; its rows end where they are, nothing of them is
    // applied); on another connection they are handed back as stopBackgroundWork does.
    void dropRowReads();
    widgets::JobProgressBar* progressBar() const { return m_progress; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The record text changed (row moved, rows read, opened, closed).
    void recordChanged(const QString& text);
    // The button of a BLOB cell was pressed; the frame opens the BLOB viewer on the query's row
    // and column (modal).
    void blobViewRequested(int row, int column);
    // Background work started (true) or ended (false).
    void busyChanged(bool busy);
    // A background open ended: true when the query opened (its rows are shown).
    void dataOpened(bool ok);

private:
    void createActions();
    void createWidgets();
    void bindQuery(db::Query* query);
    void applyOptions();
    void setupColumns();
    void updateActions();
    void updateRecord();

    db::Connection* connection() const;
    void reopenWithSql(const QString& sql);
    struct OpenResult;
    // Opens the query with `sql` on a lent reader in a job; with `filters`, their clause (made
    // by that reader) goes into line 1 of `sql` first.
    void openInBackground(const QString& sql, const std::optional<QList<ColumnFilter>>& filters);
    void endBackgroundOpen(const QString& error);
    // Lets a background open of the frame's own query end on its worker without waiting: the
    // statement is killed, the worker closes and frees that query, the frame takes a fresh one
    // set up alike (not bound to the view yet). False, and nothing changes, for an open that is
    // over or that writes into a host's query.
    bool letOpenGo();
    void applySort();
    void applyFilter();
    void showSortIndicator();
    void headerClicked(int section);
    void headerMenu(const QPoint& pos);
    int columnOf(const QString& field) const;
    bool columnSortable(int column) const;
    bool columnFilterable(int column) const;

    void viewRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void queryRowChanged(int row);
    void showEditError(const QString& message, bool reported);

    void doFirst();
    void doPrior();
    void doNext();
    void doLast();
    void doInsert();
    void doDelete();
    void doEdit();
    void doPost();
    // Posts the pending row before a move, or drops a new row nothing was typed into; false when
    // the post failed or went to the background: then `then` runs once the server took the row.
    bool leaveRow(std::function<void()> then = {});
    // The model's background writer: runs `writes` in a job (see "Writing" above).
    void writeInBackground(std::vector<std::shared_ptr<db::RowWrite>> writes,
                           QueryTableModel::Done done);
    void endWrite(const QString& error);
    // The frame lets go of its write job at once (see there).
    void dropWriteJob();
    void letWriteFinishAlone(Job* job);
    void dropInsertJob();
    void doCancel();
    void doRefresh();
    void doRecordCount();
    void doSelectAll();
    void setBusy(bool busy);
    // Starts the read of the next `rows` rows in the background (the model's background reader).
    void readNextPage(int rows);
    // Reads the next page (unless it is on its way) and runs `then` once it came; dropped when
    // the read is stopped or fails.
    void afterNextPage(std::function<void()> then);
    void endPage(const QString& error);
    // As a view does after rows came: reads more while its last row shows.
    void fetchWhileLastRowShows();
    void doCopySelected();
    void doCopyAll();
    // The row clipboard: the selected rows as text and in the binary row form; a cut deletes
    // them after asking; a paste appends the binary form's rows, or imports the clipboard's text.
    QList<int> selectedQueryRows() const;
    void doCopyRows();
    void doCutRows();
    void doPasteRows();
    void doImportCsv();
    // "Export custom grid to Excel/HTML/XML/Text" (type 1 to 4): asks for the file, then writes
    // every row of the grid (or of the form, when it shows) into it.
    void doExportGrid(int type);
    void showRowImportProblems(const QStringList& problems);
    // Appends rows to the data set in the user's session: `work` runs as a job of the session's
    // queue (after the work queued before it), the view lets go of the data set meanwhile and
    // the progress bar shows `caption` with Cancel. `then` gets "" or the error on the GUI
    // thread, unless the user cancelled; the grid shows the rows after.
    void insertRowsInSession(const QString& caption,
                             std::function<void(db::Query& query, Job& job)> work,
                             std::function<void(const QString& error)> then);
    void endInsertRows();
    // Pastes the binary row form from row `first` on; after a row that failed the user is
    // asked whether to go on.
    void pasteRowsInSession(const QByteArray& data, const QStringList& ignored, int first);
    void showBlobViewer(int row, int column);
    void doRestoreColumns();
    void doColumnsCustomization();
    void showForm();

    session::Session& m_session;
    std::unique_ptr<db::Query> m_ownQuery;
    bool readsValueListFromServer() const;
    void openColumnFilter(const QString& field, const QStringList& values);

    QPointer<db::Query> m_query;
    QPointer<Job> m_valueListJob; // the value list being read
    QList<QMetaObject::Connection> m_queryConnections;
    QPointer<db::Connection> m_connection;
    std::unique_ptr<QueryTableModel> m_model;
    GridProxyModel* m_proxy;

    QTabWidget* m_pages = nullptr;
    QTableView* m_grid = nullptr;
    GridFormView* m_form = nullptr;
    QToolBar* m_toolbar = nullptr;
    QLabel* m_recordLabel = nullptr;
    QMenu* m_gridOptions = nullptr;
    QList<QAction*> m_actions;

    QString m_sqlText;
    QString m_tableName;
    QString m_fileName;
    QString m_keyFields;
    bool m_gridMode = true;
    bool m_serverFilter = false;
    bool m_serverSortOn = false;
    bool m_serverFilterOn = false;
    bool m_valueList = true;
    bool m_enterNextCell = false;
    bool m_focusFirstCell = false;
    QString m_serverFilterClause;
    QList<SortColumn> m_sort;
    QList<ColumnFilter> m_filters;
    int m_formGeneration = -1;
    bool m_syncing = false;

    widgets::JobProgressBar* m_progress = nullptr;
    std::unique_ptr<RowFetchJob> m_fetch;
    std::unique_ptr<RowFetchJob> m_page; // the next rows, read as the view scrolls
    std::function<void()> m_afterPage;   // what waits for them
    std::unique_ptr<Job> m_countJob;
    bool m_readsInBackground = false;
    std::function<QString(db::Connection&)> m_keyFieldsRead;
    std::unique_ptr<Job> m_openJob;
    QPointer<db::Query> m_openingQuery;   // the query m_openJob opens
    std::shared_ptr<OpenResult> m_opened; // what m_openJob read besides the rows
    std::unique_ptr<Job> m_writeJob;
    // Hands the job's end to the model; `ended` < 0: the frame let the job go, nothing applies.
    std::function<void(int ended, const QString& error)> m_writeDone;
    std::function<void()> m_afterWrite;    // what waits for the post
    bool m_writeInQueue = false;           // the write runs in the session's queue
    QPointer<db::Query> m_restBeforeWrite; // a result the write's worker reads to its end first
    std::function<void(db::Query&)> m_openWhenIdle; // openDataWhenIdle's waiting open
    std::unique_ptr<Job> m_insertJob;
    QPointer<db::Query> m_insertingQuery; // the query m_insertJob appends to
};

} // namespace calvenor::sqledit
