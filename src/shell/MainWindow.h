#pragma once

#include "widgets/DocumentHost.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QDockWidget;
class QMdiArea;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QToolBox;
class QsciScintilla;
class QsciLexerSQL;

namespace calvenor::db {
struct ConnectionParams;
}

namespace calvenor::formatter {
class PlsqlFormatter;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::sqledit {
struct TableWindowContext;
}

namespace calvenor::shell {

class ObjectNavigator;

// The application's one main window: document area, side bar with the object navigator, output
// pane, and the session of the one server connection with its connect / disconnect cycle. It
// hands the session, and itself as the document host, to the windows it opens. GUI thread only.
class MainWindow : public QMainWindow, public widgets::DocumentHost
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The one server connection and what is known about it.
    session::Session& session() const { return *m_session; }

    // --- DocumentHost ---
    QWidget* hostWidget() override { return this; }
    QMdiArea* documentArea() override { return m_mdi; }
    void setEditorActionsEnabled(bool value) override;

    // True when the connection has a current database, or none is connected; else asks for one
    // with the "Choose database" dialog and returns false when the user chose none.
    bool ensureCurrentDatabase();
    // Refills the session's table names from the current database.
    void refreshTableNames();
    void enableEditorActions() { setEditorActionsEnabled(true); }
    void disableEditorActions() { setEditorActionsEnabled(false); }
    // Sets the run actions of every open SQL editor to whether the connection is open.
    void updateEditorRunActions() override;
    QMdiArea* documentArea() const { return m_mdi; }
    QTreeWidget* trvObjects() const { return m_trvObjects; }
    // The navigator's folders, actions, context menu and filter box.
    ObjectNavigator* objectNavigator() const { return m_navigator; }
    // Opens a file in an editor window, or brings the window that shows it to the front.
    // Throws calvenor::Error when the file cannot be read.
    void openFileInEditor(const QString& path);
    // What table and view windows opened from here work with.
    sqledit::TableWindowContext tableWindowContext();

    // --- connection ---
    // The connection dialog, modal.
    void showConnectDialog();
    // disconnects when connected, else shows the connection dialog.
    void toggleConnection();
    // disconnects (after the document windows agreed to close) and shows the bare title.
    void closeConnection();
    // Connects with these settings, replacing an open connection once the document windows
    // agreed to close. A failure has been shown by the error event when this returns false.
    bool connectSession(const db::ConnectionParams& params);
    // Makes the database of a navigator node the current one and marks the node.
    void setCurrentDatabase(QTreeWidgetItem* node);
    // Enables or disables every action of the action list that does not manage its own state.
    void enableConnectedActions(bool value);
    // Asks every document window but the editors to close; false when one refused (it may ask
    // to save first), so that nothing typed is lost without a question.
    bool closeDataWindows();
    // Rebuilds the navigator: server version, databases and their folders, the "Users" folder.
    void fillObjectTree();

    // A path handed over by another start of the program: brings this window to the front and
    // opens the file; a failure is shown as "Error opening " + path + " - " + message.
    void fileHandedOver(const QString& path);
    // Prepends "[SQL time ] " + Text + line break + Extra to the output pane's log.
    void writeOutput(const QString& text, const QString& extra);
    // Shows or hides the output pane (the SQL monitor runs while it is shown).
    void toggleOutput();
    // Empties the output pane's log.
    void clearOutput();
    // Writes the log to its file; the first time asks for the file ("Save Out Put").
    void saveOutput();
    // The file the log was last saved to.
    const QString& outputFileName() const { return m_outputFileName; }
    // Switches recording of the session's SQL history on exactly when the option "SQL Trace" is
    // set.
    void setupSQLHistory();
    // Lays out the text of the focused (or the active window's) editor with the formatter
    // settings; a text that does not parse stays as it is, with the caret on the failing line.
    void formatCode();
    // Gives the editor back the text it had before the last format code.
    void unformatCode();
    // Asks a line number and selects that line of the focused (or the active window's) editor.
    void gotoLine();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createPanes();
    // The window's placement and the places of its toolbars and docks, kept between runs.
    void restorePlacement();
    void savePlacement() const;
    QAction* action(const char* name) const;
    void toggleNavigator();
    void sessionAfterConnect();
    void sessionBeforeDisconnect();
    QString productCaption() const;

    session::Session* m_session;
    QMdiArea* m_mdi;
    QDockWidget* m_paneSideBar = nullptr;
    QToolBox* m_intmsBar = nullptr;
    QTreeWidget* m_trvObjects = nullptr;
    ObjectNavigator* m_navigator = nullptr;
    QDockWidget* m_paneOut = nullptr;
    QsciScintilla* m_outputLog = nullptr;
    QsciLexerSQL* m_sySqlSync = nullptr;
    QTimer* m_outputSizeSaver = nullptr;
    QList<QAction*> m_actMainMenu;
    QString m_outputFileName;
    std::unique_ptr<formatter::PlsqlFormatter> m_mySQLFormatter;
};

} // namespace calvenor::shell
