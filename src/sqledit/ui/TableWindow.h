#pragma once

#include "platform/Job.h"
#include "sqledit/TableSql.h"

#include <QPointer>
#include <QStyle>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QTabWidget;
class QTableView;
class QToolBar;
class QTreeWidget;
class QsciScintilla;

namespace calvenor::db {
class Connection;
class Query;
} // namespace calvenor::db

namespace calvenor::sqledit {
class DataGridFrame;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::widgets {
class DocumentHost;
class TreeListFrame;
} // namespace calvenor::widgets

namespace calvenor::sqledit {

// The script of the Script tab: the CREATE statement of database.table (bare names) as the
// dump writes it without header or client settings, preceded by its DROP when withDrop is set.
// Throws calvenor::Error.
using TableScriptSource = std::function<QString(db::Connection& connection, const QString& database,
                                                const QString& table, bool withDrop)>;

// What a table window needs from the program around it.
struct TableWindowContext
{
    session::Session* session = nullptr;
    widgets::DocumentHost* host = nullptr;
    TableScriptSource tableScript;
};

// The document window of one table: its rows, its columns with their keys, its foreign keys
// and its CREATE script, each on a tab of its own. The tabs other than the data load when first
// shown and again after the actions that change the table. GUI thread only.
class TableWindow : public QWidget
{
    Q_OBJECT
public:
    // host may be null (no shared actions to switch).
    TableWindow(session::Session& session, widgets::DocumentHost* host,
                TableScriptSource tableScript, QWidget* parent = nullptr);
    ~TableWindow() override;

    // The table the window works on and the statements it sends about it.
    void setTable(const TableSql& table) { m_table = table; }
    // The back-quoted name the window works on: `table`, or `db`.`table` outside the database
    // that was current when it opened. Also what finds an open window of the table.
    const QString& objectName() const { return m_table.objectName(); }
    // The table's database and the table, bare.
    const QString& databaseName() const { return m_table.database(); }
    const QString& tableName() const { return m_table.table(); }

    // Opens "select * from " + the object name in the data grid, sorted and filtered on the
    // server, edited by the table's first key column.
    void openData();
    sqledit::DataGridFrame* fraData() const { return m_fraData; }
    db::Query* dataQuery() const;
    QTableView* dataView() const;

    // Reads the option "Value List for Foreing Keys"; when on, the foreign-key columns of the
    // data grid become drop-down lists of their referenced tables.
    void setupForeignKeyLookups();
    void freeLookupQueries();
    const std::vector<std::unique_ptr<db::Query>>& lookupQueries() const { return m_lookups; }

    // For a view: no foreign-keys tab, no column actions, no DROP in the script, rows read-only.
    void setViewMode();
    // For a description view: rows, columns and script, without the foreign-keys tab and the
    // column actions.
    void setDescriptionMode();

    // The Columns, Script and foreign-keys tabs read in the background on a reader: the tab
    // shows "Loading..." until its rows come; a newer read replaces one on its way, and closing
    // the window stops it on the server.
    void loadColumns();
    void loadScript();
    void loadForeignKeys();
    // Whether the columns, the script or the foreign-key lookups are on their way, or a change of
    // the table.
    bool isReading() const { return m_columnsRead || m_scriptRead || m_lookupsRead || m_changing; }

    // Drops the selected columns, after asking; then columns and script are read again.
    void DropFields();
    // Drops the selected foreign keys; then script and key list are read again.
    void dropForeignKeys();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createDataTab();
    QWidget* createColumnsTab();
    QWidget* createForeignKeysTab();
    QWidget* createScriptTab();
    void tabChanged(int index);
    void fillColumns(const QList<QStringList>& rows);
    void fillForeignKeys();
    void columnSelectionChanged();
    void setColumnActionsEnabled(bool on);
    // Sends the statements one after the other beside the user's session (a run that holds it
    // does not hold them up) with the window's own reads of the table closed, stopping at the
    // first that fails; then opens the rows again and calls `after`.
    void runTableStatements(const QStringList& statements, std::function<void()> after);
    void runTableStatement(const QStringList& statements, int index, std::function<void()> after);
    // Runs `change` with the window's own reads of the table closed, then opens its rows again.
    void changeTable(const std::function<void()>& change);
    void releaseTable();
    void reopenTable();
    // A column, index or key dialog: then columns, script and keys are read again.
    void openDesignDialog(const std::function<void()>& dialog);
    QAction* addToolAction(QToolBar* bar, const char* name, const QString& caption,
                           const char* icon, QStyle::StandardPixmap fallback);

    session::Session& m_mainSession;
    widgets::DocumentHost* m_host;
    db::Connection& m_session; // m_mainSession's connection
    TableSql m_table;
    bool m_lookupsOn = false;
    std::vector<std::unique_ptr<db::Query>> m_lookups;

    TableScriptSource m_tableScript;
    bool m_scriptWithDrop = true;
    bool m_scriptLoaded = false;
    // The foreign-keys list is filled from the script when it comes.
    bool m_keysWaitForScript = false;
    QPointer<Job> m_columnsRead;
    QPointer<Job> m_scriptRead;
    QPointer<Job> m_lookupsRead;
    bool m_changing = false; // the window's statements change the table

    QTabWidget* m_pacoTabs;
    QToolBar* m_tbColumns = nullptr;
    sqledit::DataGridFrame* m_fraData = nullptr;
    QLabel* m_lblrecord = nullptr;
    widgets::TreeListFrame* m_fraColumns = nullptr;
    widgets::TreeListFrame* m_fradxConstraints = nullptr;
    QsciScintilla* m_fraSQL = nullptr;
    QAction* m_actAddField = nullptr;
    QAction* m_actEditField = nullptr;
    QAction* m_actDropField = nullptr;
    QAction* m_actAddIndex = nullptr;
    QAction* m_actRefresh = nullptr;
    QAction* m_actAddForeignKey = nullptr;
    QAction* m_actDropForeignKey = nullptr;
};

// Opens the table window of Database.Table (bare names) in the host's document area, or
// brings the one already open to the front. Returns the window.
TableWindow* openTableWindow(const TableWindowContext& context, const QString& Database,
                             const QString& Table);
// The same for a view: its rows read-only, no foreign keys, no column actions.
TableWindow* openViewWindow(const TableWindowContext& context, const QString& Database,
                            const QString& View);
// Brings a table window of the host whose object name is Name to the front; false when none is
// open.
bool showOpenObjectWindow(widgets::DocumentHost& host, const QString& Name);

} // namespace calvenor::sqledit
