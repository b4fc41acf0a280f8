#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace calvenor {
class Job;
}

namespace calvenor::shell {

class MainWindow;

// The tools a navigator node opens, provided by the windows that implement them; a tool that
// is not set is not offered. Each gets the selected node.
struct NavigatorTools
{
    std::function<void(QTreeWidgetItem*)> openTable; // table window (also "Explorer table")
    std::function<void(QTreeWidgetItem*)> openView;  // view window
    std::function<void(QTreeWidgetItem*, int editMode)> openRoutine; // procedures, functions
    std::function<void(QTreeWidgetItem*, int editMode)> openTrigger;
    std::function<void(QTreeWidgetItem*)> editUser;    // user dialog
    std::function<void(QTreeWidgetItem*)> editUdf;     // UDF dialog
    std::function<void(QTreeWidgetItem*)> renameTable; // rename dialog
    // A view, procedure, function or trigger asked for its new name; `renamed` comes once the
    // server renamed it (never when the user gave no new name or the server refused).
    std::function<void(QTreeWidgetItem*, std::function<void()> renamed)> renameObject;
};

// The object navigator: the main window's tree of databases, their folders and objects, and the
// server's users. Folders are read from the server each time they are expanded, in the
// background on a reader connection: the folder holds its placeholder child until its objects
// arrive; collapsing it stops the read, a refresh replaces it. The selection decides which of
// its actions are enabled; its context menu drops, refreshes, copies, renames and changes the
// current database. GUI thread only.
class ObjectNavigator : public QObject
{
    Q_OBJECT
public:
    ObjectNavigator(MainWindow& main, QTreeWidget* tree);

    // The side bar's "&Schema" panel: the filter box above the tree.
    QWidget* schemaPanel() const { return m_panel; }
    // The navigator's actions (owned by the main window, named as in its action list).
    QList<QAction*> actions() const;
    QMenu* contextMenu() const { return m_popup; }
    QComboBox* filterBox() const { return m_ediFilter; }

    void setTools(NavigatorTools tools) { m_tools = std::move(tools); }

    // Starts replacing a folder's children by its objects on the server (the expanding
    // handler); any other node is left alone.
    void loadFolder(QTreeWidgetItem* node);
    // Fills the top node anew: the server's databases (under the session's database filter),
    // each with its folders, then the "Users" folder. The databases are read in the
    // background; the top node holds its placeholder meanwhile.
    void loadDatabases();
    // A folder's objects (the top node's databases) are on their way from the server.
    bool isLoading(const QTreeWidgetItem* folder) const;
    // Stops every folder read on its way (the tree is filled anew or the session closes).
    void cancelReads();
    // Enables the actions for the selected node.
    void updateActions();
    // Opens the tool of the selected node (a double-click).
    void openSelected();
    // Opens the tool of a node.
    void openNode(QTreeWidgetItem* node);
    // The folder the filter's refresh button reads anew: the selected "Tables" or "Views"
    // folder, or the folder of the selected table or view; null otherwise.
    QTreeWidgetItem* filterFolder() const;

    // The actions.
    void dropSelected();
    void DropIndex();
    void refreshSelected();
    void copySelected();
    void changeDatabase();
    void renameSelected();
    void editSelected();
    void exploreSelected();
    void toggleFilter();
    void refreshFilterFolder();

private:
    QAction* newAction(const char* name, const QString& caption, int tag, bool enabled);
    void buildPanel(QTreeWidget* tree);
    void fillContextMenu();
    void reloadFolder(QTreeWidgetItem* folder);
    void cancelRead(const QTreeWidgetItem* folder);
    QString filterText() const;
    QTreeWidgetItem* selected() const;

    MainWindow& m_main;
    QTreeWidget* m_tree;
    QWidget* m_panel = nullptr;
    QToolButton* m_btnFilter = nullptr;
    QComboBox* m_ediFilter = nullptr;
    QToolButton* m_btnFilterRefresh = nullptr;
    QMenu* m_popup = nullptr;
    // The folder reads on their way, by the folder's path (its texts from below the top node):
    // a folder deleted during its read is then simply not found when the objects arrive.
    QMap<QStringList, QPointer<Job>> m_reads;
    NavigatorTools m_tools;

    QAction* m_actRefresh;
    QAction* m_actDropProc;
    QAction* m_actEditSource;
    QAction* m_actRename;
    QAction* m_actDropIndex;
    QAction* m_actExpTable;
    QAction* m_actCopyTree;
    QAction* m_actchangedatabase;
};

// A node's depth below the tree's top node (the root is level 0).
int nodeLevel(const QTreeWidgetItem* node);
// The database node (level 1) a node sits in; null above it.
QTreeWidgetItem* databaseNodeOf(QTreeWidgetItem* node);

} // namespace calvenor::shell
