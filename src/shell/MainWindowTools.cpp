// The administration windows started from the main window's actions and the navigator.

#include "shell/MainWindow.h"
#include "shell/ObjectNavigator.h"

#include "admin/ui/CloneObjectDialog.h"
#include "admin/ui/DatabaseSizesWindow.h"
#include "admin/ui/DesignerLaunchers.h"
#include "admin/ui/ExportManagerDialog.h"
#include "admin/ui/ProcedureBuilder.h"
#include "admin/ui/RenameObject.h"
#include "admin/ui/ReportWindow.h"
#include "admin/ui/SessionMonitor.h"
#include "admin/ui/SetPasswordDialog.h"
#include "admin/ui/TableDataDialog.h"
#include "admin/ui/TableMaintenanceDialog.h"
#include "admin/ui/TableStatusWindow.h"
#include "admin/ui/TransferDialog.h"
#include "admin/ui/TriggerDialog.h"
#include "admin/ui/UdfManager.h"
#include "admin/ui/UserManager.h"
#include "admin/ui/ViewDialog.h"
#include "session/Session.h"
#include "sqledit/ui/SqlEditorWindow.h"

#include "sqledit/ui/MasterDetailWindow.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "sqledit/ui/EditorAppearance.h"
#include "shell/FileEditorWindow.h"
#include "shell/MenuSkin.h"
#include "shell/OptionsDialog.h"
#include "shell/WorkgroupSlot.h"
#include "widgets/TreeListHelpers.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <QTreeWidgetItem>

namespace calvenor::shell {

namespace {

// The database node a navigator node belongs to (the node itself at level 1).
QTreeWidgetItem* databaseNodeAbove(QTreeWidgetItem* node)
{
    // The climb stops at the node whose parent is the root. From a table, it goes to the folder
    // and then to the database, whose parent has no parent itself. A root node or null is returned
    // unchanged.
    while (node && node->parent() && node->parent()->parent())
        node = node->parent();
    return node;
}

} // namespace

void MainWindow::connectToolWindows()
{
    auto on = [this](const char* name, auto handler) {
        connect(action(name), &QAction::triggered, this, handler);
    };
    // Those that work in the current database ask for one first.
    auto inDatabase = [this, on](const char* name, auto handler) {
        // The handler is copied into both lambdas, because the answer about the database may come
        // after the triggered signal has been handled. Without a database the action does nothing.
        on(name, [this, handler] {
            ensureCurrentDatabase([handler](bool haveDatabase) {
                if (haveDatabase)
                    handler();
            });
        });
    };

    // Accounts and sessions.
    on("actaddUser", [this] { admin::UserManager::run(*m_session, this); });
    // This action passes the user selected at the moment of the click, while the next one passes
    // no name.
    on("actSetPasswd",
       [this] { admin::SetPasswordDialog::run(*m_session, this, selectedUserName()); });
    on("actChangeCurrentPass", [this] { admin::SetPasswordDialog::run(*m_session, this); });
    on("actSession", [this] { admin::SessionMonitor::show(*m_session, *this); });

    // Storage and maintenance.
    inDatabase("actTableStatus", [this] {
        admin::TableStatusWindow::show(*m_session, *this, selectedDatabaseName());
    });
    on("actDbStataus", [this] { admin::DatabaseSizesWindow::show(*m_session, *this); });
    on("actOptimizingTable", [this] { admin::TableMaintenanceDialog::run(*m_session, this); });

    // Reports, in the order of their report types.
    const char* reports[] = {"actRepTables",  "actRepTablesStatictis", "actRepIndex",
                             "actRepProcess", "actRepDatabaseStatus",  "actProcReport",
                             "actFuncReport", "actReportTriggers"};
    // The position in the array is converted directly to the report type, so the array must keep
    // the order of the enum. For example, actRepIndex is entry 2 and opens ReportType(2). A new
    // report has to be inserted at the matching place.
    for (int type = 0; type < int(std::size(reports)); ++type)
        on(reports[type],
           [this, type] { admin::ReportWindow::show(*m_session, *this, admin::ReportType(type)); });

    // Routines, views, triggers, UDFs and clones.
    on("actProcBuilder", [this] { admin::createBuilder(*m_session, *this, {}, {}, {}, true); });
    inDatabase("actNewProc", [this] { admin::newProcedure(*m_session, *this); });
    inDatabase("actNewFunction", [this] { admin::newFunction(*m_session, *this); });
    inDatabase("actNewView", [this] {
        // The object tree is refilled only when the dialog returns true, so a cancelled dialog
        // costs no reload.
        if (admin::ViewDialog::run(*m_session, this))
            fillObjectTree();
    });
    inDatabase("actNewTrigger", [this] { admin::TriggerDialog::run(*m_session, this); });
    inDatabase("actNewUdf", [this] { admin::UdfManager::run(*m_session, this); });
    inDatabase("actCloneObject", [this] {
        // Cloning updates the session's table names rather than the tree, and again only on
        // success.
        if (admin::CloneObjectDialog::run(*m_session, this))
            refreshTableNames();
    });

    // Dumps and transfers.
    on("actExpDb", [this] {
        // The export manager gets a callback through which a file path comes back to the main
        // window.
        admin::showExportManager(*m_session, this,
                                 [this](const QString& path) { fileHandedOver(path); });
    });
    // The database is determined inside the handler, so it is read only after the user has been
    // asked for one.
    inDatabase("actTableDataExport",
               [this] { admin::showTableDataExport(*m_session, toolDatabase(), this); });
    inDatabase("actImport",
               [this] { admin::showTableDataImport(*m_session, toolDatabase(), this); });
    inDatabase("actTransfer", [this] { admin::showTransferDatabase(*m_session, this); });

    // Tables: design, keys and the statement generator.
    inDatabase("actNewTable", [this] {
        // The names are refreshed whatever happened in the designer, since its result is not
        // examined here. The refresh keeps later lookups by name, such as the one for describing
        // an object, up to date.
        admin::showTableDesigner(*m_session, this);
        refreshTableNames();
    });
    inDatabase("actIndex", [this] { admin::showIndexManager(*m_session, {}, {}, {}, this); });
    inDatabase("actConstraint",
               [this] { admin::showConstraintManager(*m_session, {}, {}, 0, this); });
    inDatabase("actGenTableSQL", [this] {
        // The text goes into the SQL editor in front, else into a new one: never into a PHP or
        // Java file.
        QPointer<QsciScintilla> editor;
        // The front editor is picked before the generator runs. The guarded pointer becomes null
        // if that editor is destroyed in the meantime, and the text then goes into a new one.
        if (QMdiSubWindow* front = m_mdi->activeSubWindow()) {
            if (auto* sql = qobject_cast<sqledit::SqlEditorWindow*>(front->widget()))
                editor = sql->fraSQL()->sySQLEdit();
        }
        const QString text =
            admin::runTableSqlGenerator(*m_session, toolDatabase(), selectedTableName(), this);
        // A null string means that there is nothing to insert. An empty string that is not null
        // passes this test.
        if (text.isNull())
            return;
        // A selection is replaced, and without one the text goes in at the caret. A read-only
        // editor would not take the text, so a new editor is opened instead.
        if (editor && !editor->isReadOnly())
            editor->replaceSelectedText(text);
        else
            sqledit::newSQLEditor(*m_session, *this, text);
    });

    // Table data: the master-detail browser works in the current database.
    inDatabase("actMasterDetail", [this] { sqledit::showMasterDetail(*m_session, *this); });

    // Options: the modal options dialog; afterwards a changed "SQL Trace" takes effect.
    on("actOptions", [this] {
        // The hooks let the options dialog act on the main window without knowing its members.
        // They are called while the dialog runs, and the references they hold last as long as the
        // window.
        OptionsDialogHooks hooks;
        hooks.applyEditorOptions = [this] {
            // The editors are searched for at each call, so the ones open at that time are
            // covered. SQL frames apply their own options, while PHP and Java editors get the
            // shared appearance.
            for (auto* frame : findChildren<sqledit::SqlTextFrame*>())
                frame->applyEditorOptions();
            for (auto* form : findChildren<FileEditorWindow*>())
                sqledit::applyEditorAppearance(*form->editor());
        };
        // The number can be passed on unchecked, because applyMenuSkin turns values outside 0 to 2
        // into 1.
        hooks.applySkin = [this](int skinType) { applyMenuSkin(*this, skinType); };
        // The pointer is tested first, so the answer is no as long as no slot has been created.
        hooks.workgroupActive = [this] { return m_workgroup && m_workgroup->isActive(); };
        // Errors are kept quiet here. Whether listening really started can be seen from the
        // workgroupActive hook.
        hooks.setWorkgroupActive = [this](bool on) { setWorkgroupActive(on, true); };
        OptionsDialog::run(*m_session, m_sySqlSync, std::move(hooks), this);
        // This runs after the dialog has closed, whether or not it was accepted, because the
        // result is not checked.
        setupSQLHistory();
    });
}

void MainWindow::addNavigatorTools(NavigatorTools& tools)
{
    // kind: the node's folder ("Procedures", "Functions", "Triggers").
    auto openRoutine = [this](QTreeWidgetItem* node, int editMode) {
        // The folder's text tells the builder what kind of object it gets, so the node must have a
        // parent. Any edit mode other than 0 is passed as true.
        admin::openRoutineBuilder(*m_session, *this, node->text(0), node->parent()->text(0),
                                  databaseNodeAbove(node)->text(0), editMode != 0);
    };
    tools.openRoutine = openRoutine;
    // Triggers can share the function because their folder is named in the same call.
    tools.openTrigger = openRoutine;
    tools.editUser = [this](QTreeWidgetItem* node) {
        admin::UserManager::run(*m_session, this, node->text(0));
    };
    tools.renameTable = [this](QTreeWidgetItem* node) {
        // After a successful rename the whole tree is rebuilt. The node is not used after that
        // point, since its item may no longer exist.
        if (admin::showRenameTable(*m_session, databaseNodeAbove(node)->text(0), node->text(0),
                                   this))
            fillObjectTree();
    };
    // kind: the node's folder ("Views", "Procedures", "Functions", "Triggers").
    tools.renameObject = [this](QTreeWidgetItem* node, std::function<void()> renamed) {
        // The tree is not refilled here. The caller's callback is handed on instead, and it is
        // moved because this lambda has no further use for it.
        admin::renameObjectAsked(*m_session, this, node->parent()->text(0),
                                 databaseNodeAbove(node)->text(0), node->text(0),
                                 std::move(renamed));
    };
    tools.editUdf = [this](QTreeWidgetItem* node) {
        // Only the name is passed, since the UDF entry is looked up without a database, unlike
        // routines and tables.
        admin::UdfManager::run(*m_session, this, node->text(0));
    };
}

} // namespace calvenor::shell
