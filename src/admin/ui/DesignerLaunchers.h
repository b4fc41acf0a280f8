#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// How the program opens the table designer and its companions. Each shows its dialog modally
// and returns when it closes. Database and table names are bare (no back-quotes).

// "Table Properties": a new table in the current database (another may be chosen).
void showTableDesigner(session::Session& session, QWidget* parent);
// "Alter Table": adds a column to database.table (column empty) or changes `column`.
void showColumnDialog(session::Session& session, const QString& database, const QString& table,
                      const QString& column, QWidget* parent);
// "Index Manager": with a database, its table and the columns to tick; with none, the current
// database and its first table.
void showIndexManager(session::Session& session, const QString& database, const QString& table,
                      const QStringList& columns, QWidget* parent);
// "Constraint Manager": with a database, the table that gets a foreign key (kind 1) or the
// table whose keys are shown (kind 0); with none, the current database.
void showConstraintManager(session::Session& session, const QString& database, const QString& table,
                           int kind, QWidget* parent);
// "Rename Table": true when the table was renamed.
bool showRenameTable(session::Session& session, const QString& database, const QString& table,
                     QWidget* parent);
// "Generate table SQL": the text to insert on OK, a null string on Cancel.
QString runTableSqlGenerator(session::Session& session, const QString& database,
                             const QString& table, QWidget* parent);

// Lets the table window open the column, index and constraint dialogs (call once at start-up).
void registerTableDesignerHooks();

} // namespace calvenor::admin
