#pragma once

#include <QString>
#include <QStringList>

class QMdiArea;
class QTreeWidget;
class QWidget;

namespace calvenor::db {
class Connection;
}

namespace calvenor::session {
class SqlHistory;
}

namespace calvenor::widgets {

// Document windows that stay open across a disconnect or reconnect (SQL, PHP and Java editors)
// set this dynamic property to true on their widget; every other document window is asked to
// close before the connection goes (it may ask to save, and may refuse).
inline constexpr char KeepAcrossConnections[] = "keepAcrossConnections";
// Editor windows keep the path of the file they show in this dynamic property of their widget,
// so that opening the same file again brings them to the front.
inline constexpr char EditorPathProperty[] = "editorPath";

// What every window and helper reaches through the main window, without linking it: the one
// server connection and what is known about it, the shared lists of the current database, the
// shared editor actions and the document area. The main window implements it and registers
// itself for its whole life (formppal()). GUI thread only.
class MainWindowServices
{
public:
    // The main window itself: owner of document windows and modal dialogs.
    virtual QWidget* MainWidget() = 0;
    // The one server connection.
    virtual db::Connection& MydacSession() = 0;
    // The integer before the first "." of the server's version text (10 for MariaDB 10.11);
    // set after connect.
    virtual int ServerMajorVersion() const = 0;
    // The server's version text with only digits and "." kept.
    virtual QString ServerVersion() const = 0;
    // The connection runs through the SSH tunnel: data windows then fetch every row.
    virtual bool TunnelActive() const = 0;
    virtual void SetTunnelActive(bool value) = 0;

    // True when the connection has a current database, or none is connected; else asks for one
    // with the "Choose database" dialog and returns false when the user chose none.
    virtual bool EnsureCurrentDatabase() = 0;
    // Refills TableNames and TableKinds from the current database.
    virtual void RefreshTableNames() = 0;
    // Names of the current database's tables for completion, and "Table" for each.
    virtual QStringList& TableNames() = 0;
    virtual QStringList& TableKinds() = 0;
    // Scratch lists of the SQL text frame's column completion.
    virtual QStringList& ColumnNames() = 0;
    virtual QStringList& ColumnTypes() = 0;
    // "'db'" when only the account's database is to be shown, else empty.
    virtual QString& DatabaseFilter() = 0;

    // The 14 shared editor actions (find, search, replace, undo, redo, clipboard, select all,
    // save, save as, send mail, go to line): editor windows enable them when activated and
    // disable them when they close.
    virtual void EnableEditorActions() = 0;
    virtual void DisableEditorActions() = 0;
    // Sets the run actions of every open SQL editor to whether the connection is open.
    virtual void UpdateEditorRunActions() = 0;
    // Errors gathered during a script run; the SQL editor clears it before and shows it after.
    virtual QString& ScriptErrors() = 0;
    // Appends statement + CR + message + LF to ScriptErrors.
    virtual void CollectScriptError(const QString& statement, const QString& message) = 0;

    // Where document windows live (add them with addSubWindow).
    virtual QMdiArea* DocumentArea() = 0;
    // The object navigator.
    virtual QTreeWidget* trvObjects() = 0;
    // The SQL history that the SQL editors record their statements in (its table is the main
    // window's "vitaSQL"); recording follows the option "SQL Trace".
    virtual session::SqlHistory& SQLHistory() = 0;

    // Opens a file in an editor window, or brings the window that shows it to the front.
    // Throws calvenor::Error when the file cannot be read.
    virtual void OpenFileInEditor(const QString& path) = 0;

protected:
    ~MainWindowServices() = default;
};

// The main window; null before it is created and after it is gone.
MainWindowServices* formppal();
// Called by the main window only.
void setFormppal(MainWindowServices* window);

} // namespace calvenor::widgets
