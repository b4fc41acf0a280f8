/*
 * Opens the designer dialogs, each as a local object run with exec(), so it is gone when its
 * launcher returns. Renaming reports whether it was accepted and the SQL generator returns its
 * text; the other launchers drop the result. registerTableDesignerHooks wraps some of them in
 * lambdas and hands these to the table window's hooks, so that the caller there goes through the
 * hooks and not through the dialog classes.
 */
#include "admin/ui/DesignerLaunchers.h"

#include "admin/ui/ColumnDialog.h"
#include "admin/ui/KeyManagerDialogs.h"
#include "admin/ui/TableDesignerDialog.h"
#include "admin/ui/TableSqlGeneratorDialog.h"
#include "sqledit/ui/TableDesignHooks.h"

namespace calvenor::admin {

void showTableDesigner(session::Session& session, QWidget* parent)
{
    TableDesignerDialog dialog(session, parent);
    dialog.exec();
}

void showColumnDialog(session::Session& session, const QString& database, const QString& table,
                      const QString& column, QWidget* parent)
{
    ColumnDialog dialog(session, database, table, column, parent);
    dialog.exec();
}

void showIndexManager(session::Session& session, const QString& database, const QString& table,
                      const QStringList& columns, QWidget* parent)
{
    IndexManagerDialog dialog(session, parent);
    // With an empty database all three setters are skipped, so `table` and `columns` are ignored
    // too.
    if (!database.isEmpty()) {
        dialog.setDatabaseName(database);
        dialog.setTableName(table);
        dialog.setSelectedFields(columns);
    }
    dialog.exec();
}

void showConstraintManager(session::Session& session, const QString& database, const QString& table,
                           int kind, QWidget* parent)
{
    ConstraintManagerDialog dialog(session, parent);
    // An empty database leaves `table` and `kind` unused as well.
    if (!database.isEmpty()) {
        dialog.setDatabaseName(database);
        dialog.setConstraintType(kind);
        dialog.setTableName(table);
    }
    dialog.exec();
}

bool showRenameTable(session::Session& session, const QString& database, const QString& table,
                     QWidget* parent)
{
    RenameTableDialog dialog(session, database, table, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString runTableSqlGenerator(session::Session& session, const QString& database,
                             const QString& table, QWidget* parent)
{
    TableSqlGeneratorDialog dialog(session, parent);
    dialog.setTableName(table);
    dialog.setDatabaseName(database);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString text = dialog.sqlText();
    // Cancel returns a null string, so an accepted but null text is turned into an empty one that
    // is not null. Callers must tell the two apart with isNull(); isEmpty() is true for both.
    return text.isNull() ? QStringLiteral("") : text;
}

void registerTableDesignerHooks()
{
    sqledit::TableDesignHooks hooks;
    hooks.addColumn = [](session::Session& session, const QString& database, const QString& table,
                         QWidget* parent) {
        // The empty column name is what makes ColumnDialog add a column instead of changing one.
        showColumnDialog(session, database, table, {}, parent);
    };
    hooks.editColumn = [](session::Session& session, const QString& database, const QString& table,
                          const QString& column, QWidget* parent) {
        showColumnDialog(session, database, table, column, parent);
    };
    hooks.addIndex = [](session::Session& session, const QString& database, const QString& table,
                        const QStringList& columns, QWidget* parent) {
        showIndexManager(session, database, table, columns, parent);
    };
    hooks.addForeignKey = [](session::Session& session, const QString& database,
                             const QString& table, QWidget* parent) {
        showConstraintManager(session, database, table, 1, parent);
    };
    // The lambdas capture nothing, so the hooks depend on no object's lifetime; session and parent
    // come with each call.
    sqledit::setTableDesignHooks(std::move(hooks));
}

} // namespace calvenor::admin
