/*
 * Shows one query's rows in a table and a one-record form, and lets the user move, edit, sort,
 * filter, copy, import and export them. The view and the query keep each other's current row in
 * step, with m_syncing stopping the echo. Opens, writes, row imports, counts and row reads run as
 * jobs: while a worker holds the query the view is unbound from it, and the job's end binds it
 * again. An action that meets a pending row first leaves that row and, if a post was started, runs
 * again once the server has answered. stopBackgroundWork must run before the query is exchanged or
 * reopened.
 */
#include "sqledit/ui/DataGridFrame.h"

#include "sqledit/ui/GridImportHook.h"

#include "widgets/WaitCursor.h"
#include "widgets/ThemeIcons.h"
#include "session/OptionsStore.h"
#include "widgets/DialogButtons.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/JobProgressBar.h"
#include "db/Connection.h" // before Query.h, which needs it complete
#include "db/Query.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "session/ReaderJob.h"
#include "session/Session.h"
#include "session/SessionQueue.h"
#include "sqledit/QueryTableModel.h"
#include "sqledit/RowFetchJob.h"
#include "sqledit/GridRowClipboard.h"
#include "sqledit/GridRowImport.h"
#include "sqledit/GridTexts.h"
#include "sqledit/ui/BlobViewer.h"
#include "sqledit/ui/GridDelegate.h"
#include "sqledit/ui/GridExportHook.h"
#include "sqledit/ui/GridFilterDialog.h"
#include "sqledit/ui/GridFormView.h"
#include "sqledit/ui/GridProxyModel.h"
#include "sqledit/ui/GridTableExportView.h"
#include "sqledit/gridexport/GridExport.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QFileDialog>
#include <QMimeData>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace calvenor::sqledit {

namespace {

// A row import's progress on its job; a cancelled job stops it before the next row.
RowImportStep importProgress(Job& job)
{
    // The returned callable holds the job by reference, so it must not be kept past the worker
    // function it was made in. Returning false is what tells the import to stop.
    return [&job](int done, int total) {
        job.reportProgress(done, total);
        return !job.isCancelled();
    };
}

} // namespace

namespace {

using widgets::WaitCursor;

// One row of the action tables below. createActions turns it into a QAction and createWidgets
// places it on the toolbar or in the menu.
struct ActionDef
{
    // Becomes the action's object name, the key by which action() finds it. In GridOptionActions a
    // null name stands for a separator.
    const char* name;
    const char* caption;
    const char* icon = nullptr; // freedesktop icon name of the toolbar's actions
    // Used together with icon; an entry without an icon gets neither.
    QStyle::StandardPixmap fallback = QStyle::SP_FileIcon;
};

// The frame's actions in toolbar order; the grid options follow in their submenu's order.
constexpr ActionDef DatasetActions[] = {
    {"actFirst", "&First", "go-first", QStyle::SP_MediaSkipBackward},
    {"actPrior", "&Prior", "go-previous", QStyle::SP_ArrowLeft},
    {"actNext", "&Next", "go-next", QStyle::SP_ArrowRight},
    {"actLast", "&Last", "go-last", QStyle::SP_MediaSkipForward},
    {"actInsert", "&Insert", "list-add", QStyle::SP_FileDialogNewFolder},
    {"actDelete", "&Delete", "list-remove", QStyle::SP_TrashIcon},
    {"actEdit", "&Edit", "accessories-text-editor", QStyle::SP_FileDialogDetailedView},
    {"actPost", "P&ost", "emblem-default", QStyle::SP_DialogApplyButton},
    {"actCancel", "&Cancel", "process-stop", QStyle::SP_DialogCancelButton},
    {"actRefresh", "&Refresh", "view-refresh", QStyle::SP_BrowserReload},
};
// The names are also written out in createActions and updateActions, so a name changed here must
// change there as well: action() returns null for a name it does not know, and the callers use the
// result unchecked.
constexpr ActionDef ToolbarActions[] = {
    {"actExportData", "Export Data", "document-send", QStyle::SP_DialogSaveButton},
    {"actImportData", "Import Data", "document-open", QStyle::SP_DialogOpenButton},
    {"actViewReport", "View Report", "document-print-preview", QStyle::SP_FileDialogContentsView},
    {"actDesingReport", "Desing Report", "document-properties", QStyle::SP_FileDialogDetailedView},
    {"actPrintReport", "Print Report", "document-print", QStyle::SP_FileIcon},
    {"actLoadAll", "Load All Recods", "go-bottom", QStyle::SP_ArrowDown},
    {"actDeleteRecords", "Delete records", "edit-delete", QStyle::SP_TrashIcon},
};
// The two entries with null names make no action: createActions skips them and createWidgets puts
// a menu separator in their place.
constexpr ActionDef GridOptionActions[] = {
    {"actSelectAll", "Select all records"},
    {"actCopyAllRecords", "Copy all records to clipboard"},
    {"actCopySelected", "Copy selected grid"},
    {"actCopyRowsToGrid", "Copy rows to grid"},
    {"actPasteRows", "Paste rows to grid"},
    {"actRecordCount", "Record Count"},
    {nullptr, nullptr},
    {"actImportCsv", "Import records from CSV "},
    {"actRestoreColumns", "Restore default grid columns"},
    {"actFullCollapse", "Full Collapse"},
    {"actFullExpand", "Full Expand"},
    {"actColumnsCustomization", "Columns Customization"},
    {nullptr, nullptr},
    {"actExportExcel", "Export custom grid to Excel"},
    {"actExportHtml", "Export custom grid to HTML"},
    {"actExportXml", "Export custom grid to XML"},
    {"actExportText", "Export custom grid to Text"},
};
// For hosts that link them into their own menus.
constexpr ActionDef HostActions[] = {
    {"actCopy", "Copy"},
    {"actCut", "Cut"},
    {"actPaste", "Paste"},
    {"actCopyRows", "Copy rows"},
};

// Keeps an Error of the options store away from the callers, which include the constructor: a read
// that throws gives the fallback.
bool optionBool(QLatin1String name, bool fallback)
{
    // The fallback is used twice: handed to the store for a missing value, and returned below when
    // reading throws.
    try {
        return session::readOptionBool(name, fallback);
    } catch (const Error&) {
        return fallback; // a damaged value counts as missing
    }
}

// Picks out the columns that can be sorted but not filtered; columnFilterable refuses the two
// types named here.
bool isDateTimeField(const db::Field& f)
{
    return f.type == db::FieldType::DateTime || f.type == db::FieldType::TimeStamp;
}

// Rows of the selection as tab-separated text with a header line.
QString rowsAsText(const QAbstractItemModel& model, const QList<int>& rows)
{
    // The row numbers belong to the model passed in, which for both callers is the proxy, so the
    // text follows the sorted and filtered view. With columns id and name and one row 7, Ann the
    // result is "id\tname\n7\tAnn\n"; with no rows it is the header line alone.
    QString out;
    // Counts the model's columns, so columns hidden in the grid are written too.
    const int columns = model.columnCount();
    for (int c = 0; c < columns; ++c) {
        if (c)
            out += QLatin1Char('\t');
        out += model.headerData(c, Qt::Horizontal).toString();
    }
    out += QLatin1Char('\n');
    for (int r : rows) {
        for (int c = 0; c < columns; ++c) {
            if (c)
                out += QLatin1Char('\t');
            out += model.index(r, c).data().toString();
        }
        out += QLatin1Char('\n');
    }
    return out;
}

// A query set up as `from` is (its connection and how it reads), without its text or rows, for
// a frame whose opens run on a reader: it streams on one too.
std::unique_ptr<db::Query> querySetUpAs(const db::Query& from)
{
    // The SQL text is left out on purpose of the copy: the next open sets it. The connection is
    // shared with the old query, not duplicated.
    auto query = std::make_unique<db::Query>(from.connection());
    query->setObjectName(from.objectName());
    query->setFetchAll(from.fetchAll());
    query->setFetchRows(from.fetchRows());
    query->setUnidirectional(from.isUnidirectional());
    query->setReadOnly(from.isReadOnly());
    query->setTinyIntAsBoolean(from.tinyIntAsBoolean());
    // Set outright instead of copied, unlike the settings around it.
    query->setStreamOnReader(true);
    query->setMacroCheck(from.macroCheck());
    query->setParamCheck(from.paramCheck());
    return query;
}

} // namespace

// The order of the steps matters. The actions come before the widgets, which look them up by name;
// the options come after the grid they configure; and bindQuery comes last, since it writes the
// record label and switches the actions.
DataGridFrame::DataGridFrame(session::Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_ownQuery(std::make_unique<db::Query>()),
      m_model(std::make_unique<QueryTableModel>()), m_proxy(new GridProxyModel(this))
{
    const bool tunnel = m_session.tunnelActive();
    // Grid mode means the result may be read in parts, so sorting and filtering can be passed to
    // the server. Reading all records, by option or because a tunnel is in use, turns it off and
    // leaves both to the proxy.
    m_gridMode = !optionBool(session::opt::FetchAllRecords, false) && !tunnel;
    m_valueList = optionBool(session::opt::FilterValueList, true);
    m_proxy->setSourceModel(m_model.get());
    connect(m_model.get(), &QueryTableModel::editFailed, this, &DataGridFrame::showEditError);
    // The model hands its posts and deletes to the frame, which runs them as a job and calls done
    // with the number of rows written and the error text.
    m_model->setBackgroundWriter(
        [this](std::vector<std::shared_ptr<db::RowWrite>> writes, QueryTableModel::Done done) {
            writeInBackground(std::move(writes), std::move(done));
        });
    // The model asks for more rows through this call; readNextPage ignores it while the frame is
    // busy or a page is already on its way.
    m_model->setBackgroundReader([this](int rows) { readNextPage(rows); });

    createActions();
    createWidgets();
    applyOptions();
    bindQuery(m_ownQuery.get());
    // Cancel of a job still waiting in the session's line: it never starts, so it ends here.
    connect(m_progress->cancelButton(), &QPushButton::clicked, this, [this] {
        // A write that is already running is left alone here: its finished signal arrives and
        // endWrite deals with it. One that has not started would send no such signal.
        if (m_writeJob && m_writeJob->isCancelled() && !m_writeJob->isRunning())
            dropWriteJob();
        if (m_insertJob && m_insertJob->isCancelled() && !m_insertJob->isRunning())
            dropInsertJob();
    });
}

// Each job is disconnected before it is let go or destroyed, so that no finished handler runs in a
// frame that is half gone.
DataGridFrame::~DataGridFrame()
{
    // Background work stops before anything it reports to goes; the rest of the frame's own
    // data set is not waited for.
    if (m_query == m_ownQuery.get()) {
        // The own query's signals are cut first, so giving up its row reads cannot call back into
        // the frame. A host's query lives on, so its reads are not abandoned here.
        for (const QMetaObject::Connection& c : m_queryConnections)
            disconnect(c);
        dropRowReads();
    }
    if (m_fetch)
        disconnect(m_fetch.get(), nullptr, this, nullptr);
    if (m_page)
        disconnect(m_page.get(), nullptr, this, nullptr);
    if (m_countJob)
        disconnect(m_countJob.get(), nullptr, this, nullptr);
    // If letOpenGo succeeds, m_openJob is already empty and the reset further down does nothing.
    // Otherwise the job is still the frame's and is disconnected here, then destroyed there.
    if (m_openJob && !letOpenGo())
        disconnect(m_openJob.get(), nullptr, this, nullptr);
    // A write is not stopped by closing the frame. The pointer gives up ownership so that the job
    // can go on and delete itself at its end.
    if (m_writeJob) {
        disconnect(m_writeJob.get(), nullptr, this, nullptr);
        letWriteFinishAlone(m_writeJob.release());
    }
    m_fetch.reset();
    m_page.reset();
    m_countJob.reset();
    m_openJob.reset();
    // The view and the form go before the models they show.
    for (const QMetaObject::Connection& c : m_queryConnections)
        disconnect(c);
    // The model drops its query here, so it no longer depends on whether the query or the model is
    // destroyed first.
    m_model->setQuery(nullptr);
}

// --- set-up ---------------------------------------------------------------------------------

void DataGridFrame::createActions()
{
    // Makes the action a child of the frame and enters it in m_actions, the list that action()
    // searches and that updateActions switches off while a job runs.
    auto add = [this](const ActionDef& def, const char* category) {
        auto* act = new QAction(QString::fromLatin1(def.caption), this);
        act->setObjectName(QString::fromLatin1(def.name));
        act->setProperty("category", QString::fromLatin1(category));
        if (def.icon)
            widgets::setThemeIcon(act, def.icon, def.fallback);
        m_actions.append(act);
        return act;
    };
    for (const ActionDef& def : DatasetActions)
        add(def, "Dataset");
    for (const ActionDef& def : ToolbarActions)
        add(def, "Export");
    for (const ActionDef& def : GridOptionActions) {
        if (def.name)
            add(def, "Grid");
    }
    for (const ActionDef& def : HostActions)
        add(def, "Edit");

    // Hidden but still created, because createWidgets adds each entry of ToolbarActions by name.
    action(QStringLiteral("actLoadAll"))->setVisible(false);
    // Some names share a handler: actCopy and actCopySelected both run doCopySelected, and actCut
    // does what actDeleteRecords does. Menu entries of a host therefore act just like the grid's
    // own.
    const QList<std::pair<const char*, void (DataGridFrame::*)()>> handlers = {
        {"actFirst", &DataGridFrame::doFirst},
        {"actPrior", &DataGridFrame::doPrior},
        {"actNext", &DataGridFrame::doNext},
        {"actLast", &DataGridFrame::doLast},
        {"actInsert", &DataGridFrame::doInsert},
        {"actDelete", &DataGridFrame::doDelete},
        {"actEdit", &DataGridFrame::doEdit},
        {"actPost", &DataGridFrame::doPost},
        {"actCancel", &DataGridFrame::doCancel},
        {"actRefresh", &DataGridFrame::doRefresh},
        {"actRecordCount", &DataGridFrame::doRecordCount},
        {"actCopySelected", &DataGridFrame::doCopySelected},
        {"actCopy", &DataGridFrame::doCopySelected},
        {"actCopyAllRecords", &DataGridFrame::doCopyAll},
        {"actRestoreColumns", &DataGridFrame::doRestoreColumns},
        {"actColumnsCustomization", &DataGridFrame::doColumnsCustomization},
        {"actCopyRowsToGrid", &DataGridFrame::doCopyRows},
        {"actCopyRows", &DataGridFrame::doCopyRows},
        {"actDeleteRecords", &DataGridFrame::doCutRows},
        {"actCut", &DataGridFrame::doCutRows},
        {"actPasteRows", &DataGridFrame::doPasteRows},
        {"actPaste", &DataGridFrame::doPasteRows},
        {"actImportCsv", &DataGridFrame::doImportCsv},
    };
    // Each name must exist in the action tables above, as the connection is made on whatever
    // action() returns.
    for (const auto& [name, handler] : handlers)
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    connect(action(QStringLiteral("actSelectAll")), &QAction::triggered, this,
            &DataGridFrame::doSelectAll);
    connect(action(QStringLiteral("actImportData")), &QAction::triggered, this, [this] {
        // The handler is looked up at each click, not when the frame is built, so one registered
        // later is found as well.
        if (const GridImportHandler& handler = gridImportHandler())
            handler(*this);
    });
    // The grid exports: what the grid (or its form) shows, into a file.
    for (int type = 1; type <= 4; ++type) {
        // The export type is the position in this list plus one, and doExportGrid reads its own
        // table by the same number. Type 3 is names[2], actExportXml, and there kinds[2], the xml
        // entry. Keep the two in the same order.
        const char* names[] = {"actExportExcel", "actExportHtml", "actExportXml", "actExportText"};
        connect(action(QString::fromLatin1(names[type - 1])), &QAction::triggered, this,
                [this, type] { doExportGrid(type); });
    }
    // The export takes the whole result: it reads the rows not read yet itself, or has the
    // grid read them first (readAllRows).
    connect(action(QStringLiteral("actExportData")), &QAction::triggered, this, [this] {
        // Looked up at the click like the import handler. With no active query, a running job or
        // no registered export, the click does nothing.
        if (m_query && m_query->isActive() && !isBusy() && gridExport())
            gridExport()(*this);
    });
}

// Needs the actions of createActions. The grid page and the form page share one proxy, so a row
// number of the one is the same row in the other, whatever the sorting and filtering.
void DataGridFrame::createWidgets()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("TBToolbar1"));
    for (const ActionDef& def : DatasetActions)
        m_toolbar->addAction(action(QString::fromLatin1(def.name)));
    m_toolbar->addSeparator();
    for (const ActionDef& def : ToolbarActions)
        m_toolbar->addAction(action(QString::fromLatin1(def.name)));
    m_gridOptions = new QMenu(QStringLiteral("Grid options"), this);
    for (const ActionDef& def : GridOptionActions) {
        if (def.name)
            m_gridOptions->addAction(action(QString::fromLatin1(def.name)));
        else
            m_gridOptions->addSeparator();
    }
    QAction* options = m_toolbar->addAction(QStringLiteral("Grid options"));
    options->setObjectName(QStringLiteral("actGridOptions"));
    widgets::setThemeIcon(options, "preferences-system", QStyle::SP_FileDialogDetailedView);
    options->setMenu(m_gridOptions);
    // The options action has no handler of its own; with an instant popup a click anywhere on the
    // button opens the menu.
    if (auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(options)))
        button->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(m_toolbar);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pacoData"));
    m_pages->setTabPosition(QTabWidget::South);

    auto* dataPage = new QWidget(m_pages);
    dataPage->setObjectName(QStringLiteral("tabData"));
    auto* dataLayout = new QVBoxLayout(dataPage);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->setSpacing(0);
    m_grid = new QTableView(dataPage);
    m_grid->setObjectName(QStringLiteral("cxdbgrData"));
    // Setting the model gives the view a new selection model, so this has to come before the
    // connection to currentRowChanged below.
    m_grid->setModel(m_proxy);
    // Whole rows are selected because copying, cutting and deleting work on selectedRows, which
    // lists rows selected across all columns.
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_grid->setSortingEnabled(false); // header clicks are handled here
    // The delegate gets a lookup instead of a field list, so it follows each change of query.
    // While a worker holds the query m_query is null and the answer is null.
    auto* delegate = new GridDelegate(
        [this](int column) -> const db::Field* {
            // Covers the time between two results as well: the view may still ask for a column
            // that the query does not have.
            if (!m_query || !m_query->isActive() || column < 0 || column >= m_query->fieldCount())
                return nullptr;
            return &m_query->field(column);
        },
        m_grid);
    connect(this, &DataGridFrame::blobViewRequested, this, &DataGridFrame::showBlobViewer);
    connect(delegate, &GridDelegate::blobViewRequested, this, [this](const QModelIndex& index) {
        // The delegate speaks of rows as the grid shows them; the signal carries the query's row.
        // With a sorted grid the two differ, and showBlobViewer moves the query by this number.
        const QModelIndex source = m_proxy->mapToSource(index);
        if (source.isValid())
            emit blobViewRequested(source.row(), source.column());
    });
    m_grid->setItemDelegate(delegate);
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 means no column, so no arrow is drawn until a sort is set.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Without this policy the header would not send customContextMenuRequested, which opens
    // headerMenu.
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::sectionClicked, this, &DataGridFrame::headerClicked);
    connect(header, &QWidget::customContextMenuRequested, this, &DataGridFrame::headerMenu);
    // Listens to changes of the row, not of the cell, so moving sideways within a record neither
    // posts it nor moves the query.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DataGridFrame::viewRowChanged);
    dataLayout->addWidget(m_grid, 1);

    // The navigator: refresh, filter and the record position.
    auto* navigator = new QWidget(dataPage);
    navigator->setObjectName(QStringLiteral("navigator"));
    auto* navLayout = new QHBoxLayout(navigator);
    navLayout->setContentsMargins(2, 1, 2, 1);
    auto* refresh = new QToolButton(navigator);
    // The button shares the toolbar's action, so updateActions switches both at once.
    refresh->setDefaultAction(action(QStringLiteral("actRefresh")));
    navLayout->addWidget(refresh);
    auto* filter = new QToolButton(navigator);
    filter->setObjectName(QStringLiteral("btnFilter"));
    filter->setText(QStringLiteral("Filter"));
    connect(filter, &QToolButton::clicked, this, [this] {
        const QModelIndex current = m_grid->currentIndex();
        // With no current cell the first column is taken; showColumnFilter still refuses it if it
        // cannot be filtered.
        showColumnFilter(current.isValid() ? current.column() : 0);
    });
    navLayout->addWidget(filter);
    m_recordLabel = new QLabel(navigator);
    m_recordLabel->setObjectName(QStringLiteral("lblRecord"));
    // Keeps the label from reading the text as markup.
    m_recordLabel->setTextFormat(Qt::PlainText);
    navLayout->addWidget(m_recordLabel);
    navLayout->addStretch(1);
    dataLayout->addWidget(navigator);
    m_progress = new widgets::JobProgressBar(dataPage);
    dataLayout->addWidget(m_progress);
    m_pages->addTab(dataPage, QStringLiteral("&Data"));

    m_form = new GridFormView(m_pages);
    m_form->setObjectName(QStringLiteral("tabForm"));
    m_form->setModel(m_proxy);
    m_pages->addTab(m_form, QStringLiteral("&Form"));
    // The form is brought up to date when it comes into view. While it is in view, viewRowChanged
    // and queryRowChanged move it along; while it is hidden they leave it alone.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pages->widget(index) == m_form)
            showForm();
    });
    layout->addWidget(m_pages, 1);
}

// Runs once, from the constructor, so a changed option does not reach a frame that already exists.
// Enter handling and the first cell of new records are kept in members, since they are needed
// later by eventFilter and doInsert.
void DataGridFrame::applyOptions()
{
    using namespace session::opt;
    if (optionBool(AutoSearch, false)) // typing searches the column instead of editing
        m_grid->setEditTriggers(m_grid->editTriggers() & ~QAbstractItemView::AnyKeyPressed);
    // setupColumns checks for this mode and then does not size the columns to their contents,
    // which would work against the stretching.
    if (optionBool(ColumnAutoWidth, false))
        m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Automatic height wins over the option that lets the user size rows: that one is read just
    // when the height is not automatic.
    if (optionBool(RowAutoHeight, false))
        m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    else if (!optionBool(RowSizing, true))
        m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setTabKeyNavigation(optionBool(NextCellOnPressingTab, false));
    m_enterNextCell = optionBool(NextCellOnPressingEnter, false);
    m_focusFirstCell = optionBool(FocusFirstCellOnNewRecord, false);
    if (auto* delegate = qobject_cast<GridDelegate*>(m_grid->itemDelegate()))
        delegate->setCellHints(optionBool(CellHints, false));
    // The filter is installed whatever the options say; eventFilter itself checks m_enterNextCell.
    m_grid->installEventFilter(this);
}

bool DataGridFrame::eventFilter(QObject* watched, QEvent* event)
{
    // "Next cell on pressing Enter": Enter outside an editor moves to the next cell.
    if (watched == m_grid && m_enterNextCell && event->type() == QEvent::KeyPress) {
        // The cast holds because the event type was checked to be KeyPress.
        const auto* key = static_cast<QKeyEvent*>(event);
        // indexWidget gives the open editor of the current cell. When there is one, Enter is left
        // to it so that it can finish the edit.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !m_grid->indexWidget(m_grid->currentIndex())) {
            const QModelIndex current = m_grid->currentIndex();
            if (current.isValid()) {
                // In a grid of 3 columns, Enter in row 4, column 2 gives 2 + 1 >= 3, so the move
                // goes to row 5, column 0. From column 1 it goes to column 2 of the same row. In
                // the last cell of the last row the position stays.
                const bool lastColumn = current.column() + 1 >= m_proxy->columnCount();
                const int row = lastColumn ? current.row() + 1 : current.row();
                const int column = lastColumn ? 0 : current.column() + 1;
                if (row < m_proxy->rowCount())
                    m_grid->setCurrentIndex(m_proxy->index(row, column));
            }
            // The key is used up even when no move was made, so the table does not handle Enter in
            // its own way as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Exchanges the query the view shows. Null is a normal value: the frame is unbound while a worker
// opens the query or inserts rows into it, and code that can run meanwhile has to check m_query.
void DataGridFrame::bindQuery(db::Query* query)
{
    // The former query may go on living and changing, for instance when a host owns it, and its
    // signals must no longer reach this frame.
    for (const QMetaObject::Connection& c : m_queryConnections)
        disconnect(c);
    m_queryConnections.clear();
    m_query = query;
    m_model->setQuery(query); // the model follows the query before the frame does
    if (query) {
        using db::Query;
        // Shared by the signals that change what the record label and the buttons say but not
        // which row is current.
        auto refresh = [this] {
            updateRecord();
            updateActions();
        };
        m_queryConnections = {
            connect(query, &Query::opened, this,
                    [this, refresh] {
                        // The columns are set up before the first row is selected, so the
                        // selection and the scroll work on the finished layout.
                        setupColumns();
                        // An empty result has no current record, and its negative number is not
                        // passed on.
                        if (m_query && m_query->recNo() >= 0)
                            queryRowChanged(
                                m_query->recNo()); // the view starts on the first record
                        refresh();
                    }),
            connect(query, &Query::closed, this, refresh),
            connect(query, &Query::rowsFetched, this, refresh),
            connect(query, &Query::stateChanged, this, refresh),
            connect(query, &Query::currentRowChanged, this, &DataGridFrame::queryRowChanged),
            connect(query, &Query::controlsEnabled, this, refresh),
        };
    }
    updateRecord();
    updateActions();
}

// Null while a worker is opening the query or inserting rows into it, because the frame is unbound
// for that time.
db::Query* DataGridFrame::mySqlTable() const
{
    return m_query;
}

// Null goes back to the frame's own query. A query passed in stays the caller's: the frame keeps a
// plain pointer and must be given another data set before that query is deleted.
void DataGridFrame::setDataSet(db::Query* query)
{
    // Comes before the exchange because the jobs work on the query bound so far; ending an open or
    // an import also binds that query once more.
    stopBackgroundWork();
    bindQuery(query ? query : m_ownQuery.get());
    // A query that is already open will not send opened again, so the work of that handler is done
    // here.
    if (m_query && m_query->isActive()) {
        setupColumns();
        if (m_query->recNo() >= 0)
            queryRowChanged(m_query->recNo()); // the view shows the query's current record
    }
}

// Reaches the frame's own query alone. A host's data set keeps its connection; openData fills one
// in just when it has none.
void DataGridFrame::setConnection(db::Connection* connection)
{
    m_connection = connection;
    m_ownQuery->setConnection(connection);
}

// The query's own connection wins, then the one set for the frame, then the session's. While the
// query is handed to a worker the answer therefore comes from the last two.
db::Connection* DataGridFrame::connection() const
{
    if (m_query && m_query->connection())
        return m_query->connection();
    if (m_connection)
        return m_connection;
    return &m_session.connection();
}

void DataGridFrame::setSQLText(const QString& text)
{
    m_sqlText = text;
}

// In background mode true means the open was started, not that it worked; dataOpened tells the
// outcome. Otherwise the result is known on return.
bool DataGridFrame::openData()
{
    // Before stopBackgroundWork on purpose: that one would hand the rows on their way back to the
    // stream for later use, while here the old result is of no more use and the read is abandoned.
    dropRowReads(); // the data set is opened again
    stopBackgroundWork();
    if (!m_query)
        return false;
    if (!m_query->connection()) {
        db::Connection* c = connection();
        if (!c)
            return false;
        m_query->setConnection(c);
    }
    const bool tunnel = m_session.tunnelActive();
    // Matches the rule for m_gridMode in the constructor: through a tunnel, or with the option
    // set, the whole result is read.
    m_query->setFetchAll(tunnel || optionBool(session::opt::FetchAllRecords, false));
    if (m_readsInBackground) {
        m_query->setMacroCheck(false); // the frame's text is SQL, not a template
        openInBackground(m_sqlText, std::nullopt);
        return true;
    }
    // Here the opened signal drives setupColumns and the first row selection, by way of the
    // handlers bindQuery connected.
    try {
        m_query->close();
        m_query->setMacroCheck(false); // the frame's text is SQL, not a template
        m_query->setSql(m_sqlText);
        m_query->open();
        return true;
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        return false;
    }
}

// Opens at once or, with an open, write or import under way, once that has ended. One request is
// kept: a later call replaces an earlier one. A running count does not hold it up, since
// stopBackgroundWork drops it.
void DataGridFrame::openDataWhenIdle(std::function<void(db::Query& query)> prepare)
{
    if (m_openJob || m_writeJob || m_insertJob) {
        m_openWhenIdle = std::move(prepare); // setBusy(false) runs it
        return;
    }
    dropRowReads();
    stopBackgroundWork();
    if (!m_query)
        return;
    // Runs when no job of the frame is using the query any more, so the caller can change its
    // settings before it is opened.
    prepare(*m_query);
    openData();
}

// An empty name keeps the keys known so far, yet the columns are still set up again.
void DataGridFrame::setKeyFields(const QString& keyFieldNames)
{
    if (!keyFieldNames.isEmpty())
        m_keyFields = keyFieldNames;
    setupColumns();
}

void DataGridFrame::setupColumns()
{
    if (!m_query || !m_query->isActive())
        return;
    showSortIndicator();
    // A stretching header divides the width itself, so measuring every column would be wasted.
    if (m_grid->horizontalHeader()->sectionResizeMode(0) != QHeaderView::Stretch)
        m_grid->resizeColumnsToContents();
    m_formGeneration = -1; // the form is rebuilt when shown next
    if (m_pages->currentWidget() == m_form)
        showForm();
}

// Has an effect in grid mode only. The local sorting is removed first, so that rows the server has
// put in order are not sorted again by the proxy.
void DataGridFrame::enableServerSort()
{
    if (!m_gridMode)
        return;
    m_sort.clear();
    m_proxy->setSortColumns({});
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_serverSortOn = true;
}

// In grid mode the old filters are dropped along with their SQL clause, as a clause left over
// would be carried into the next sorted statement. applyFilter also wants m_serverFilter before it
// goes to the server.
void DataGridFrame::setupGridFilter()
{
    if (m_gridMode) {
        m_serverFilterClause.clear();
        m_filters.clear();
        m_proxy->setColumnFilters({});
        m_serverFilterOn = true;
    } else {
        m_serverFilterOn = false;
    }
}

// The name decides whether counting and importing are offered, hence the update of the actions. It
// also lets the filter dialog read its values from the server.
void DataGridFrame::setTableName(const QString& name)
{
    m_tableName = name;
    updateActions();
}

// The own query is set even while a host's is shown, so that it has the same setting when the
// frame goes back to it.
void DataGridFrame::setReadOnly(bool on)
{
    m_ownQuery->setReadOnly(on);
    if (m_query)
        m_query->setReadOnly(on);
    updateActions();
}

// --- sorting and filtering ------------------------------------------------------------------

int DataGridFrame::columnOf(const QString& field) const
{
    // Gives -1 while nothing is open. The callers skip negative columns, so a sort or filter on a
    // field the result lacks is left out of the local work.
    return m_query && m_query->isActive() ? m_query->fieldIndex(field) : -1;
}

// Also the range check for header positions: a click beyond the last column arrives as -1 and is
// refused here.
bool DataGridFrame::columnSortable(int column) const
{
    if (!m_query || !m_query->isActive() || column < 0 || column >= m_query->fieldCount())
        return false;
    return m_query->field(column).type != db::FieldType::Blob;
}

// The call to columnSortable must stay first: it makes sure that m_query is set and the column
// exists before the field is read.
bool DataGridFrame::columnFilterable(int column) const
{
    return columnSortable(column) && !isDateTimeField(m_query->field(column));
}

void DataGridFrame::showSortIndicator()
{
    // The header flips its indicator on every click; it shows the first sort column only.
    QHeaderView* header = m_grid->horizontalHeader();
    // Section -1 takes the arrow away.
    if (m_sort.isEmpty())
        header->setSortIndicator(-1, Qt::AscendingOrder);
    else
        header->setSortIndicator(columnOf(m_sort.first().field), m_sort.first().order);
}

// A plain click sorts by that column alone, Shift adds the column or turns its order, Ctrl takes
// it out. From a sort on a and b, a plain click on a gives a ascending, as the list held two
// entries; a second plain click turns it to descending.
void DataGridFrame::headerClicked(int section)
{
    // The header has moved its arrow to the clicked column by now, so it is put back on the real
    // sort.
    if (!columnSortable(section)) {
        showSortIndicator();
        return;
    }
    const QString field = m_query->field(section).name;
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    // The change is made on a copy and applied in one step at the end, so the statement is
    // reopened once per click.
    QList<SortColumn> sort = m_sort;
    const auto found = std::find_if(sort.begin(), sort.end(), [&](const SortColumn& c) {
        return c.field.compare(field, Qt::CaseInsensitive) == 0;
    });
    auto toggle = [](SortColumn& c) {
        c.order = c.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    };
    if (mods & Qt::ControlModifier) {
        if (found != sort.end())
            sort.erase(found);
    } else if (mods & Qt::ShiftModifier) {
        if (found != sort.end())
            toggle(*found);
        else
            sort.append({field, Qt::AscendingOrder});
    } else if (found != sort.end() && sort.size() == 1) {
        // Turns the order just when this column is the whole sort; the size test is what separates
        // it from a fresh sort.
        toggle(*found);
    } else {
        sort = {{field, Qt::AscendingOrder}};
    }
    setSortColumns(sort);
}

void DataGridFrame::headerMenu(const QPoint& pos)
{
    // Gives -1 to the right of the last column; then the menu holds nothing but the entry that
    // restores the columns.
    const int section = m_grid->horizontalHeader()->logicalIndexAt(pos);
    QMenu menu(this);
    if (columnSortable(section)) {
        // The sort entries keep the field's name, the form in which m_sort stores its columns.
        const QString field = m_query->field(section).name;
        menu.addAction(QStringLiteral("Sort Ascending"), this, [this, field] {
            setSortColumns({{field, Qt::AscendingOrder}});
        });
        menu.addAction(QStringLiteral("Sort Descending"), this, [this, field] {
            setSortColumns({{field, Qt::DescendingOrder}});
        });
        menu.addAction(QStringLiteral("Clear Sorting"), this, [this] { setSortColumns({}); });
        menu.addSeparator();
    }
    if (columnFilterable(section)) {
        menu.addAction(QStringLiteral("Filter..."), this,
                       [this, section] { showColumnFilter(section); });
        menu.addAction(QStringLiteral("Clear Filter"), this, [this] { clearFilters(); });
        menu.addSeparator();
    }
    if (section >= 0) {
        // The column is hidden in the view alone: the query still reads it, and row numbers and
        // column numbers stay as they were.
        menu.addAction(QStringLiteral("Hide Column"), this,
                       [this, section] { m_grid->setColumnHidden(section, true); });
    }
    menu.addAction(action(QStringLiteral("actRestoreColumns")));
    menu.exec(m_grid->horizontalHeader()->mapToGlobal(pos));
}

void DataGridFrame::setSortColumns(const QList<SortColumn>& columns)
{
    m_sort = columns;
    applySort();
}

// With server sorting on, the current statement is rewritten and opened again. Otherwise the proxy
// reorders the rows it has, and entries whose field is not in the result are skipped.
void DataGridFrame::applySort()
{
    showSortIndicator();
    // Both flags are needed: grid mode alone keeps sorting locally until enableServerSort was
    // called.
    if (m_gridMode && m_serverSortOn) {
        // The remembered filter clause is passed along so that the new statement keeps the filter
        // that is in force.
        if (m_query)
            reopenWithSql(sortedSql(m_query->sql(), m_serverFilterClause, m_sort));
        return;
    }
    QList<std::pair<int, Qt::SortOrder>> local;
    // The list order is kept: the first entry is the main sort column and the later ones decide
    // between equal rows.
    for (const SortColumn& c : std::as_const(m_sort)) {
        const int column = columnOf(c.field);
        if (column >= 0)
            local.append({column, c.order});
    }
    m_proxy->setSortColumns(local);
}

// Keeps at most one filter per field, compared without regard to case: a filter for "Name"
// replaces one for "name". A filter without conditions removes the field's entry.
void DataGridFrame::setColumnFilter(const ColumnFilter& filter)
{
    const auto found = std::find_if(m_filters.begin(), m_filters.end(), [&](const ColumnFilter& f) {
        return f.field.compare(filter.field, Qt::CaseInsensitive) == 0;
    });
    if (found != m_filters.end()) {
        if (filter.conditions.isEmpty())
            m_filters.erase(found);
        else
            *found = filter;
    } else if (!filter.conditions.isEmpty()) {
        m_filters.append(filter);
    }
    applyFilter();
}

// Drops the filters of every column, not just of the one whose header menu was used.
void DataGridFrame::clearFilters()
{
    m_filters.clear();
    applyFilter();
}

// Goes one of three ways: the statement is rewritten by a worker, rewritten here, or left alone
// while the proxy hides the rows that do not match. The last is also the case in grid mode when
// the server filter is not set up.
void DataGridFrame::applyFilter()
{
    if (m_gridMode && m_serverFilterOn && m_serverFilter) {
        db::Connection* c = connection();
        if (!m_query || !c)
            return;
        // The rewrite drops the order text until the next sort change: the header says so.
        if (m_readsInBackground) {
            // Returns before m_sort is touched, so the header goes on showing the sort that is in
            // force.
            if (isBusyBesideReadingRows())
                return; // the data set is being opened or written; filtering waits for it
            m_sort.clear();
            showSortIndicator();
            // The reader that sends the filter makes its literals.
            openInBackground(m_query->sql(), m_filters);
            return;
        }
        // Kept in a member because applySort builds its statement from it later. In the background
        // way above it is stored by endBackgroundOpen, after the filtered statement has come back
        // without an error.
        m_serverFilterClause = filterClause(filterText(m_filters, *c));
        m_sort.clear();
        showSortIndicator();
        reopenWithSql(filteredSql(m_query->sql(), m_serverFilterClause));
        return;
    }
    QList<std::pair<int, ColumnFilter>> local;
    // Fields that the result does not have are skipped, as in applySort.
    for (const ColumnFilter& f : std::as_const(m_filters)) {
        const int column = columnOf(f.field);
        if (column >= 0)
            local.append({column, f});
    }
    m_proxy->setColumnFilters(local);
}

// Runs the given text in the bound query, on a worker or on the spot. When it returns early
// because of a running job, the old statement and its rows stay as they are.
void DataGridFrame::reopenWithSql(const QString& sql)
{
    if (m_readsInBackground) {
        // A read of the rest of the rows is dropped: the data set is opened again.
        if (isBusyBesideReadingRows())
            return; // the data set is being opened or written; sorting and filtering wait
        openInBackground(sql, std::nullopt);
        return;
    }
    if (isBusy())
        return; // the data set is being read; sorting and filtering wait for it
    WaitCursor wait;
    // Holds back the updates of the view between close and open. Both ways out below enable them
    // again, and controlsEnabled then refreshes the record label and the actions.
    m_query->disableControls();
    try {
        m_query->close();
        m_query->setSql(sql);
        m_query->open();
    } catch (const Error& e) {
        m_query->enableControls();
        widgets::showErrorMessage(e);
        return;
    }
    m_query->enableControls();
    // Selects the query's current record in the grid once the updates are on again.
    if (m_query->isActive() && m_query->recNo() >= 0)
        queryRowChanged(m_query->recNo());
}

// Shared by the frame and the worker of one open, each holding a reference, so it outlasts
// whichever ends first. The worker fills in the key fields and the clause; the frame reads them
// after the job has ended.
struct DataGridFrame::OpenResult
{
    QString keyFields;
    QString filterClause;
    bool filtered = false;
    // Who ends the query: the worker hands it to the frame (handedOver) or, when the frame let
    // the open go first (letGo), closes it on the reader and frees it.
    std::mutex mutex;
    // This and letGo are read and written under the mutex and are never both true: whoever takes
    // the lock first decides, and the other side respects it.
    bool handedOver = false;
    bool letGo = false;
};

// Lends the bound query to a worker, which opens it on a reader connection; endBackgroundOpen
// takes it back. No filters means the text is sent as it is. A list, even an empty one, means the
// worker rewrites the filter part of the text, so an empty list removes it.
void DataGridFrame::openInBackground(const QString& sql,
                                     const std::optional<QList<ColumnFilter>>& filters)
{
    db::Query* query = m_query;
    db::Connection* main = query ? query->connection() : nullptr;
    if (!query || !main)
        return;
    dropRowReads();
    stopBackgroundWork();
    // Closed here: an unread stream's reader lets its session go (no rows are read for it).
    query->close();
    // The view lets go of the query while the worker opens it.
    bindQuery(nullptr);
    // Remembers the query while m_query is null. It is how endBackgroundOpen finds it again and
    // how letOpenGo sees whose it is.
    m_openingQuery = query;
    auto opened = std::make_shared<OpenResult>();
    opened->filtered = filters.has_value();
    m_opened = opened;
    // If the connection object is deleted before the worker comes to use it, the pointer reads as
    // null and the open ends with an error.
    QPointer<db::Connection> session(main);
    // The id of the thread this runs on, not of the worker: the reader is handed to it once the
    // statement is open, as later pages are read there.
    void* const owner = QThread::currentThreadId();
    // The key field reader is taken out of its member, so it serves this one open; a later sort or
    // filter does not run it again. What the worker needs is captured by value, and the frame
    // itself is not captured.
    m_openJob = std::make_unique<Job>([query, session, sql, filters, opened, owner,
                                       keys = std::exchange(m_keyFieldsRead, {})](Job& job) {
        std::exception_ptr failure;
        bool letGo = false;
        {
            // Declared in its own block, so the reader goes back before the query is freed or the
            // error is thrown on.
            db::ReaderLease reader;
            try {
                if (!session)
                    throw Error(QStringLiteral("Not connected to a MySQL server"));
                reader = session->lendReader();
                db::Connection* connection = reader.get();
                // Lets Cancel kill the statement that is running on the reader. The hook holds a
                // plain pointer, so it has to be removed before the lease ends.
                job.setCancelHook([connection] { connection->cancelRunningStatement(); });
                // Each step looks at the cancel flag first, since a cancel that falls between two
                // statements has nothing to kill.
                if (keys && !job.isCancelled())
                    opened->keyFields = keys(*reader);
                QString text = sql;
                if (filters && !job.isCancelled()) {
                    // The filter's literals are made with the reader the statement goes to, which
                    // keeps the main connection out of the worker.
                    opened->filterClause = filterClause(filterText(*filters, *reader));
                    text = filteredSql(sql, opened->filterClause);
                }
                query->setSql(text);
                // Cancelled before this point, the query stays closed and the job ends without an
                // error.
                if (!job.isCancelled())
                    query->openOn(*reader);
            } catch (...) {
                // Held back instead of passed on at once, because the hook must be removed and the
                // ownership of the query settled in any case.
                failure = std::current_exception();
            }
            job.setCancelHook(nullptr); // before the reader moves on
            // Held to the end of the block, so that letOpenGo cannot take its decision between
            // reading letGo and setting handedOver. Being declared after the lease, the lock is
            // released before the reader is.
            std::lock_guard lock(opened->mutex);
            letGo = opened->letGo;
            if (letGo)
                query->close(); // nobody shows it: its result ends here, on the reader's thread
            else if (!failure)
                reader.keepForThread(owner); // the rest is paged on the frame's thread
            opened->handedOver = !letGo;
        }
        // The query belongs to the frame's thread, so its deletion is posted there instead of done
        // on the worker.
        if (letGo)
            query->deleteLater(); // on the thread it belongs to
        // Comes last, when the query and the reader are settled; the job then ends with this
        // error.
        if (failure)
            std::rethrow_exception(failure);
    });
    // The signal is handled on the frame's thread, so binding the query and showing messages
    // happen there.
    connect(m_openJob.get(), &Job::finished, this,
            [this](const QString& error) { endBackgroundOpen(error); });
    m_openJob->start();
    m_progress->follow(m_openJob.get(), QStringLiteral("Reading records"));
    // The open job counts as busy from its creation to endBackgroundOpen, so the actions stay off
    // in between.
    setBusy(true);
}

// Takes the query back from the worker. Besides the job's end, stopBackgroundWork calls it
// directly with an empty error after it has waited for the worker.
void DataGridFrame::endBackgroundOpen(const QString& error)
{
    // Read before the job is released, as the check at the end needs it.
    const bool cancelled = m_openJob && m_openJob->isCancelled();
    // Deleted later because this usually runs inside the job's own finished signal.
    if (m_openJob)
        m_openJob.release()->deleteLater();
    const std::shared_ptr<OpenResult> opened = std::move(m_opened);
    db::Query* query = m_openingQuery;
    m_openingQuery = nullptr;
    // A filter that failed leaves the former clause in place, so a later sort does not send the
    // refused one.
    if (opened && opened->filtered && error.isEmpty())
        m_serverFilterClause = opened->filterClause;
    // The query is bound again after a failure too; it may then be closed, and the actions follow
    // that.
    bindQuery(query);
    if (opened && !opened->keyFields.isEmpty())
        m_keyFields = opened->keyFields;
    if (m_query && m_query->isActive()) {
        setupColumns();
        if (m_query->recNo() >= 0)
            queryRowChanged(m_query->recNo());
    }
    // m_openJob is empty by now. Called any earlier, isBusy would still count it and the frame
    // would stay switched off.
    setBusy(false);
    // A cancelled open can end with the error of the killed statement; the user asked for that, so
    // no message is shown.
    if (!error.isEmpty() && !cancelled)
        widgets::showErrorMessage(error);
    // Sent last, when the query is bound and the frame idle, so a receiver can start the next
    // piece of work at once.
    emit dataOpened(error.isEmpty() && m_query && m_query->isActive());
}

// Values of the rows read so far, not of the whole table; null values are left out. The duplicate
// check is exact while the sorting ignores case, so "abc" and "ABC" both stay, next to each other.
QStringList DataGridFrame::filterValues(int column)
{
    QStringList out;
    if (!m_query || !m_query->isActive() || column < 0 || column >= m_query->fieldCount())
        return out;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QVariant v = m_model->index(r, column).data();
        if (v.isValid())
            out.append(v.toString());
    }
    out.sort(Qt::CaseInsensitive);
    out.removeDuplicates();
    return out;
}

// Needs a table name to ask for, and is used just when part of the rows may still be unread. In
// the other cases filterValues collects from the rows at hand.
bool DataGridFrame::readsValueListFromServer() const
{
    return m_gridMode && m_valueList && !m_tableName.isEmpty() && connection();
}

void DataGridFrame::showColumnFilter(int column)
{
    if (!columnFilterable(column))
        return;
    const QString field = m_query->field(column).name;
    if (!readsValueListFromServer()) {
        openColumnFilter(field, filterValues(column));
        return;
    }
    // The server's distinct values are read on a reader; the dialog opens once they came.
    if (m_valueListJob)
        return;
    // The worker and the end handler carry the table and field names, not the column number,
    // because the data set can change before the values arrive.
    m_valueListJob = session::readOnReader<QStringList>(
        *connection(), this,
        [table = m_tableName, field](db::Connection& reader, Job&) {
            QStringList values;
            for (const QVariant& v : fetchValueList(reader, table, field))
                values.append(v.toString());
            return values;
        },
        [this, field](QStringList values) { openColumnFilter(field, values); },
        [](const QString& error) { widgets::showErrorMessage(error); });
}

void DataGridFrame::openColumnFilter(const QString& field, const QStringList& values)
{
    // Starts out empty; if the field has a filter already, the dialog opens with it so that it can
    // be changed.
    ColumnFilter current;
    for (const ColumnFilter& f : std::as_const(m_filters)) {
        if (f.field.compare(field, Qt::CaseInsensitive) == 0)
            current = f;
    }
    GridFilterDialog dialog(field, values, current, this);
    if (dialog.exec() == QDialog::Accepted)
        setColumnFilter(dialog.filter());
}

// --- current record -------------------------------------------------------------------------

int DataGridFrame::currentRow() const
{
    // The row in the query's own numbering, or -1 with no current cell. The position on the screen
    // is the view's matter and differs once rows are sorted or filtered.
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? m_proxy->mapToSource(current).row() : -1;
}

// The view has moved, and the query follows. There are three outcomes: the query moves, the move
// waits for a post to end, or the view is sent back because the pending row could not be left.
// Moves the frame makes itself are skipped by way of m_syncing.
void DataGridFrame::viewRowChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_syncing || !m_query || !m_query->isActive() || !current.isValid())
        return;
    // Translated before leaveRow, which speaks of the query's rows.
    int row = m_proxy->mapToSource(current).row();
    const bool editing =
        m_query->state() == db::Query::State::Edit || m_query->state() == db::Query::State::Insert;
    bool left = !m_model->isWriting(); // a row being written stays current until it is
    if (left && editing && row != m_query->recNo()) {
        // Leaving the pending row posts what was typed; a new row nothing was typed into goes.
        m_syncing = true;
        // The row goes in by address because dropping an empty new row can shift the numbers: with
        // the new row at 2 gone, the row that was 5 is 4, and moveTo below needs the current
        // number.
        left = m_model->leaveRow(&row);
        m_syncing = false;
    }
    if (!left && m_model->isWriting()) {
        // The move is made once the server took the row (the view posted it when its editor
        // closed, or leaving it did).
        const QPersistentModelIndex target = current;
        // Run by endWrite once the post has succeeded. The persistent index follows its row when
        // others come or go, and turns invalid if its row disappears.
        m_afterWrite = [this, target] {
            if (target.isValid())
                m_grid->selectionModel()->setCurrentIndex(
                    target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        };
    }
    if (!left) {
        // The row keeps its typed values and stays current until it is posted or cancelled.
        const QPersistentModelIndex back = previous;
        // Put off to the event loop, because the view is still in the middle of its own move here.
        // This is also done while a write is on its way, so the posted row stays current until the
        // answer comes.
        QMetaObject::invokeMethod(
            this,
            [this, back] {
                if (!back.isValid())
                    return;
                m_syncing = true;
                m_grid->selectionModel()->setCurrentIndex(
                    back, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                m_syncing = false;
            },
            Qt::QueuedConnection);
        return;
    }
    // moveTo reports the new row to queryRowChanged, which would move the view once more without
    // this flag.
    m_syncing = true;
    try {
        m_query->moveTo(row);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
    m_syncing = false;
    // The form counts rows as the proxy does, so the query's row is translated back.
    if (m_pages->currentWidget() == m_form)
        m_form->setCurrentRow(m_proxy->mapFromSource(m_model->index(row, 0)).row());
    updateRecord();
    updateActions();
}

// The other direction: the query has moved, and the view follows. A row the filter hides has no
// place in the view, so there the selection stays and just the label and the actions change.
void DataGridFrame::queryRowChanged(int row)
{
    if (!m_syncing && row >= 0 && row < m_model->rowCount()) {
        // Stays in the user's column. Without a current cell the column is -1, and max makes it 0.
        const int column = std::max(m_grid->currentIndex().column(), 0);
        const QModelIndex index = m_proxy->mapFromSource(m_model->index(row, column));
        if (index.isValid()) {
            // Selecting the row fires viewRowChanged, which has to ignore it because the query is
            // there already.
            m_syncing = true;
            m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
            m_grid->scrollTo(index);
            m_syncing = false;
            if (m_pages->currentWidget() == m_form)
                m_form->setCurrentRow(index.row());
        }
    }
    updateRecord();
    updateActions();
}

QString DataGridFrame::recordText() const
{
    return m_model->recordText();
}

// Many signals lead here, so recordChanged is sent only when the text is a different one.
void DataGridFrame::updateRecord()
{
    const QString text = recordText();
    if (m_recordLabel->text() != text) {
        m_recordLabel->setText(text);
        emit recordChanged(text);
    }
}

// Works out the state of every action from the query, the table name and the registered hooks. It
// must be called after each change of one of these; setBusy and the query's signals do so.
void DataGridFrame::updateActions()
{
    // While a job runs, all actions are off, since the query may be in a worker's hands or not
    // bound at all.
    if (isBusy()) {
        for (QAction* act : std::as_const(m_actions))
            act->setEnabled(false);
        return;
    }
    const bool active = m_query && m_query->isActive();
    const bool editing = active && (m_query->state() == db::Query::State::Edit ||
                                    m_query->state() == db::Query::State::Insert);
    const bool modify = active && m_query->canModify();
    const bool hasRow = active && m_query->recNo() >= 0;
    // Uses the result of action() unchecked, so each name below has to be in the action tables.
    auto set = [this](const char* name, bool on) {
        action(QString::fromLatin1(name))->setEnabled(on);
    };
    for (const char* name : {"actFirst", "actPrior", "actNext", "actLast", "actRefresh",
                             "actSelectAll", "actCopyAllRecords", "actCopySelected", "actCopy"})
        set(name, active);
    set("actInsert", modify);
    set("actDelete", modify && hasRow);
    set("actEdit", modify && hasRow && !editing);
    set("actPost", editing);
    set("actCancel", editing);
    set("actRecordCount", active && !m_tableName.isEmpty());
    set("actRestoreColumns", true);
    set("actColumnsCustomization", active);
    // Import Data: rows of one table, through the registered import wizard.
    set("actImportData", modify && !m_tableName.isEmpty() && bool(gridImportHandler()));
    set("actExportData", active && bool(gridExport()));
    // The row clipboard and CSV rows.
    for (const char* name : {"actCopyRowsToGrid", "actCopyRows"})
        set(name, active);
    for (const char* name : {"actDeleteRecords", "actCut"})
        set(name, modify && hasRow);
    for (const char* name : {"actPasteRows", "actPaste", "actImportCsv"})
        set(name, modify);
    // The grid exports.
    for (const char* name : {"actExportExcel", "actExportHtml", "actExportXml", "actExportText"})
        set(name, active);
    // Not available yet: reports, groups.
    for (const char* name :
         {"actViewReport", "actDesingReport", "actPrintReport", "actFullCollapse", "actFullExpand"})
        set(name, false);
}

// Searches the actions made by createActions and returns null for other names. The toolbar's
// actGridOptions is one of those: it is created in createWidgets and not entered in m_actions.
QAction* DataGridFrame::action(const QString& name) const
{
    for (QAction* act : m_actions) {
        if (act->objectName() == name)
            return act;
    }
    return nullptr;
}

void DataGridFrame::showEditError(const QString& message, bool reported)
{
    // Reported means the message has been on the screen already; showing it again would give the
    // user the same box twice.
    if (!reported)
        widgets::showErrorMessage(message);
}

// --- actions --------------------------------------------------------------------------------

namespace {

// Closes the grid's open editor, giving its text to the model first (commit) or not (revert).
void closeEditor(QTableView* grid, bool commit)
{
    // Null when the current cell has no open editor; then there is nothing to commit or close.
    QWidget* editor = grid->indexWidget(grid->currentIndex());
    if (!editor)
        return;
    QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(grid->currentIndex());
    // The view listens to the delegate's signals: this one makes it write the editor's value into
    // the model. It has to come before closing, which does away with the editor.
    if (commit)
        emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

} // namespace

// The pattern of the moving actions: commit the open editor, leave the pending row, then act. If
// leaving started a post, leaveRow keeps the action and it runs again after the answer; if leaving
// failed, nothing moves.
void DataGridFrame::doFirst()
{
    closeEditor(m_grid, true);
    if (!leaveRow([this] { doFirst(); }))
        return;
    m_query->first();
}

void DataGridFrame::doPrior()
{
    closeEditor(m_grid, true);
    if (!leaveRow([this] { doPrior(); }))
        return;
    m_query->prior();
}

void DataGridFrame::doNext()
{
    closeEditor(m_grid, true);
    if (!leaveRow([this] { doNext(); }))
        return;
    // With 100 rows read and the current one at 99, 99 + 1 >= 100 holds and more may come, so a
    // page is read first. When it is in, doNext runs again from row 99 and finds the next row in
    // memory.
    if (m_query && m_query->isActive() && m_query->recNo() + 1 >= m_query->rowCount() &&
        !m_query->isFetchComplete()) {
        // Past the rows read: the move is made once the next ones came.
        afterNextPage([this] { doNext(); });
        return;
    }
    try {
        m_query->next();
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

void DataGridFrame::doLast()
{
    closeEditor(m_grid, true);
    if (!leaveRow([this] { doLast(); }))
        return;
    // The last record is known only once all rows are read, so the move is made in the
    // continuation.
    readAllRows([this] {
        try {
            m_query->last();
        } catch (const Error& e) {
            widgets::showErrorMessage(e);
        }
    });
}

void DataGridFrame::doSelectAll()
{
    // The view can select just the rows it has, so the rest is read first.
    readAllRows([this] { m_grid->selectAll(); });
}

bool DataGridFrame::isBusy() const
{
    // A page on its way (m_page) does not count: scrolling on must not switch off the actions.
    // Code that cannot run beside a page checks m_page itself.
    return (m_fetch && m_fetch->isRunning()) || isBusyBesideReadingRows();
}

bool DataGridFrame::isBusyBesideReadingRows() const
{
    // Open, insert and write jobs count from their creation, also while they wait in the session's
    // queue. They are no longer counted once their end handler has released them.
    return (m_countJob && m_countJob->isRunning()) || m_openJob || m_insertJob || m_writeJob;
}

// For a result that is about to be thrown away: the reads are abandoned. stopBackgroundWork uses
// handBack instead, which keeps the rows for the query's next read.
void DataGridFrame::dropRowReads()
{
    // Their ends are not applied: what they were read for (a move, a selection) is dropped.
    if (m_fetch) {
        disconnect(m_fetch.get(), nullptr, this, nullptr);
        m_fetch->abandon();
        m_fetch.release()->deleteLater();
    }
    // What was waiting for the page goes with it, so a stale move cannot run on the next result.
    m_afterPage = nullptr;
    if (m_page) {
        disconnect(m_page.get(), nullptr, this, nullptr);
        m_page->abandon();
        m_page.release()->deleteLater();
    }
}

void DataGridFrame::dropInsertJob()
{
    // The rows posted so far stay; a job still waiting its turn leaves the line.
    disconnect(m_insertJob.get(), nullptr, this, nullptr);
    m_insertJob->cancel();
    // The worker is using the query, so it must have stopped before endInsertRows binds that query
    // to the view again.
    if (m_insertJob->isRunning())
        m_insertJob->wait();
    m_insertJob.release()->deleteLater();
    endInsertRows();
}

// Ends the frame's part in a write without waiting for the server. The model still gets its done
// call, with nothing applied.
void DataGridFrame::dropWriteJob()
{
    // A write still waiting for its turn that the user cancelled leaves the line. Any other goes
    // on to the server in its turn without the frame (it touches no rows; the host closes or
    // reopens the data set next, so the pending row is not applied).
    Job* job = m_writeJob.release();
    disconnect(job, nullptr, this, nullptr);
    // The one case in which the job can be deleted here: cancelled and not started, so no worker
    // is using it.
    if (job->isCancelled() && !job->isRunning()) {
        job->deleteLater();
    } else {
        letWriteFinishAlone(job);
    }
    m_afterWrite = nullptr;
    m_restBeforeWrite = nullptr; // rows the worker reads stay in the stream for the next read
    // Taken out before it is called, so that a write started from within the call finds the member
    // free.
    const auto done = std::exchange(m_writeDone, {});
    setBusy(false);
    // The wrapper made in writeInBackground turns -1 into 0 rows, whatever the worker has counted
    // so far.
    if (done)
        done(-1, QString()); // nothing applied
}

void DataGridFrame::letWriteFinishAlone(Job* job)
{
    // A write in the session's queue outlives the frame: closing the window does not wait for
    // the server's answer (the session's close does). A host's connection may go with the host,
    // so a write on it stays with the frame.
    job->setParent(m_writeInQueue ? static_cast<QObject*>(&m_session.queue()) : this);
    // No pointer owns the job any more, so it removes itself when it ends; the parent set above
    // covers the case that it never does.
    connect(job, &Job::finished, job, &QObject::deleteLater);
}

// Runs row writes one after another on a worker. The caller's done is called once: at once if
// nothing can be started, from endWrite when the job ends, or from dropWriteJob. It is not called
// if the frame is destroyed first.
void DataGridFrame::writeInBackground(std::vector<std::shared_ptr<db::RowWrite>> writes,
                                      QueryTableModel::Done done)
{
    db::Connection* target = nullptr;
    // An Error here is treated like having no connection: the target stays null and the caller is
    // told below.
    try {
        if (m_query)
            target = m_query->writeConnection();
    } catch (const Error&) {
    }
    if (!target || writes.empty() || m_writeJob) {
        // The message is given only when the connection is lacking. An empty list, or a write that
        // is already running, gives 0 rows and no error text.
        done(0, target ? QString() : QStringLiteral("Not connected to a MySQL server"));
        return;
    }
    // The rest of the rows is not read beside the write (the stream may share its connection):
    // the rows on their way are not waited for, they go back to the stream, which reads them
    // first when it reads on (also the session's read of the rest before the write).
    if (m_fetch) {
        disconnect(m_fetch.get(), nullptr, this, nullptr);
        m_fetch->handBack();
        m_fetch.release()->deleteLater();
    }
    // A result a connection of the host's still streams is read to its end by the write's
    // worker before it sends; the query takes those rows from memory once the write ended.
    db::Query* rest = nullptr;
    // For the host's connections only; a write on the session's connection goes through the
    // session's queue, which reads such a rest itself.
    if (target != &m_session.connection() && target->streamOwner()) {
        rest = target->streamOwner();
        // First of three steps: announced here on the frame's thread, read by the worker with
        // readRestDetached, and taken over from memory by fetchAllRows in endWrite.
        rest->beginRestRead();
    }
    m_restBeforeWrite = rest;
    // Read now, because the list is moved into the job in the next statement.
    const bool deleting = writes.front()->kind() == db::RowWrite::Kind::Delete;
    // Counts the rows the server accepted. With three deletes and a failure at the second it holds
    // 1, so done gets 1 together with the error and the model knows how far it went.
    auto written = std::make_shared<std::atomic<int>>(0);
    m_writeJob =
        std::make_unique<Job>([target, rest, writes = std::move(writes), written](Job& job) {
            if (rest) {
                // Once begun, the rest read runs (or is skipped) exactly once.
                const bool skip = job.isCancelled();
                // Set for the rest read on its own, so that Cancel can also stop a long result
                // before the write is sent.
                job.setCancelHook([target] { target->cancelRunningStatement(); });
                rest->readRestDetached(skip);
                job.setCancelHook(nullptr);
                if (skip)
                    return;
                if (target->streamOwner() == rest)
                    target->setStreamOwner(nullptr); // nothing of it is left to read first
            }
            if (job.isCancelled())
                return;
            job.setCancelHook([target] { target->cancelRunningStatement(); });
            try {
                for (const std::shared_ptr<db::RowWrite>& write : writes) {
                    // A cancel between two rows ends the loop without an error; rows written up to
                    // then stay written and are counted.
                    if (job.isCancelled())
                        break;
                    write->run(*target);
                    ++*written;
                }
            } catch (...) {
                // The hook is removed on the way out by exception too, since a later cancel must
                // not kill a statement that is not this job's.
                job.setCancelHook(nullptr);
                throw;
            }
            job.setCancelHook(nullptr);
        });
    // Joins the count to the caller's callback. A negative first argument means the write was
    // dropped and nothing is to be applied.
    m_writeDone = [written, done = std::move(done)](int ended, const QString& error) {
        done(ended < 0 ? 0 : written->load(), error);
    };
    connect(m_writeJob.get(), &Job::finished, this, &DataGridFrame::endWrite);
    m_progress->follow(m_writeJob.get(), deleting ? QStringLiteral("Deleting records")
                                                  : QStringLiteral("Posting record"));
    setBusy(true);
    // Remembered for letWriteFinishAlone, which chooses the job's parent by it.
    m_writeInQueue = target == &m_session.connection();
    // The session's connection is shared, so a write on it takes its turn in the queue. A write on
    // another connection starts at once.
    if (m_writeInQueue) {
        m_session.queue().enqueue(m_writeJob.get());
        return;
    }
    m_writeJob->start();
}

// The order counts: release the job, take over rows read ahead, clear the busy state, let the
// model apply the answer, and only then run what was waiting for the write.
void DataGridFrame::endWrite(const QString& error)
{
    const bool cancelled = m_writeJob->isCancelled();
    m_writeJob.release()->deleteLater();
    // Null unless the worker had to finish a result that was still streaming on the target
    // connection.
    if (db::Query* rest = std::exchange(m_restBeforeWrite, nullptr)) {
        try {
            rest->fetchAllRows(); // from memory, as after any drain
        } catch (const Error&) {
            // The error of the result ends it; the connection's handler has shown it.
        }
    }
    // Both callbacks are taken out first, because either can start a new write that sets these
    // members again.
    const auto done = std::exchange(m_writeDone, {});
    const auto then = std::exchange(m_afterWrite, {});
    setBusy(false);
    if (done)
        done(0, error); // the model applies the server's answer or shows its message
    // A refused post leaves the row in editing, so the waiting move or action is dropped and the
    // user stays on the row. The state is read after done, which is what brings the query back to
    // browsing.
    const bool posted = m_query && m_query->state() == db::Query::State::Browse;
    // From the event loop: after the view went back to the row that was posted.
    if (error.isEmpty() && !cancelled && posted && then)
        QMetaObject::invokeMethod(this, then, Qt::QueuedConnection);
}

// Brings the frame to rest so that its query can be exchanged or reopened. A write goes on by
// itself, an import is cancelled and waited for, an open is let go where possible, and reads hand
// their rows back.
void DataGridFrame::stopBackgroundWork()
{
    if (m_writeJob)
        dropWriteJob();
    if (m_insertJob)
        dropInsertJob();
    bool dropped = false;
    // Tried first because it returns at once; the branch below has to wait for the worker.
    const bool openLetGo = m_openJob && letOpenGo();
    if (openLetGo) {
        // Its worker ends it; meanwhile the view shows the frame's fresh query.
        bindQuery(m_ownQuery.get());
        dropped = true;
    } else if (m_openJob) {
        // Over already (its query handed back), or writing into a host's query: its finished()
        // is dropped; the query goes back to the view as the worker left it (open when the
        // statement had come back).
        disconnect(m_openJob.get(), nullptr, this, nullptr);
        m_openJob->cancel();
        m_openJob->wait();
        // The finished signal was cut off above, so the end is carried out by hand: it binds the
        // query, clears the busy state and sends dataOpened.
        endBackgroundOpen(QString());
    }
    // Rows on their way are not waited for: they go back to the query's stream, which reads
    // them first when it reads on, on whatever thread that is. Their ends are not applied.
    if (m_fetch) {
        disconnect(m_fetch.get(), nullptr, this, nullptr);
        m_fetch->handBack();
        m_fetch.release()->deleteLater();
        dropped = true;
    }
    // A move or action that waited for the page is given up with it.
    m_afterPage = nullptr;
    if (m_page) {
        disconnect(m_page.get(), nullptr, this, nullptr);
        m_page->handBack();
        m_page.release()->deleteLater();
        dropped = true;
    }
    if (m_countJob && m_countJob->isRunning()) {
        // The count runs on a connection of its own: it is killed and left to end there.
        disconnect(m_countJob.get(), nullptr, this, nullptr);
        // Must be set before the reset, so that destroying the job does not wait for the count.
        // The worker can outlast the frame, as it uses only values of its own.
        m_countJob->setDetachable(true);
        m_countJob.reset();
        dropped = true;
    }
    // For what was dropped in this method directly; the write, the import and the waited-for open
    // have called setBusy in their own end code.
    if (dropped)
        setBusy(false); // idle at once
    // Sent after the frame is idle, so whoever waits for the open learns that no data came.
    if (openLetGo)
        emit dataOpened(false);
}

// Tries to leave a running open to its worker, which then closes and frees the query. Returns
// false, with nothing changed, if there is no open, if a host owns the query or if the worker has
// handed it back already.
bool DataGridFrame::letOpenGo()
{
    // Only the frame's own query can be left to the worker: the frame takes a fresh one.
    if (!m_opened || m_openingQuery != m_ownQuery.get())
        return false;
    {
        // The worker takes the same lock before it hands over, so exactly one side ends up with
        // the query.
        std::lock_guard lock(m_opened->mutex);
        if (m_opened->handedOver)
            return false; // the worker is done with it
        m_opened->letGo = true;
    }
    disconnect(m_openJob.get(), nullptr, this, nullptr);
    m_openJob->setDetachable(true);
    m_openJob.reset(); // cancels (the statement is killed) and returns at once
    // Drops the frame's reference only; the worker holds its own and can still read letGo.
    m_opened.reset();
    m_openingQuery = nullptr;
    // The replacement is built from the old query's settings before the exchange, so the frame
    // goes on with an empty query that reads in the same way.
    std::unique_ptr<db::Query> left = std::exchange(m_ownQuery, querySetUpAs(*m_ownQuery));
    (void)left.release(); // the worker closes and frees it
    return true;
}

// Called with true when a job was started and with false after one was released. It passes the
// state on to the model, the actions and the listeners of busyChanged.
void DataGridFrame::setBusy(bool busy)
{
    // If a count ends while an import still waits in the queue, setBusy(false) gives true here and
    // the actions stay off.
    busy = busy || isBusy(); // one job's end leaves the frame busy with another
    // The model must not ask for rows while a page is on its way either, though that is not a busy
    // state.
    m_model->setFetchPaused(busy || m_page);
    updateActions();
    emit busyChanged(busy);
    if (!busy && m_openWhenIdle) {
        // After the caller has applied what ended (from the event loop).
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again, since a new job may have started before the event loop got here;
                // the request then stays for the next idle moment. It is taken out before the call
                // so that it runs once.
                if (m_openWhenIdle && !isBusy())
                    openDataWhenIdle(std::exchange(m_openWhenIdle, {}));
            },
            Qt::QueuedConnection);
    }
}

// Reads up to the given number of rows in the background. Only one page runs at a time; with a
// page or job under way, or no rows left, the call does nothing, so callers look at m_page to see
// whether a page is coming.
void DataGridFrame::readNextPage(int rows)
{
    if (m_page || !m_query || !m_query->isActive() || m_query->isFetchComplete() || isBusy())
        return;
    m_page = std::make_unique<RowFetchJob>(*m_query);
    m_page->setRowLimit(rows);
    connect(m_page.get(), &RowFetchJob::finished, this,
            [this](const QString& error) { endPage(error); });
    // Set before the start, so the model does not ask again for rows that are already being read.
    m_model->setFetchPaused(true);
    m_page->start();
}

void DataGridFrame::afterNextPage(std::function<void()> then)
{
    // If a page is already running this does nothing, and the continuation is tied to that page.
    readNextPage(QueryTableModel::fetchBlock);
    // With no page coming the continuation is dropped, as nothing would ever run it. A second
    // caller replaces the first.
    if (m_page)
        m_afterPage = std::move(then);
}

void DataGridFrame::endPage(const QString& error)
{
    // Also called from inside a read, close or statement that stopped the page: what follows
    // runs from the event loop.
    const bool reported = m_page->errorReported();
    m_page.release()->deleteLater();
    m_model->setFetchPaused(isBusy());
    // Taken out before the error check, so a page that failed also discards the action that waited
    // for it.
    auto then = std::exchange(m_afterPage, {});
    if (!error.isEmpty()) {
        showEditError(error, reported);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, then = std::move(then)] {
            // Something else may have started between the page's end and this call; then the
            // action is dropped, not run on a query in use.
            if (then && !m_page && !isBusy())
                then();
            fetchWhileLastRowShows();
        },
        Qt::QueuedConnection);
}

// Keeps reading until the rows reach below the visible part, since a grid that cannot be scrolled
// would not ask for more. Each page's end calls it again: if a filter lets 3 of the rows read
// through, pages follow until the view is full or the result ends.
void DataGridFrame::fetchWhileLastRowShows()
{
    if (m_page || !m_model->canFetchMore(QModelIndex()) || m_pages->currentWidget() == m_form)
        return;
    const int last = m_proxy->rowCount() - 1;
    // No visible row at all is a reason to read on too, as the filter may have hidden everything
    // so far.
    if (last < 0 ||
        m_grid->viewport()->rect().intersects(m_grid->visualRect(m_proxy->index(last, 0))))
        readNextPage(QueryTableModel::fetchBlock);
}

// Runs the continuation once all rows are in. That happens before this returns if they are in
// already, and not at all if the frame is busy, the read fails or it is cut short.
void DataGridFrame::readAllRows(std::function<void()> then)
{
    if (!m_query || !m_query->isActive() || isBusy())
        return;
    if (m_page) {
        // After the page on its way, which reads the same stream.
        m_afterPage = [this, then = std::move(then)] { readAllRows(then); };
        return;
    }
    if (m_query->isFetchComplete()) {
        then();
        return;
    }
    m_fetch = std::make_unique<RowFetchJob>(*m_query);
    connect(m_fetch.get(), &RowFetchJob::finished, this,
            [this, then = std::move(then)](const QString& error, bool complete) {
                // A read that a disconnect stopped fails as the user asked: not shown.
                const bool reported = m_fetch->errorReported() || !m_session.isConnected();
                m_fetch.release()->deleteLater();
                // Before the continuation, which may itself call methods that refuse to work while
                // the frame is busy.
                setBusy(false);
                if (!error.isEmpty())
                    showEditError(error, reported);
                else if (complete)
                    then();
            });
    m_fetch->start();
    m_progress->follow(m_fetch->job(), QStringLiteral("Reading records"));
    setBusy(true);
}

// Inserts at the current row and puts the cursor on the new record. If another pending row has to
// be posted first, the whole action is repeated after the answer.
void DataGridFrame::doInsert()
{
    closeEditor(m_grid, true);
    const int row = std::max(currentRow(), 0);
    // An empty table gets its first row at 0. Otherwise the new row takes the current row's place,
    // or the top with no current row.
    const int at = m_model->rowCount() == 0 ? 0 : row;
    // The rows below move down under the view; that is no move of the user's to another row.
    m_syncing = true;
    const bool inserted = m_model->insertRows(at, 1);
    m_syncing = false;
    if (!inserted) {
        if (m_model->isWriting()) // the pending row is posted first
            m_afterWrite = [this] { doInsert(); };
        return;
    }
    // The new record starts in its first cell ("Focus Firts cell on new record") or in the
    // column the user was in.
    const int column = m_focusFirstCell ? 0 : std::max(m_grid->currentIndex().column(), 0);
    // The place is taken from the query, which stands on the new record now; sorting may show it
    // somewhere else than at the insert position. A filter may hide it, which the check below
    // covers.
    const QModelIndex index = m_proxy->mapFromSource(m_model->index(m_query->recNo(), column));
    if (index.isValid()) {
        m_syncing = true;
        m_grid->setCurrentIndex(index);
        m_syncing = false;
    }
}

void DataGridFrame::doDelete()
{
    // The text in the editor is thrown away, since its row is about to go.
    closeEditor(m_grid, false);
    const int row = currentRow();
    if (row >= 0 && !m_model->removeRows(row, 1) && m_model->isWriting())
        m_afterWrite = [this] { doDelete(); }; // the pending row is posted first
}

void DataGridFrame::doEdit()
{
    // The query goes into editing first; if it refuses, no editor is opened.
    try {
        m_query->edit();
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        return;
    }
    const QModelIndex index = m_grid->currentIndex();
    if (index.isValid())
        m_grid->edit(index);
}

void DataGridFrame::doPost()
{
    closeEditor(m_grid, true);
    // A failure is not handled here: the model reports it through editFailed, which the
    // constructor connected to showEditError.
    m_model->post();
}

// True means the caller may go on at once. On false there are two cases: a post was started just
// now, and the action is kept for endWrite, or the row could not be left, and the action is
// dropped. During an earlier write the action is dropped as well.
bool DataGridFrame::leaveRow(std::function<void()> then)
{
    if (m_model->isWriting())
        return false;
    m_syncing = true; // a new row dropped moves the rows under the view
    const bool left = m_model->leaveRow();
    m_syncing = false;
    if (!left && m_model->isWriting())
        m_afterWrite = std::move(then);
    return left;
}

void DataGridFrame::doCancel()
{
    // The editor closes without committing, or its text would be put back into the row that revert
    // restores.
    closeEditor(m_grid, false);
    m_model->revert();
}

void DataGridFrame::doRefresh()
{
    if (!m_query || m_query->sql().isEmpty())
        return;
    closeEditor(m_grid, true);
    if (!leaveRow([this] { doRefresh(); }))
        return;
    // The query's present text is used, not the one of setSQLText, so server-side sorting and
    // filtering stay in force.
    reopenWithSql(m_query->sql());
}

void DataGridFrame::doRecordCount()
{
    db::Connection* c = connection();
    if (m_tableName.isEmpty() || !c || !c->isConnected() || isBusy())
        return;
    // The count runs on a connection of its own to the same database, so the frame's connection
    // stays free and Cancel can stop the statement.
    db::ConnectionParams params = c->mainConnection()->params();
    // The parameters come from the main connection, but the database from the one in use, which
    // may have been switched since.
    params.database = c->database();
    auto message = std::make_shared<QString>();
    // Captures nothing of the frame: parameters, table name and result are the worker's own or
    // shared. This is what lets stopBackgroundWork detach the job and go on.
    m_countJob = std::make_unique<Job>([params, table = m_tableName, message](Job& job) {
        db::Connection counter;
        counter.setParams(params);
        counter.open();
        // Removes the cancel hook on every way out, an exception included. It is declared after
        // the connection and so destroyed before it; otherwise a late cancel could reach a
        // connection that is gone.
        struct Hook
        {
            Job& job;
            ~Hook() { job.setCancelHook(nullptr); }
        } hook{job};
        job.setCancelHook([&counter] { counter.cancelRunningStatement(); });
        if (!job.isCancelled())
            *message = fetchRecordCountMessage(counter, table);
    });
    connect(m_countJob.get(), &Job::finished, this, [this, message](const QString& error) {
        // Read before the job is released; a cancelled count shows neither a result nor an error.
        const bool cancelled = m_countJob->isCancelled();
        m_countJob.release()->deleteLater();
        // Before the message box, which runs its own event loop and would otherwise leave the
        // frame switched off behind it.
        setBusy(false);
        if (cancelled)
            return;
        if (!error.isEmpty()) {
            widgets::showErrorMessage(error);
            return;
        }
        QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), *message,
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });
    m_countJob->start();
    m_progress->follow(m_countJob.get(), QStringLiteral("Counting records"));
    setBusy(true);
}

void DataGridFrame::doCopySelected()
{
    QList<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection lists rows in the order they were picked, while the text is to follow the grid
    // from top to bottom.
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(rowsAsText(*m_proxy, rows));
}

void DataGridFrame::doCopyAll()
{
    if (!m_query || !m_query->isActive())
        return;
    // Asks only when rows are still to be read; a result already complete is copied without a
    // question.
    if (m_page || m_model->canFetchMore(QModelIndex())) {
        QMessageBox ask(QMessageBox::Question, QStringLiteral("Confirm"),
                        QStringLiteral("All table records will be loaded in memory, this "
                                       "operation may \r\ntake some time"),
                        QMessageBox::Yes | QMessageBox::No, this);
        if (ask.exec() != QMessageBox::Yes)
            return;
    }
    // The row numbers are collected inside the continuation, as the count is final only then. They
    // are proxy rows, so filtered-out rows are not copied.
    readAllRows([this] {
        QList<int> rows;
        for (int r = 0; r < m_proxy->rowCount(); ++r)
            rows.append(r);
        QApplication::clipboard()->setText(rowsAsText(*m_proxy, rows));
    });
}

QList<int> DataGridFrame::selectedQueryRows() const
{
    // Unlike the rows in doCopySelected these are in the query's numbering, which the row
    // clipboard and the deletion work with.
    QList<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows()) {
        const QModelIndex source = m_proxy->mapToSource(index);
        if (source.isValid())
            rows.append(source.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DataGridFrame::doCopyRows()
{
    if (!m_query || !m_query->isActive())
        return;
    closeEditor(m_grid, true);
    try {
        QList<int> columns;
        for (int c = 0; c < m_query->fieldCount(); ++c) {
            // The text form leaves out hidden columns and long fields. The row format below goes
            // by its own list of ignored fields, so a hidden column still travels with it.
            if (!m_grid->isColumnHidden(c) && !m_query->field(c).isBlobOrText())
                columns.append(c);
        }
        const QList<int> rows = selectedQueryRows();
        const QStringList ignored = gridrows::ignoredFields(*m_query, QString(), true);
        // Carries the rows twice: as plain text for other programs and in the format that
        // doPasteRows looks for first.
        auto* mime = new QMimeData;
        mime->setText(gridrows::rowsAsText(*m_query, rows, columns));
        mime->setData(QString::fromLatin1(gridrows::MimeType),
                      gridrows::encodeRows(*m_query, rows, ignored));
        // The clipboard takes ownership of the data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(mime);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

// Copies first, then asks, then deletes. Answering No leaves the rows in place but the clipboard
// filled.
void DataGridFrame::doCutRows()
{
    if (!m_query || !m_query->isActive())
        return;
    closeEditor(m_grid, true);
    if (!leaveRow([this] { doCutRows(); }))
        return;
    doCopyRows(); // a cut: the rows are on the clipboard before they go
    // Fetched after leaveRow, which can drop an empty new row and so change the numbers.
    const QList<int> rows = selectedQueryRows();
    if (rows.isEmpty() || m_query->rowCount() == 0)
        return;
    QMessageBox ask(
        QMessageBox::Question, QStringLiteral("Confirm"),
        gridText("grid.DeleteRows", "%1 record(s) will be deleted. Continue?").arg(rows.size()),
        QMessageBox::Yes | QMessageBox::No, this);
    if (ask.exec() != QMessageBox::Yes)
        return;
    m_model->removeRowList(rows); // a failure is shown
}

// Rows copied by a grid are preferred to plain text, as they were written by encodeRows for this
// very purpose. Both ways run as a job in the session's queue.
void DataGridFrame::doPasteRows()
{
    if (!m_query || !m_query->isActive() || !m_query->canModify())
        return;
    closeEditor(m_grid, true);
    if (!leaveRow([this] { doPasteRows(); }))
        return;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return;
    const QString format = QString::fromLatin1(gridrows::MimeType);
    try {
        if (mime->hasFormat(format)) {
            const QByteArray data = mime->data(format);
            // Data that holds no row ends the paste before the user is asked anything.
            const int count = gridrows::encodedRowCount(data);
            if (count < 1)
                return;
            QMessageBox ask(
                QMessageBox::Information, QStringLiteral("Information"),
                gridText("grid.InsertRows", "%1 record(s) will be inserted. Continue?").arg(count),
                QMessageBox::Yes | QMessageBox::No, this);
            if (ask.exec() != QMessageBox::Yes)
                return;
            pasteRowsInSession(data, gridrows::ignoredFields(*m_query, QString(), true), 0);
        } else if (mime->hasText()) {
            // Taken from the clipboard here, so the worker has a copy of its own and does not
            // touch the clipboard.
            const QStringList lines = splitTextLines(mime->text());
            // Filled by the worker and read by the end handler after the job has finished, so the
            // two do not meet.
            auto result = std::make_shared<RowImportResult>();
            insertRowsInSession(
                QStringLiteral("Inserting records"),
                [lines, result](db::Query& query, Job& job) {
                    *result =
                        importDelimitedLines(lines, QLatin1Char('\t'), query, importProgress(job));
                },
                [this, result](const QString& error) {
                    if (!error.isEmpty())
                        widgets::showErrorMessage(error);
                    else
                        showRowImportProblems(result->problems);
                });
        }
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

// Pastes the encoded rows from number first on. If a row is refused, the user is asked, and on Yes
// the method starts a new job at the position the stopped one gave.
void DataGridFrame::pasteRowsInSession(const QByteArray& data, const QStringList& ignored,
                                       int first)
{
    auto stop = std::make_shared<gridrows::PasteStop>();
    insertRowsInSession(
        QStringLiteral("Inserting records"),
        [data, ignored, first, stop](db::Query& query, Job& job) {
            const int total = gridrows::encodedRowCount(data);
            *stop = gridrows::pasteRowsFrom(data, query, ignored, first, [&](int done) {
                // Counts from the start of the whole paste: of 10 rows, resumed at 4 with 2 done,
                // it shows 6 of 10.
                job.reportProgress(first + done, total);
                return !job.isCancelled();
            });
        },
        [this, data, ignored, stop](const QString& error) {
            if (!error.isEmpty()) {
                widgets::showErrorMessage(error);
                return;
            }
            // No error in the stop record means that nothing is left to ask. After a cancel this
            // handler is not called at all.
            if (stop->error.isEmpty())
                return;
            QMessageBox next(QMessageBox::Question, QStringLiteral("Confirm"),
                             gridText("grid.CannotPaste", "Cannot paste record (%1). Continue?")
                                 .arg(stop->error),
                             QMessageBox::Yes | QMessageBox::No, this);
            if (next.exec() == QMessageBox::Yes)
                pasteRowsInSession(data, ignored, stop->next);
            else
                widgets::showErrorMessage(stop->error);
        });
}

// Lends the query to a worker in the session's queue, where work puts the rows in; then runs on
// the frame's thread after the view is bound again, unless the user cancelled. With the frame busy
// nothing happens and then is not called.
void DataGridFrame::insertRowsInSession(const QString& caption,
                                        std::function<void(db::Query& query, Job& job)> work,
                                        std::function<void(const QString& error)> then)
{
    db::Query* query = m_query;
    if (!query || isBusy())
        return;
    if (m_page) {
        // After the page on its way: the rows go in after the last one read.
        m_afterPage = [this, caption, work = std::move(work), then = std::move(then)] {
            insertRowsInSession(caption, work, then);
        };
        return;
    }
    db::Connection* main = &m_session.connection();
    // The view lets go of the data set while the rows go in on the worker.
    bindQuery(nullptr);
    // The way back to the query while the view is unbound; endInsertRows clears it.
    m_insertingQuery = query;
    m_insertJob = std::make_unique<Job>([query, main, work = std::move(work)](Job& job) {
        // Cancelled while it waited in the queue: the rows are not touched.
        if (job.isCancelled())
            return;
        job.setCancelHook([main] { main->cancelRunningStatement(); });
        try {
            work(*query, job);
        } catch (...) {
            job.setCancelHook(nullptr);
            throw;
        }
        job.setCancelHook(nullptr);
    });
    connect(m_insertJob.get(), &Job::finished, this,
            [this, then = std::move(then)](const QString& error) {
                // Read before the job is released, since it decides below whether the caller hears
                // of the end.
                const bool cancelled = m_insertJob->isCancelled();
                m_insertJob.release()->deleteLater();
                // Binds the view before then runs, so that messages appear over the refreshed grid
                // and a follow-up paste finds a query.
                endInsertRows();
                if (!cancelled && then)
                    then(error);
            });
    m_progress->follow(m_insertJob.get(), caption);
    // Before the job enters the queue, so the actions are off by the time it can start.
    setBusy(true);
    m_session.queue().enqueue(m_insertJob.get());
}

// Used by the normal end and by dropInsertJob. The query was already open when the view came back
// to it, so the columns and the current row are set here.
void DataGridFrame::endInsertRows()
{
    db::Query* query = m_insertingQuery;
    m_insertingQuery = nullptr;
    bindQuery(query);
    if (m_query && m_query->isActive()) {
        setupColumns();
        if (m_query->recNo() >= 0)
            queryRowChanged(m_query->recNo());
    }
    setBusy(false);
}

void DataGridFrame::doImportCsv()
{
    if (!m_query || !m_query->isActive() || !m_query->canModify())
        return;
    closeEditor(m_grid, true);
    // The pending row is dealt with before the file is asked for, so a repeat after the post does
    // not open the dialog twice.
    if (!leaveRow([this] { doImportCsv(); }))
        return;
    QFileDialog dialog(
        this, gridText("grid.CsvCaption", "Import records from CSV "), QString(),
        gridText("grid.CsvFilter", "CSV files (*.csv);;Text files (*.txt);;All files (*)"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    auto result = std::make_shared<RowImportResult>();
    insertRowsInSession(
        QStringLiteral("Inserting records"),
        [file, result](db::Query& query, Job& job) {
            *result = importCsvFile(file, query, importProgress(job));
        },
        [this, result](const QString& error) {
            if (!error.isEmpty())
                widgets::showErrorMessage(error);
            else
                showRowImportProblems(result->problems);
        });
}

void DataGridFrame::showRowImportProblems(const QStringList& problems)
{
    if (problems.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    gridText("grid.ValuesNotAssigned",
                             "These values could not be assigned; their fields were left empty:") +
                        QLatin1Char('\n') + problems.join(QLatin1Char('\n')),
                    QMessageBox::Ok, this);
    // The list can hold values from the imported data, which must show as they are and not as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The row is in the query's numbering, as the delegate's handler sends it.
void DataGridFrame::showBlobViewer(int row, int column)
{
    if (!m_query || !m_query->isActive() || row < 0 || column < 0 ||
        column >= m_query->fieldCount())
        return;
    closeEditor(m_grid, true);
    if (!leaveRow([this, row, column] { showBlobViewer(row, column); }))
        return;
    // The viewer works on the query's current row, so the query has to stand on the chosen one
    // before the dialog is built.
    m_query->moveTo(row);
    BlobViewer viewer(*m_query, m_query->field(column).name, this);
    // Posts of the dialog take the same way as those of the grid, so they run off this thread and
    // the frame is busy meanwhile.
    viewer.setRowWriter(
        [this](std::vector<std::shared_ptr<db::RowWrite>> writes, QueryTableModel::Done done) {
            writeInBackground(std::move(writes), std::move(done));
        });
    viewer.showBlobField();
    viewer.exec();
}

void DataGridFrame::doColumnsCustomization()
{
    // Which columns the grid shows: one check box per column.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Customize"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstColumns"));
    for (int c = 0; c < m_proxy->columnCount(); ++c) {
        auto* item = new QListWidgetItem(m_proxy->headerData(c, Qt::Horizontal).toString(), list);
        // The flags leave out selection: the box can be ticked but the line itself cannot be
        // selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_grid->isColumnHidden(c) ? Qt::Unchecked : Qt::Checked);
    }
    layout->addWidget(list);
    const widgets::DialogButtons buttons = widgets::addOkCancelButtons(&dialog);
    connect(buttons.ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    layout->addLayout(buttons.row);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Bounded by both counts, as the result behind the dialog may have fewer columns by now than
    // when the list was filled.
    for (int c = 0; c < list->count() && c < m_proxy->columnCount(); ++c)
        m_grid->setColumnHidden(c, list->item(c)->checkState() != Qt::Checked);
}

void DataGridFrame::doRestoreColumns()
{
    for (int c = 0; c < m_proxy->columnCount(); ++c)
        m_grid->setColumnHidden(c, false);
}

void DataGridFrame::showForm()
{
    // The fields are built again only for another generation of the model, or if there are none
    // yet. setupColumns sets m_formGeneration to -1 to force it.
    if (m_formGeneration != m_model->generation() || !m_form->hasColumns()) {
        m_form->rebuild();
        m_formGeneration = m_model->generation();
    }
    const QModelIndex current = m_grid->currentIndex();
    // The form shares the proxy, so the grid's row number is passed on without translation; -1
    // stands for no record.
    m_form->setCurrentRow(current.isValid() ? current.row() : -1);
}

// --- grid exports ---------------------------------------------------------------------------

void DataGridFrame::doExportGrid(int type)
{
    if (!m_query || !m_query->isActive())
        return;
    // What differs between the four exports: the action whose caption titles the dialog, the
    // default suffix, the file filter with its text key, and the proposed name.
    struct Kind
    {
        const char* action;
        const char* suffix;
        const char* filterKey;
        const char* filter;
        const char* proposed;
    };
    // In the order of the type numbers given out in createActions.
    static const Kind kinds[] = {
        {"actExportExcel", "xls", "grid.ExcelFilter", "Microsoft Excel 4.0 Worksheet (*.xls)",
         "MyGridExp.xls"},
        {"actExportHtml", "html", "grid.HtmlFilter", "HTML File (*.html *.htm)", "MyGridExp.html"},
        {"actExportXml", "xml", "grid.XmlFilter", "XML File (*.xml)", "DocXML.xml"},
        {"actExportText", "txt", "grid.TextFilter", "Text File (*.txt)", "MyGridExp.txt"},
    };
    // The type must be from 1 to 4; it is not checked here, as the loop in createActions passes no
    // other.
    const Kind& kind = kinds[type - 1];
    // The text being typed goes to the model first, so it is part of what is exported.
    closeEditor(m_grid, true);
    QFileDialog dialog(this, action(QString::fromLatin1(kind.action))->text(), QString(),
                       gridText(kind.filterKey, kind.filter));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromLatin1(kind.suffix));
    dialog.selectFile(QString::fromLatin1(kind.proposed));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().first();
    // Noted now, since the user may change the page while the remaining rows are read.
    const bool cards = m_pages->currentWidget() == m_form;
    // Every row of the result goes into the file: the rows not read yet come first.
    readAllRows([this, file, type, cards, suffix = QString::fromLatin1(kind.suffix)] {
        // An Error must be caught inside the continuation, because it may run from a job's end,
        // long after doExportGrid has returned.
        try {
            WaitCursor wait;
            GridTableExportView::takeSystemColors();
            GridTableExportView view(m_grid, cards);
            GridExportOptions options;
            options.nativeFormat = type == int(GridExportType::Xls);
            options.fileExt = suffix; // "report.dat" becomes "report.xls"
            exportGridView(file, type, &view, options);
        } catch (const Error& e) {
            widgets::showErrorMessage(e);
        }
    });
}

// --- export and import file names -----------------------------------------------------------

namespace {

// In the backup folder of the options when it exists, else in the user's documents folder (the
// program's own folder is not writable on an installed copy).
QString backupFileName(const QString& base)
{
    // An empty option is tested before the folder itself, because an empty path would mean the
    // current directory.
    QString folder = session::readOptionString(session::opt::BackupDirectory, QString());
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // Adds the slash only where it is lacking: "/data/backup" and "/data/backup/" both give
    // "/data/backup/expfile".
    return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + base;
}

} // namespace

// A name without a suffix; the default is used as long as m_fileName is empty.
QString DataGridFrame::exportFileName() const
{
    return backupFileName(m_fileName.isEmpty() ? QStringLiteral("expfile") : m_fileName);
}

QString DataGridFrame::importFileName() const
{
    return backupFileName(m_fileName.isEmpty() ? QStringLiteral("impfile") : m_fileName);
}

} // namespace calvenor::sqledit
