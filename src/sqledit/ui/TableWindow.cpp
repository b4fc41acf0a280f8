/*
 * Shows one table or view in tabs for its rows, columns, foreign keys and CREATE script, and sends
 * the user's changes of its structure to the server. The rows are opened at once, while the other
 * tabs are read on reader connections when first shown. Foreign keys have no read of their own:
 * they are parsed from the script text, so their list waits for the script. A change of the table
 * follows a fixed order: the window ends its own reads, the change runs, the grid is reopened, and
 * the lists are read again. openTableWindow and openViewWindow reuse an open window of the same
 * name before they build a new one.
 */
#include "sqledit/ui/TableWindow.h"

#include "sqledit/ui/TableDesignHooks.h"

#include "widgets/ThemeIcons.h"
#include "sqledit/TableForeignKeys.h"
#include "sqledit/ui/ForeignKeyLookups.h"
#include "session/OptionsStore.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ListFillers.h"
#include "session/Session.h"
#include "session/ReaderJob.h"
#include "session/SessionQueries.h"
#include "sqledit/GridTexts.h"
#include "widgets/DocumentHost.h"
#include "widgets/TreeListHelpers.h"
#include "widgets/TreeListFrame.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "resources/session/OptionNames.h"
#include "session/SqlTemplates.h"
#include "sqledit/ui/DataGridFrame.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace calvenor::sqledit {

namespace {

// Images of the columns list: primary key, indexed, any other column.
constexpr int ImagePrimaryKey = 41;
constexpr int ImageIndexed = 110;
constexpr int ImagePlain = 39;

// The list's repaints held back while it is refilled.
class ListUpdates
{
public:
    // Lives on the stack around a refill, so that an early exit from the block turns the repaints
    // back on too. It cannot be copied, as the first copy to go would turn them on too early.
    explicit ListUpdates(QTreeWidget* list) : m_list(list) { m_list->setUpdatesEnabled(false); }
    ~ListUpdates() { m_list->setUpdatesEnabled(true); }
    ListUpdates(const ListUpdates&) = delete;
    ListUpdates& operator=(const ListUpdates&) = delete;

private:
    QTreeWidget* m_list;
};

// Walks the rows from top to bottom instead of asking for the selected items, so the names come in
// list order, whatever order the user clicked them in. The columns of a new index and the DROP
// statements follow that order.
QStringList selectedFirstColumn(const QTreeWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->isSelected())
            names.append(item->text(0));
    }
    return names;
}

// The first column of the table's first key, empty when none.
QString firstKeyColumn(db::Connection& session, const TableSql& table)
{
    // A refused SHOW KEYS counts as "no key" and does not reach the user, so the rows that are
    // read after it on the same reader still open.
    try {
        db::Query keys(&session);
        keys.setMacroCheck(false);
        keys.setFetchAll(true);
        keys.setSql(table.showKeys());
        keys.open();
        return keys.eof() ? QString() : keys.text(u"column_name");
    } catch (const Error&) {
        return {};
    }
}

// The columns as DESC lists them: field, type, key, null, default, extra.
QList<QStringList> readColumnRows(db::Connection& reader, const QString& describe)
{
    db::Query desc(&reader);
    desc.setMacroCheck(false);
    desc.setFetchAll(true);
    desc.setSql(describe);
    desc.open();
    // The positions are looked up by name and put in the order of the list's own columns, which
    // has Key before Null, the reverse of the server's order. fillColumns counts on this when it
    // takes the key from index 2.
    const int cols[] = {desc.fieldIndexOf(u"Field"),   desc.fieldIndexOf(u"Type"),
                        desc.fieldIndexOf(u"Key"),     desc.fieldIndexOf(u"Null"),
                        desc.fieldIndexOf(u"Default"), desc.fieldIndexOf(u"Extra")};
    QList<QStringList> rows;
    for (desc.first(); !desc.eof(); desc.next()) {
        QStringList row;
        for (const int col : cols)
            row.append(desc.text(col));
        rows.append(row);
    }
    return rows;
}

// A list whose rows are on their way: one greyed "Loading..." row in their place.
void showLoadingRow(QTreeWidget* list)
{
    list->clear();
    // The row makes the list non-empty, so tabChanged does not start a second read while the first
    // one runs. With no item flags it cannot be selected, so it enables no action that would take
    // "Loading..." for a name.
    auto* row = new QTreeWidgetItem(QStringList{gridText("grid.Loading", "Loading...")});
    row->setFlags(Qt::NoItemFlags);
    list->addTopLevelItem(row);
}

} // namespace

TableWindow::TableWindow(session::Session& session, widgets::DocumentHost* host,
                         TableScriptSource tableScript, QWidget* parent)
    : QWidget(parent), m_mainSession(session), m_host(host), m_session(session.connection()),
      m_tableScript(std::move(tableScript)), m_pacoTabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("formData"));
    m_pacoTabs->setObjectName(QStringLiteral("pacoTabs"));
    m_pacoTabs->addTab(createDataTab(), QStringLiteral("  D&ata"));
    m_pacoTabs->addTab(createColumnsTab(), QStringLiteral("  &Columns"));
    m_pacoTabs->addTab(createForeignKeysTab(), QStringLiteral("  F&oreing Keys"));
    m_pacoTabs->addTab(createScriptTab(), QStringLiteral("  &Script"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pacoTabs);
    // Connected after the pages are in place: adding the first page changes the current tab, and
    // tabChanged should not run for that.
    connect(m_pacoTabs, &QTabWidget::currentChanged, this, &TableWindow::tabChanged);
}

TableWindow::~TableWindow()
{
    // Runs while the child widgets still live, since the grid view is needed to find open
    // drop-downs; QWidget's destructor deletes the children later.
    freeLookupQueries();
}

db::Query* TableWindow::dataQuery() const
{
    return m_fraData->mySqlTable();
}

QTableView* TableWindow::dataView() const
{
    return m_fraData->cxdbgrData();
}

QWidget* TableWindow::createDataTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabData"));
    m_fraData = new sqledit::DataGridFrame(m_mainSession, tab);
    m_fraData->setObjectName(QStringLiteral("FraData"));
    m_fraData->setConnection(&m_session);
    // The program builds this grid's SQL: its rows stream on a reader connection.
    m_fraData->mySqlTable()->setStreamOnReader(true);
    // Open, sort, filter and Refresh read on a reader in the background.
    m_fraData->setReadsInBackground(true);
    if (QAction* report = m_fraData->action(QStringLiteral("actDesingReport")))
        report->setText(QStringLiteral("Design Report"));
    m_lblrecord = new QLabel(tab);
    m_lblrecord->setObjectName(QStringLiteral("lblrecord"));
    // The text is shown as it stands, with no part of it read as markup.
    m_lblrecord->setTextFormat(Qt::PlainText);
    connect(m_fraData, &sqledit::DataGridFrame::recordChanged, m_lblrecord, &QLabel::setText);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fraData);
    layout->addWidget(m_lblrecord);
    return tab;
}

QAction* TableWindow::addToolAction(QToolBar* bar, const char* name, const QString& caption,
                                    const char* icon, QStyle::StandardPixmap fallback)
{
    QAction* action = bar->addAction(caption);
    action->setObjectName(QLatin1String(name));
    widgets::setThemeIcon(action, icon, fallback);
    return action;
}

QWidget* TableWindow::createColumnsTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabColumns"));
    auto* bar = new QToolBar(tab);
    bar->setObjectName(QStringLiteral("tbColumns"));
    m_tbColumns = bar;
    m_actAddField = addToolAction(bar, "actAddField", QStringLiteral("Add Field"), "list-add",
                                  QStyle::SP_FileDialogNewFolder);
    m_actEditField = addToolAction(bar, "actEditField", QStringLiteral("Edit Field"),
                                   "accessories-text-editor", QStyle::SP_FileDialogDetailedView);
    m_actDropField = addToolAction(bar, "actDropField", QStringLiteral("Drop Field"), "list-remove",
                                   QStyle::SP_TrashIcon);
    m_actAddIndex = addToolAction(bar, "actAddIndex", QStringLiteral("Add index"),
                                  "view-sort-ascending", QStyle::SP_FileDialogListView);
    m_actAddIndex->setToolTip(QStringLiteral("Add column index"));
    m_actRefresh = addToolAction(bar, "actRefreshColumns", QStringLiteral("Refresh"),
                                 "view-refresh", QStyle::SP_BrowserReload);
    // Read once, while the window is built, so the hooks must be filled before the first window
    // opens. The edit and index actions look at their hooks again on each change of selection.
    m_actAddField->setEnabled(bool(tableDesignHooks().addColumn));
    // Nothing is selected yet. The call touches the drop, edit and index actions, so it has to
    // come after all three are created.
    setColumnActionsEnabled(false);
    connect(m_actAddField, &QAction::triggered, this, [this] {
        // The reference points into the shared hooks, so they must not be replaced until the
        // dialog has returned. The same holds for the other dialogs opened here.
        if (const auto& dialog = tableDesignHooks().addColumn)
            openDesignDialog([&] { dialog(m_mainSession, databaseName(), tableName(), this); });
    });
    connect(m_actEditField, &QAction::triggered, this, [this] {
        // With several columns selected, the topmost one is edited; with none, no dialog opens.
        const QStringList fields = selectedFirstColumn(m_fraColumns->dxtrData());
        if (const auto& dialog = tableDesignHooks().editColumn; dialog && !fields.isEmpty())
            openDesignDialog(
                [&] { dialog(m_mainSession, databaseName(), tableName(), fields.first(), this); });
    });
    connect(m_actAddIndex, &QAction::triggered, this, [this] {
        // The whole selection goes to the dialog, in list order: with rows 4 and 2 clicked in that
        // turn, the column of row 2 comes first.
        const QStringList fields = selectedFirstColumn(m_fraColumns->dxtrData());
        if (const auto& dialog = tableDesignHooks().addIndex)
            openDesignDialog(
                [&] { dialog(m_mainSession, databaseName(), tableName(), fields, this); });
    });
    connect(m_actDropField, &QAction::triggered, this, &TableWindow::DropFields);
    connect(m_actRefresh, &QAction::triggered, this, &TableWindow::loadColumns);

    m_fraColumns = new widgets::TreeListFrame(tab);
    m_fraColumns->setObjectName(QStringLiteral("fraColumns"));
    QTreeWidget* list = m_fraColumns->dxtrData();
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    using widgets::TreeListColumn;
    widgets::addTreeListColumn(TreeListColumn::Text, list, QStringLiteral("Field"), 150, true);
    widgets::addTreeListColumn(TreeListColumn::Text, list, QStringLiteral("Type"), 80, true);
    widgets::addTreeListColumn(TreeListColumn::Text, list, QStringLiteral("Key"), 50, true);
    widgets::addTreeListColumn(TreeListColumn::Text, list, QStringLiteral("Null"), 50, true);
    widgets::addTreeListColumn(TreeListColumn::Text, list, QStringLiteral("Default"), 100, true);
    widgets::addTreeListColumn(TreeListColumn::Text, list, QStringLiteral("Extra"), 100, true);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &TableWindow::columnSelectionChanged);

    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_fraColumns);
    return tab;
}

QWidget* TableWindow::createForeignKeysTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabForeing"));
    auto* bar = new QToolBar(tab);
    bar->setObjectName(QStringLiteral("tbForeing"));
    m_actAddForeignKey = addToolAction(bar, "actAddForeingKey", QStringLiteral("Add foreing key"),
                                       "insert-link", QStyle::SP_FileLinkIcon);
    m_actDropForeignKey =
        addToolAction(bar, "actDropForeingKey", QStringLiteral("Drop foreing key"), "edit-delete",
                      QStyle::SP_TrashIcon);
    // Needs no selection, so it depends on the hook alone and keeps this state for the life of the
    // window.
    m_actAddForeignKey->setEnabled(bool(tableDesignHooks().addForeignKey));
    connect(m_actAddForeignKey, &QAction::triggered, this, [this] {
        if (const auto& dialog = tableDesignHooks().addForeignKey)
            openDesignDialog([&] { dialog(m_mainSession, databaseName(), tableName(), this); });
    });
    m_actDropForeignKey->setEnabled(false);
    connect(m_actDropForeignKey, &QAction::triggered, this, &TableWindow::dropForeignKeys);

    m_fradxConstraints = new widgets::TreeListFrame(tab);
    m_fradxConstraints->setObjectName(QStringLiteral("fradxConstraints"));
    QTreeWidget* list = m_fradxConstraints->dxtrData();
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    widgets::addTreeListColumn(widgets::TreeListColumn::Text, list, QStringLiteral("Name"), 60,
                               true);
    widgets::addTreeListColumn(widgets::TreeListColumn::Text, list, QStringLiteral("Comments"), 150,
                               true);
    connect(list, &QTreeWidget::itemSelectionChanged, this,
            [this, list] { m_actDropForeignKey->setEnabled(!list->selectedItems().isEmpty()); });
    // Leaving the list disables the drop.
    list->installEventFilter(this);

    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_fradxConstraints);
    return tab;
}

QWidget* TableWindow::createScriptTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabScript"));
    m_fraSQL = new QsciScintilla(tab);
    m_fraSQL->setObjectName(QStringLiteral("fraSQL"));
    m_fraSQL->setLexer(new QsciLexerSQL(m_fraSQL));
    // Keeps the user from typing into the script; loadScript still replaces it through setText.
    // The text matters beyond display, because fillForeignKeys parses it.
    m_fraSQL->setReadOnly(true);
    m_fraSQL->setUtf8(true);
    // The popup offers the clipboard, select all and undo, nothing else.
    m_fraSQL->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_fraSQL, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu;
        menu.addAction(QStringLiteral("Copy"), m_fraSQL, &QsciScintilla::copy);
        menu.addAction(QStringLiteral("Paste"), m_fraSQL, &QsciScintilla::paste);
        menu.addAction(QStringLiteral("Cut"), m_fraSQL, &QsciScintilla::cut);
        // Wrapped in a lambda because selectAll takes a bool. Connected directly it would receive
        // the action's checked state, which is false here, and would clear the selection.
        menu.addAction(QStringLiteral("Select all"), m_fraSQL, [this] { m_fraSQL->selectAll(); });
        menu.addAction(QStringLiteral("Undo"), m_fraSQL, &QsciScintilla::undo);
        menu.exec(m_fraSQL->mapToGlobal(pos));
    });
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fraSQL);
    return tab;
}

// Needs m_table to be set. It serves both the first opening and reopenTable, so whatever the grid
// must know about the table is given again each time. The rows are read in the background and may
// still be on their way when this returns.
void TableWindow::openData()
{
    m_fraData->setSQLText(m_table.selectAll());
    // The first key column is read on the same reader, before the rows.
    m_fraData->setKeyFieldsRead(
        [table = m_table](db::Connection& reader) { return firstKeyColumn(reader, table); });
    m_fraData->openData();
    m_fraData->setServerFilter(true);
    m_fraData->enableServerSort();
    m_fraData->setupGridFilter();
    m_fraData->setTableName(m_table.objectName());
    m_fraData->setFileName(m_table.table());
    m_lblrecord->setText(m_fraData->recordText());
}

// Makes the window fit for a view: no foreign keys tab, no tools to change columns, a grid that
// cannot be edited. Call it before the script is first read, since loadScript takes
// m_scriptWithDrop at the moment it starts.
void TableWindow::setViewMode()
{
    // The frame's parent is the tab page itself, so the tab is found without relying on its
    // position.
    m_pacoTabs->setTabVisible(m_pacoTabs->indexOf(m_fradxConstraints->parentWidget()), false);
    m_tbColumns->hide();
    m_scriptWithDrop = false;
    m_fraData->setReadOnly(true);
    // These actions write to the table. A name the grid does not know is passed over.
    for (const char* name : {"actImportData", "actImportCsv", "actDeleteRecords", "actPasteRows"})
        if (QAction* action = m_fraData->action(QLatin1String(name)))
            action->setEnabled(false);
}

// Hides the same tab and tool bar as setViewMode, but leaves the grid's editing and the DROP part
// of the script as they are.
void TableWindow::setDescriptionMode()
{
    m_pacoTabs->setTabText(0, QStringLiteral("  &Data"));
    m_pacoTabs->setTabVisible(m_pacoTabs->indexOf(m_fradxConstraints->parentWidget()), false);
    m_tbColumns->hide();
}

// Gives foreign key columns a drop-down list of values, if the option is on. It may run again
// after each reopening of the table, and it calls itself back through dataOpened when the rows are
// not there yet.
void TableWindow::setupForeignKeyLookups()
{
    // Remembered in the window, since reopenTable and closeEvent go by it. The option is read anew
    // on each call, so a changed setting takes effect at the next reopening.
    m_lookupsOn = session::readOptionBool(session::opt::ValueListForForeignKeys, false);
    if (!m_lookupsOn)
        return;
    if (m_fraData->isBusy()) {
        // The grid's columns come with its rows.
        connect(m_fraData, &sqledit::DataGridFrame::dataOpened, this,
                &TableWindow::setupForeignKeyLookups,
                Qt::ConnectionType(Qt::SingleShotConnection | Qt::UniqueConnection));
        return;
    }
    // A read begun for an earlier state of the grid gives way to the new one, so m_lookupsRead
    // stands for one read at most.
    if (m_lookupsRead)
        m_lookupsRead->cancel();
    m_lookupsRead = attachForeignKeyLookups(
        dataView(), m_table.table(), m_table.database(), m_session,
        [this](std::vector<std::unique_ptr<db::Query>> queries) {
            // The job has ended, so the pointer is cleared before anything else; a later cancel
            // through it would reach a finished job. The window owns the queries from here until
            // freeLookupQueries.
            m_lookupsRead = nullptr;
            for (auto& query : queries)
                m_lookups.push_back(std::move(query));
        },
        [this](const QString& error) {
            m_lookupsRead = nullptr;
            m_mainSession.showError(error);
        });
}

// Ends everything the lookups have running, in order: the read that prepares them, the open
// drop-downs, then the queries. It leaves the pointer null and the list empty, so a second call,
// such as the destructor's after closeEvent, finds nothing left to do.
void TableWindow::freeLookupQueries()
{
    if (m_lookupsRead) {
        // Its statement is killed; the read ends on its own, and neither of its ends comes.
        m_lookupsRead->cancel();
        m_lookupsRead = nullptr;
    }
    // An open drop-down stops its read before its list goes.
    qDeleteAll(dataView()->findChildren<ForeignKeyCombo*>());
    for (auto& query : m_lookups) {
        if (query)
            query->close();
    }
    m_lookups.clear();
}

// Reads a tab when it is shown with nothing in it. A failed read leaves its list empty or
// m_scriptLoaded false, so coming back to the tab tries again. A table without foreign keys also
// has an empty list, but then the loaded script is just parsed again, with no new read.
void TableWindow::tabChanged(int index)
{
    QWidget* tab = m_pacoTabs->widget(index);
    if (!tab)
        return;
    if (tab->objectName() == QLatin1String("tabColumns") &&
        m_fraColumns->dxtrData()->topLevelItemCount() == 0)
        loadColumns();
    else if (tab->objectName() == QLatin1String("tabForeing") &&
             m_fradxConstraints->dxtrData()->topLevelItemCount() == 0)
        loadForeignKeys();
    else if (tab->objectName() == QLatin1String("tabScript") && !m_scriptLoaded && !m_scriptRead)
        loadScript();
}

void TableWindow::loadColumns()
{
    // Refresh can be pressed while a read is running; the newer read takes the place of the older
    // one.
    if (m_columnsRead)
        m_columnsRead->cancel();
    showLoadingRow(m_fraColumns->dxtrData());
    setColumnActionsEnabled(false);
    m_columnsRead = session::readOnReader<QList<QStringList>>(
        m_session, this,
        [sql = m_table.describe()](db::Connection& reader, Job&) {
            return readColumnRows(reader, sql);
        },
        [this](QList<QStringList> rows) {
            m_columnsRead = nullptr;
            fillColumns(rows);
        },
        [this](const QString& error) {
            m_columnsRead = nullptr;
            // Removes the "Loading..." row, which also lets the next visit to the tab start a new
            // read.
            m_fraColumns->dxtrData()->clear();
            m_mainSession.showError(error);
        });
}

void TableWindow::fillColumns(const QList<QStringList>& rows)
{
    QTreeWidget* list = m_fraColumns->dxtrData();
    {
        // The block ends before the actions are set, so the repaints are back on as soon as the
        // last row is in.
        ListUpdates updates(list);
        list->clear();
        for (const QStringList& row : rows) {
            auto* node = new QTreeWidgetItem(list);
            for (int i = 0; i < row.size(); ++i)
                node->setText(i, row[i]);
            const QString key = node->text(2);
            // "PRI" gives image 41 and "MUL" gives 110; any other key text, such as "UNI" or an
            // empty one, gives 39.
            widgets::setNodeImage(node, key == QLatin1String("PRI")   ? ImagePrimaryKey
                                        : key == QLatin1String("MUL") ? ImageIndexed
                                                                      : ImagePlain);
        }
    }
    // The refill dropped the selection, so the actions that work on selected columns go off with
    // it.
    setColumnActionsEnabled(false);
}

// Reads the CREATE script and, when loadForeignKeys is waiting for it, fills the key list too.
// While it runs m_scriptRead is set and m_scriptLoaded is false; loadForeignKeys and tabChanged
// tell "on its way" from "there" by these two.
void TableWindow::loadScript()
{
    if (!m_tableScript)
        return;
    if (m_scriptRead)
        m_scriptRead->cancel();
    // From here the old text no longer counts. A loadForeignKeys call that follows waits for the
    // new script and does not parse "Loading...".
    m_scriptLoaded = false;
    m_fraSQL->setText(gridText("grid.Loading", "Loading..."));
    m_scriptRead = session::readOnReader<QString>(
        m_session, this,
        [script = m_tableScript, database = databaseName(), table = tableName(),
         withDrop = m_scriptWithDrop](db::Connection& reader, Job&) {
            return script(reader, database, table, withDrop);
        },
        [this](QString script) {
            m_scriptRead = nullptr;
            m_scriptLoaded = true;
            // The text goes in before the keys are filled, as fillForeignKeys parses what the
            // editor holds. The exchange resets the waiting flag in the same step, so one request
            // fills the list once.
            m_fraSQL->setText(script);
            if (std::exchange(m_keysWaitForScript, false))
                fillForeignKeys();
        },
        [this](const QString& error) {
            m_scriptRead = nullptr;
            m_fraSQL->clear();
            // Without a script there are no keys to show, so the list's "Loading..." row goes too
            // and the next visit asks again.
            if (std::exchange(m_keysWaitForScript, false))
                m_fradxConstraints->dxtrData()->clear();
            m_mainSession.showError(error);
        });
}

// Takes one of three ways: with the script loaded, or no source for one, it parses the editor's
// text at once; with a script on its way it only leaves the waiting flag; otherwise it leaves the
// flag and starts the read itself.
void TableWindow::loadForeignKeys()
{
    m_actDropForeignKey->setEnabled(false);
    if (!m_tableScript || (m_scriptLoaded && !m_scriptRead)) {
        fillForeignKeys();
        return;
    }
    // The keys are read from the script.
    showLoadingRow(m_fradxConstraints->dxtrData());
    // Set before loadScript, whose two ends look at it when the read is over.
    m_keysWaitForScript = true;
    if (!m_scriptRead)
        loadScript();
}

void TableWindow::fillForeignKeys()
{
    QTreeWidget* list = m_fradxConstraints->dxtrData();
    ListUpdates updates(list);
    list->clear();
    for (const TableForeignKey& key : parseForeignKeys(m_fraSQL->text())) {
        auto* node = new QTreeWidgetItem(list);
        node->setText(0, key.name);
        node->setText(1, key.definition);
    }
    m_actDropForeignKey->setEnabled(false);
}

void TableWindow::columnSelectionChanged()
{
    setColumnActionsEnabled(!m_fraColumns->dxtrData()->selectedItems().isEmpty());
}

// The drop needs a selection alone; edit and index also need their dialog to be filled in by the
// program.
void TableWindow::setColumnActionsEnabled(bool on)
{
    m_actDropField->setEnabled(on);
    m_actEditField->setEnabled(on && tableDesignHooks().editColumn);
    m_actAddIndex->setEnabled(on && tableDesignHooks().addIndex);
}

// Drops the selected columns with one statement for each, so a refusal halfway leaves the earlier
// columns dropped. The lists are read again either way and show what the server kept.
void TableWindow::DropFields()
{
    const QStringList fields = selectedFirstColumn(m_fraColumns->dxtrData());
    if (fields.isEmpty())
        return;
    // Dropping a column loses its data: the user confirms first.
    const QString question =
        QStringLiteral("Drop FIELD ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" ?");
    if (QMessageBox::question(this, QStringLiteral("Confirm"), question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QStringList statements;
    for (const QString& field : fields)
        statements.append(m_table.dropColumn(field));
    runTableStatements(statements, [this] {
        loadColumns();
        loadScript();
        // Dropped columns can change the keys. The emptied list makes tabChanged fill it from the
        // new script at the next visit to its tab.
        m_fradxConstraints->dxtrData()->clear();
    });
}

// Starts a chain of statements that runs without blocking the window. A call during a running
// chain, or with no statements, does nothing, and its after is not called.
void TableWindow::runTableStatements(const QStringList& statements, std::function<void()> after)
{
    if (m_changing || statements.isEmpty())
        return;
    m_changing = true;
    // Once for the whole chain and before its first statement; runTableStatement reopens the table
    // at the end.
    releaseTable();
    runTableStatement(statements, 0, std::move(after));
}

// Sends one statement and goes on to the next from its answer, so they run strictly in order. The
// index past the end closes the chain: the table is reopened first, then after reads the lists
// again.
void TableWindow::runTableStatement(const QStringList& statements, int index,
                                    std::function<void()> after)
{
    if (index >= statements.size()) {
        m_changing = false;
        reopenTable();
        after();
        return;
    }
    session::executeBesideSession(
        m_mainSession, this, statements[index], [this, statements, index, after](bool ran) {
            // A statement refused ends the change; it was shown.
            runTableStatement(statements, ran ? index + 1 : int(statements.size()), after);
        });
}

void TableWindow::openDesignDialog(const std::function<void()>& dialog)
{
    // A design dialog sends its change through the session's queue and stays open until the
    // server answered it (or it is closed, which stops the change): when it returns, the change
    // landed and the window reads the table as it is now.
    changeTable(dialog);
    loadColumns();
    loadScript();
    loadForeignKeys();
}

// For a change that is finished when the call returns, such as a modal dialog. Changes answered
// later go through runTableStatements, which releases and reopens around the whole chain.
void TableWindow::changeTable(const std::function<void()>& change)
{
    releaseTable();
    change();
    reopenTable();
}

void TableWindow::releaseTable()
{
    // A change of the table waits for every statement still reading it or the tables it
    // references, so the window's own streams end first.
    QTableView* grid = dataView();
    m_fraData->dropRowReads(); // a read on its way is let go
    m_fraData->stopBackgroundWork();
    // Counted before the query is closed, because closing can take the columns away and the loop
    // would then miss their delegates.
    const int columns = grid->model()->columnCount();
    dataQuery()->close();
    for (int column = 0; column < columns; ++column) {
        auto* lookup = qobject_cast<ForeignKeyDelegate*>(grid->itemDelegateForColumn(column));
        if (lookup) {
            // The view does not own its delegates and must let go of one before it is deleted.
            // Other kinds of delegate stay where they are. reopenTable attaches new lookups to the
            // columns as they are then.
            grid->setItemDelegateForColumn(column, nullptr);
            lookup->deleteLater();
        }
    }
    // Comes after the delegates are off the grid, so no cell can open a drop-down on a query that
    // is being freed.
    freeLookupQueries();
}

void TableWindow::reopenTable()
{
    // The grid shows the table as it is now; its columns may have moved.
    openData();
    // The rows were just asked for in the background, so this call usually waits for dataOpened
    // before it attaches anything.
    if (m_lookupsOn)
        setupForeignKeyLookups();
}

void TableWindow::dropForeignKeys()
{
    QStringList statements;
    // The list shows each name as the server's CREATE text writes it, back-quotes and all.
    for (const QString& name : selectedFirstColumn(m_fradxConstraints->dxtrData()))
        statements.append(m_table.dropForeignKey(db::unquoteIdentifier(name)));
    m_actDropForeignKey->setEnabled(false);
    runTableStatements(statements, [this] {
        // The script must be asked for first: loadForeignKeys would otherwise parse the old text
        // and list the dropped keys again.
        loadScript();
        loadForeignKeys();
    });
}

bool TableWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == m_fradxConstraints->dxtrData())
        m_actDropForeignKey->setEnabled(false);
    // The event is only watched, not consumed, so the list still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

void TableWindow::closeEvent(QCloseEvent* event)
{
    // The counterpart of the window-state handler in openDataWindow, which turns these actions on
    // when a data window becomes active.
    if (m_host)
        m_host->setEditorActionsEnabled(false);
    if (m_lookupsOn)
        freeLookupQueries();
    QWidget::closeEvent(event);
}

// Looks for a table window by its object name, with case, and brings it to the front. The search
// starts at the window created last; windows of other types are passed over.
bool showOpenObjectWindow(widgets::DocumentHost& host, const QString& Name)
{
    QMdiArea* area = host.documentArea();
    if (!area)
        return false;
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        auto* form = qobject_cast<TableWindow*>((*it)->widget());
        if (form && form->objectName() == Name) {
            (*it)->show();
            area->setActiveSubWindow(*it);
            return true;
        }
    }
    return false;
}

namespace {

// A new data window of Database.Name in the host's document area, or the open one.
TableWindow* openDataWindow(const TableWindowContext& context, const QString& Database,
                            const QString& Name, bool view)
{
    // Without a session, a host or a document area there is nowhere to show the table, and the
    // caller gets null.
    if (!context.session || !context.host || !context.host->documentArea())
        return nullptr;
    widgets::DocumentHost& host = *context.host;
    QMdiArea* area = host.documentArea();
    db::Connection& session = context.session->connection();
    // Names keep their case; the database is named only when it is not the current one.
    const TableSql table(Database, Name, session.database());
    const QString& name = table.objectName();
    if (showOpenObjectWindow(host, name)) {
        // The window found was just made active, so the area can name it; null comes back if the
        // active window is not a table window.
        if (QMdiSubWindow* active = area->activeSubWindow())
            return qobject_cast<TableWindow*>(active->widget());
        return nullptr;
    }
    auto* form = new TableWindow(*context.session, &host, context.tableScript);
    // Set before openData, which builds its SQL from it.
    form->setTable(table);
    form->setWindowTitle((view ? QStringLiteral("VIEW [ ") : QStringLiteral("TABLE [ ")) +
                         name.toUpper() + QStringLiteral(" ]"));
    if (view)
        form->setViewMode();
    QMdiSubWindow* window = area->addSubWindow(form);
    // Closing deletes the sub-window and the form inside it, so the returned pointer is good only
    // until the user closes the window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The form is the context object, so the connection ends with it. The host is held by
    // reference and has to outlive the window.
    QObject::connect(window, &QMdiSubWindow::windowStateChanged, form,
                     [&host](Qt::WindowStates, Qt::WindowStates now) {
                         if (now.testFlag(Qt::WindowActive))
                             host.setEditorActionsEnabled(true);
                     });
    form->openData();
    // Views get no lookups, nor do servers up to major version 4: a 5.x server passes, a 4.x one
    // does not. The call follows openData, because it waits for the read started there.
    if (!view && context.session->serverMajorVersion() > 4)
        form->setupForeignKeyLookups();
    window->showMaximized();
    return form;
}

} // namespace

TableWindow* openTableWindow(const TableWindowContext& context, const QString& Database,
                             const QString& Table)
{
    return openDataWindow(context, Database, Table, false);
}

TableWindow* openViewWindow(const TableWindowContext& context, const QString& Database,
                            const QString& View)
{
    return openDataWindow(context, Database, View, true);
}

} // namespace calvenor::sqledit
