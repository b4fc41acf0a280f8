/*
 * Runs the tree of server objects: it reads folders when they are expanded, decides which actions
 * fit the selected node, and carries those actions out or passes them on. A node's depth, image
 * and caption tell what it stands for, and LoadFolder, UpdateActions and OpenNode branch on them.
 * Selecting or clicking a node leads to UpdateActions; a triggered action then reads the current
 * node again before it works. Refreshing goes through reloadFolder, which ends in LoadFolder,
 * where the filter text joins the input of the statement. Opened objects are handed to callbacks
 * in m_tools, which may be unset.
 */
#include "app/ui/ObjectNavigator.h"

#include "app/ui/WaitCursor.h"
#include "app/NavigatorSql.h"
#include "app/ui/ErrorManager.h"
#include "app/ui/GUI.h"
#include "app/ui/MyDBAccess.h"
#include "app/ui/frmppal.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "resources/app/NavigatorTexts.h"
#include "resources/app/ProjectStrings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace calvenor::app {

namespace {

// Actions whose enabled state their own feature manages; connecting leaves them alone.
constexpr int SelfManaged = -500;

// Keys of the filter box: letters become capitals; digits, "_", "%" and "$" pass; every other
// character is dropped (typed or pasted).
class FilterKeys : public QValidator
{
public:
    using QValidator::QValidator;
    // Rewrites the input in place instead of rejecting it, so a paste with unsuitable characters
    // still leaves its usable part. "ab-1" with the cursor at 3 becomes "AB1" with the cursor at
    // 2.
    State validate(QString& input, int& pos) const override
    {
        QString kept;
        kept.reserve(input.size());
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            QChar out;
            if (c.isLetter())
                out = c.toUpper();
            else if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                     c == QLatin1Char('%') || c == QLatin1Char('$'))
                out = c;
            else
                continue;
            kept += out;
            // Counts only the kept characters left of the old cursor, so that the cursor stays
            // beside the same character when others are dropped.
            if (i < pos)
                ++keptBeforeCursor;
        }
        input = kept;
        pos = keptBeforeCursor;
        // The text has been cleaned by now, so even an empty result is acceptable.
        return Acceptable;
    }
};

// The object a node stands for, by its image.
std::optional<NavigatorObject> objectOf(const QTreeWidgetItem* node)
{
    // Folders, databases and users have no entry here; for them DropSelected gets an empty result
    // and stops.
    switch (NodeImage(node)) {
    case img::Udf: return NavigatorObject::Udf;
    case img::Procedure: return NavigatorObject::Procedure;
    case img::Function: return NavigatorObject::Function;
    case img::Trigger: return NavigatorObject::Trigger;
    case img::Table: return NavigatorObject::Table;
    case img::View: return NavigatorObject::View;
    case img::Index: return NavigatorObject::Index;
    case img::PrimaryIndex: return NavigatorObject::PrimaryKey;
    default: return std::nullopt;
    }
}

QString textOf(const QTreeWidgetItem* node)
{
    // A null node gives an empty string, so the results of DatabaseNodeOf and tableOfIndex can be
    // passed in unchecked.
    return node ? node->text(0) : QString();
}

// The table node of an index or primary key (index -> "Index" folder -> table).
QTreeWidgetItem* tableOfIndex(QTreeWidgetItem* node)
{
    // Climbs exactly two levels and gives null when the node lies too high in the tree for that.
    return node && node->parent() ? node->parent()->parent() : nullptr;
}

// Folders of different kinds share one image, so the caption tells them apart. The nodes must
// therefore be created with the same project strings that are compared here.
bool isFolderText(const QTreeWidgetItem* node, ProjectString folder)
{
    return node->text(0) == projectString(folder);
}

// The main window's actions on the context menu, in menu order; a submenu lists its actions
// up to the next empty name; "-" is a separator. Actions that do not exist yet are left out.
struct MenuEntry
{
    const char* name;
    // Set only on an entry that opens a submenu. Such an entry has an empty name too, so
    // fillContextMenu must test this field before it takes the empty name for the end of a
    // submenu.
    std::optional<NavigatorText> submenu;
};

constexpr MenuEntry ContextMenu[] = {
    {"actEditSource", {}},
    {"actExpTable", {}},
    {"", NavigatorText::MenuTables},
    {"actNewTable", {}}, {"actDropTable", {}}, {"actDeleteData", {}}, {"actRename", {}},
    {"-", {}}, {"actGenTableSQL", {}}, {"-", {}}, {"", {}},
    {"", NavigatorText::MenuFlush},
    {"actFlushHost", {}}, {"actFlushLogs", {}}, {"actFlushPrivs", {}}, {"actFlushStatus", {}},
    {"actFlushTablesRedo", {}}, {"", {}},
    {"", NavigatorText::MenuDatabase},
    {"actAddDatabase", {}}, {"actDropDatabase", {}}, {"", {}},
    {"", NavigatorText::MenuManager},
    {"actaddUser", {}}, {"actDeleteUser", {}}, {"actSetPasswd", {}}, {"", {}},
    {"actDropProc", {}},
    {"actCopyTree", {}},
    {"actchangedatabase", {}},
    {"actRefresh", {}},
};

} // namespace

// Counts the ancestors: a top-level node is 0, a database 1, its "Tables" folder 2, a table 3,
// that table's "Index" folder 4 and an index 5. A null node also gives 0, so callers that care
// must test for null themselves.
int NodeLevel(const QTreeWidgetItem* node)
{
    int level = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

// Climbs until level 1 and gives null for a top-level node or a null one. Only the depth decides,
// so for a node below the users folder the result is that folder.
QTreeWidgetItem* DatabaseNodeOf(QTreeWidgetItem* node)
{
    while (node && NodeLevel(node) > 1)
        node = node->parent();
    return node && NodeLevel(node) == 1 ? node : nullptr;
}

TObjectNavigator::TObjectNavigator(Tformppal& main, QTreeWidget* tree)
    : QObject(&main), m_main(main), m_tree(tree)
{
    setObjectName(QStringLiteral("ObjectNavigator"));
    m_actRefresh = newAction("actRefresh", navigatorText(NavigatorText::ActRefresh), SelfManaged,
                             false);
    m_actDropProc = newAction("actDropProc", navigatorText(NavigatorText::ActDrop), 0, false);
    m_actEditSource = newAction("actEditSource", navigatorText(NavigatorText::ActEdit), 0, false);
    m_actRename = newAction("actRename", navigatorText(NavigatorText::ActRename), SelfManaged,
                            false);
    m_actDropIndex = newAction("actDropIndex", navigatorText(NavigatorText::ActDropIndex), 0,
                               false);
    m_actExpTable = newAction("actExpTable", navigatorText(NavigatorText::ActExplorerTable),
                              SelfManaged, false);
    m_actCopyTree = newAction("actCopyTree", navigatorText(NavigatorText::ActCopyTree), 0, true);
    m_actchangedatabase = newAction(
        "actchangedatabase", navigatorText(NavigatorText::ActChangeDatabase), 0, false);

    connect(m_actRefresh, &QAction::triggered, this, &TObjectNavigator::RefreshSelected);
    connect(m_actDropProc, &QAction::triggered, this, &TObjectNavigator::DropSelected);
    connect(m_actEditSource, &QAction::triggered, this, &TObjectNavigator::EditSelected);
    connect(m_actRename, &QAction::triggered, this, &TObjectNavigator::RenameSelected);
    connect(m_actDropIndex, &QAction::triggered, this, &TObjectNavigator::DropIndex);
    connect(m_actExpTable, &QAction::triggered, this, &TObjectNavigator::ExploreSelected);
    connect(m_actCopyTree, &QAction::triggered, this, &TObjectNavigator::CopySelected);
    connect(m_actchangedatabase, &QAction::triggered, this, &TObjectNavigator::ChangeDatabase);

    buildPanel(tree);

    // Each expansion reads the folder again, so closing and reopening a folder also brings its
    // content up to date.
    connect(tree, &QTreeWidget::itemExpanded, this, &TObjectNavigator::LoadFolder);
    connect(tree, &QTreeWidget::currentItemChanged, this, &TObjectNavigator::UpdateActions);
    // Clicking the node that is already current does not change the current item, so the click
    // needs its own connection to bring the actions up to date.
    connect(tree, &QTreeWidget::itemClicked, this, &TObjectNavigator::UpdateActions);
    // The node under a double-click is the selected one.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &TObjectNavigator::OpenNode);

    m_popup = new QMenu(tree);
    m_popup->setObjectName(QStringLiteral("popupObjects"));
    // The menu is filled just before it shows, so actions created after this constructor has run
    // are found as well.
    connect(m_popup, &QMenu::aboutToShow, this, &TObjectNavigator::fillContextMenu);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The actions work on the current node, so the node under the pointer becomes current
        // before the menu opens. A click beside the nodes keeps the earlier selection.
        if (QTreeWidgetItem* node = m_tree->itemAt(pos))
            m_tree->setCurrentItem(node);
        UpdateActions();
        // A scroll area reports this position in viewport coordinates, so it has to be mapped from
        // the viewport and not from the tree itself.
        m_popup->popup(m_tree->viewport()->mapToGlobal(pos));
    });
}

// The main window becomes the parent, and fillContextMenu finds the action there by its object
// name. A changed name must therefore be changed in ContextMenu too, or the entry silently
// disappears from the menu.
QAction* TObjectNavigator::newAction(const char* name, const QString& caption, int tag,
                                     bool enabled)
{
    auto* act = new QAction(caption, &m_main);
    act->setObjectName(QString::fromLatin1(name));
    act->setProperty("tag", tag);
    act->setEnabled(enabled);
    return act;
}

// Holds the eight actions made in the constructor; one that is added there has to be added here as
// well.
QList<QAction*> TObjectNavigator::actions() const
{
    return {m_actRefresh,  m_actDropProc, m_actEditSource, m_actRename,
            m_actDropIndex, m_actExpTable, m_actCopyTree,   m_actchangedatabase};
}

// Puts the filter button, the hidden filter row and the tree under one another. The panel is
// created without a parent, and the layout moves the tree into it.
void TObjectNavigator::buildPanel(QTreeWidget* tree)
{
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("paneSchema"));
    m_btnFilter = new QToolButton;
    m_btnFilter->setObjectName(QStringLiteral("btnFilter"));
    m_btnFilter->setText(navigatorText(NavigatorText::FilterButton));
    m_btnFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_ediFilter = new QComboBox;
    m_ediFilter->setObjectName(QStringLiteral("ediFilter"));
    m_ediFilter->setEditable(true);
    // The box does not store typed text by itself; RefreshFilterFolder adds it to the list when
    // the filter is applied.
    m_ediFilter->setInsertPolicy(QComboBox::NoInsert);
    m_ediFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_ediFilter->lineEdit()->setValidator(new FilterKeys(m_ediFilter));
    m_btnFilterRefresh = new QToolButton;
    m_btnFilterRefresh->setObjectName(QStringLiteral("btnFilterRefresh"));
    m_btnFilterRefresh->setText(navigatorText(NavigatorText::FilterRefresh));
    // Explicitly hidden widgets stay hidden when the panel is shown, and ToggleFilter reads this
    // same state to decide which way to switch.
    m_ediFilter->hide();
    m_btnFilterRefresh->hide();

    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(0);
    filterRow->addWidget(m_ediFilter);
    filterRow->addWidget(m_btnFilterRefresh);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_btnFilter);
    layout->addLayout(filterRow);
    layout->addWidget(tree);

    connect(m_btnFilter, &QToolButton::clicked, this, &TObjectNavigator::ToggleFilter);
    connect(m_btnFilterRefresh, &QToolButton::clicked, this,
            &TObjectNavigator::RefreshFilterFolder);
}

// Rebuilds the whole menu from ContextMenu on each showing. The variable target is the menu that
// receives entries: the popup itself or the submenu opened last.
void TObjectNavigator::fillContextMenu()
{
    // clear() removes the entries but does not delete the submenus, which are children of the
    // popup and would pile up with every showing. The shared actions belong to the main window and
    // survive both steps.
    qDeleteAll(m_popup->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    m_popup->clear();
    QMenu* target = m_popup;
    for (const MenuEntry& entry : ContextMenu) {
        const QLatin1String name(entry.name);
        if (entry.submenu) {
            target = m_popup->addMenu(navigatorText(*entry.submenu));
        } else if (name.isEmpty()) {
            // The test also holds for an empty list, so a submenu goes away when it has no entries
            // or nothing but separators. Deleting it takes its entry out of the popup too.
            const QList<QAction*> items = target->actions();
            if (target != m_popup &&
                std::all_of(items.begin(), items.end(), [](QAction* a) { return a->isSeparator(); }))
                delete target; // none of its actions exists yet
            target = m_popup;
        } else if (name == QLatin1String("-")) {
            target->addSeparator();
        } else if (auto* act = m_main.findChild<QAction*>(name)) {
            target->addAction(act);
        }
    }
}

QTreeWidgetItem* TObjectNavigator::selected() const
{
    return m_tree->currentItem();
}

QString TObjectNavigator::filterText() const
{
    return m_ediFilter->currentText();
}

// Creates the query on first use and then hands out the same one. Its result lasts only until the
// next folder is loaded through it.
db::Query& TObjectNavigator::sharedQuery()
{
    if (!m_mySqlTable) {
        m_mySqlTable = new db::Query(&m_main.MydacSession(), this);
        m_mySqlTable->setObjectName(QStringLiteral("mySqlTable"));
        m_mySqlTable->setMacroCheck(false);
    }
    return *m_mySqlTable;
}

// --- loading folders ------------------------------------------------------------------------

void TObjectNavigator::loadSharedQueryFolder(QTreeWidgetItem* node, const QString& sql, int kind)
{
    WaitCursor wait;
    db::Query& query = sharedQuery();
    // The query may still hold the result of the folder loaded before, so it is closed before its
    // fetch mode and text change.
    query.close();
    // Through the tunnel every row is read at once; otherwise the rows stream forward only.
    const bool tunnel = m_main.TunnelActive();
    query.setFetchAll(tunnel);
    query.setUnidirectional(!tunnel);
    query.setSql(sql);
    try {
        query.open();
        // The kind chooses how rows become nodes. Tables and views have their own filling
        // routines, and the default case, used for UDFs, takes the captions from the "Name"
        // column.
        switch (kind) {
        case img::Table:
            // MySQL has views only from version 5 on, so the tables of older servers need no
            // filling routine that leaves views out.
            if (m_main.ServerMajorVersion() < 5)
                FillTableNodes(m_tree, node, img::Table, ObjectState, query);
            else
                FillTableNodesSkipViews(m_tree, node, img::Table, ObjectState, query);
            break;
        case img::View:
            FillViewNodes(m_tree, node, img::View, ObjectState, query);
            break;
        default:
            FillTreeFromField(m_tree, node, img::Udf, ObjectState, query, QStringLiteral("Name"));
            break;
        }
    } catch (const Error& e) {
        // Reading can fail halfway, so the nodes added so far are removed along with the result.
        // The folder is left without children, and reloadFolder puts a placeholder in before it
        // tries again.
        query.close();
        qDeleteAll(node->takeChildren());
        ShowErrorMessage(e);
    }
}

// Finds the kind of folder from level, image and caption, then runs the matching statement and
// turns its rows into child nodes. Tables, views and UDFs go through the shared query, the other
// kinds through a query of their own. A node that matches no branch, such as a database, is left
// as it is.
void TObjectNavigator::LoadFolder(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const int level = NodeLevel(node);
    const int image = NodeImage(node);
    QTreeWidgetItem* database = DatabaseNodeOf(node);
    // The table name stays empty except for an index folder, whose branch fills it in from the
    // parent node before asking for the statement.
    FolderPlace place{textOf(database), QString(), filterText()};
    const int major = m_main.ServerMajorVersion();

    if (level == 2 && image == img::Folder && isFolderText(node, ProjectString::FolderTables)) {
        loadSharedQueryFolder(node, FolderStatement(NavigatorFolder::Tables, major, place),
                              img::Table);
    } else if (level == 2 && image == img::Folder &&
               isFolderText(node, ProjectString::FolderViews)) {
        loadSharedQueryFolder(node, FolderStatement(NavigatorFolder::Views, major, place),
                              img::View);
    } else if (level == 2 && image == img::Folder &&
               isFolderText(node, ProjectString::FolderUdfs)) {
        loadSharedQueryFolder(node, FolderStatement(NavigatorFolder::Udfs, major, place),
                              img::Udf);
    } else if (level == 4 && isFolderText(node, ProjectString::FolderIndex)) {
        place.table = textOf(node->parent());
        // This branch adds its nodes one by one, so the placeholder or the nodes of an earlier
        // expansion must go first, or the indexes would appear twice.
        qDeleteAll(node->takeChildren());
        const auto query = OpenQuery(FolderStatement(NavigatorFolder::Index, major, place));
        // One node per index: its first column only (a compound key shows once).
        for (; query->isActive() && !query->eof(); query->next()) {
            // Field 3 holds the position of the column within its index. An index over two columns
            // comes as two rows, "1" and "2", and only the first adds a node. The field count is
            // tested first, so that a shorter result is skipped and not read past its end.
            if (query->fieldCount() < 4 || query->text(3) != QLatin1String("1"))
                continue;
            const QString key = query->text(2);
            AddTreeNode(m_tree, node,
                        key == QLatin1String("PRIMARY") ? img::PrimaryIndex : img::Index, key,
                        ObjectState);
        }
    } else if (level == 1 && image == img::UsersFolder) {
        WaitCursor wait;
        const auto query = OpenQuery(FolderStatement(NavigatorFolder::Users, major, place));
        FillTreeFromField(m_tree, node, img::User, ObjectState, *query,
                          projectString(ProjectString::FieldUser));
    } else if (level == 2 && (isFolderText(node, ProjectString::FolderProcedures) ||
                              isFolderText(node, ProjectString::FolderFunctions))) {
        WaitCursor wait;
        // Procedures and functions share this branch; the flag picks both the statement and the
        // image, which have to agree because OpenNode and DropSelected later go by the image.
        const bool procedures = isFolderText(node, ProjectString::FolderProcedures);
        const auto query = OpenQuery(FolderStatement(
            procedures ? NavigatorFolder::Procedures : NavigatorFolder::Functions, major, place));
        FillTreeFromField(m_tree, node, procedures ? img::Procedure : img::Function, ObjectState,
                          *query, projectString(ProjectString::FieldName));
    } else if (level == 2 && isFolderText(node, ProjectString::FolderTriggers)) {
        WaitCursor wait;
        const auto query = OpenQuery(FolderStatement(NavigatorFolder::Triggers, major, place));
        FillTreeFromField(m_tree, node, img::Trigger, ObjectState, *query,
                          QStringLiteral("TRIGGER"));
    }
}

// Reads a folder again whether it is open or closed: a closed one is expanded, and the
// itemExpanded signal then calls LoadFolder. A null folder is ignored, which RefreshFilterFolder
// relies on when no fitting folder is selected.
void TObjectNavigator::reloadFolder(QTreeWidgetItem* folder)
{
    if (!folder)
        return;
    // A folder can be without children, for example after a failed load, and then gets the
    // placeholder so that there is something to expand.
    if (folder->childCount() == 0)
        new QTreeWidgetItem(folder, QStringList{QString::fromLatin1(PlaceholderText)});
    // Expanding an expanded folder signals nothing: read it directly then.
    if (folder->isExpanded())
        LoadFolder(folder);
    else
        folder->setExpanded(true);
}

// --- selection --------------------------------------------------------------------------------

void TObjectNavigator::UpdateActions()
{
    QTreeWidgetItem* node = selected();
    // Without a current node the actions keep the state they had.
    if (!node)
        return;
    const int image = NodeImage(node);
    m_actchangedatabase->setEnabled(image == img::Database);

    // The first three actions are set for every node. An empty optional leaves its action
    // untouched, so that action keeps the state given by the node selected before.
    struct Rule
    {
        bool refresh, drop, edit;
        std::optional<bool> rename, dropIndex, explore;
    };
    // A node that matches no case below switches all six actions off, since the values here are
    // false and not empty.
    Rule rule{false, false, false, false, false, false};
    // The state is tested before the image, so a folder node can be refreshed whatever image it
    // has.
    if (NodeState(node) == FolderState)
        rule = {true, false, false, {}, {}, {}};
    else if (image == img::Procedure || image == img::Function || image == img::Trigger)
        rule = {false, true, true, {}, {}, {}};
    else if (image == img::Table)
        rule = {false, true, false, true, false, true};
    else if (image == img::View || image == img::Udf)
        rule = {false, true, false, false, false, false};
    else if (image == img::Index)
        rule = {false, true, false, false, true, {}};
    else if (image == img::PrimaryIndex) // dropped as ALTER TABLE ... DROP PRIMARY KEY
        rule = {false, true, false, false, false, false};

    m_actRefresh->setEnabled(rule.refresh);
    m_actDropProc->setEnabled(rule.drop);
    m_actEditSource->setEnabled(rule.edit);
    if (rule.rename)
        m_actRename->setEnabled(*rule.rename);
    if (rule.dropIndex)
        m_actDropIndex->setEnabled(*rule.dropIndex);
    if (rule.explore)
        m_actExpTable->setEnabled(*rule.explore);
}

// Gives the "Tables" or "Views" folder that the filter applies to: the selected node itself or the
// parent of a selected table or view. With a table at level 3 it is the parent at level 2; with
// that table's "Index" folder at level 4 the result is null.
QTreeWidgetItem* TObjectNavigator::FilterFolder() const
{
    QTreeWidgetItem* node = selected();
    if (!node)
        return nullptr;
    const auto isListFolder = [](const QTreeWidgetItem* n) {
        return n && NodeLevel(n) == 2 && NodeImage(n) == img::Folder &&
               (isFolderText(n, ProjectString::FolderTables) ||
                isFolderText(n, ProjectString::FolderViews));
    };
    if (isListFolder(node))
        return node;
    const int image = NodeImage(node);
    if (NodeLevel(node) == 3 && (image == img::Table || image == img::View) &&
        isListFolder(node->parent()))
        return node->parent();
    return nullptr;
}

void TObjectNavigator::OpenSelected()
{
    OpenNode(selected());
}

// Chooses the handler by level and image together, except for a database, where the image is
// enough. A callback that is not set makes the double-click do nothing. Routines and triggers are
// opened with 0 here, while EditSelected passes 1.
void TObjectNavigator::OpenNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const int level = NodeLevel(node);
    const int image = NodeImage(node);
    if (level == 2 && image == img::User) {
        if (m_tools.editUser)
            m_tools.editUser(node);
    } else if (level == 3 && image == img::Table) {
        if (m_tools.openTable)
            m_tools.openTable(node);
    } else if (level == 3 && image == img::View) {
        if (m_tools.openView)
            m_tools.openView(node);
    } else if (level == 3 && (image == img::Procedure || image == img::Function)) {
        if (m_tools.openRoutine)
            m_tools.openRoutine(node, 0);
    } else if (level == 3 && image == img::Udf) {
        if (m_tools.editUdf)
            m_tools.editUdf(node);
    } else if (image == img::Database) {
        m_main.SetCurrentDatabase(node);
    } else if (level == 3 && image == img::Trigger) {
        if (m_tools.openTrigger)
            m_tools.openTrigger(node, 0);
    }
}

// --- actions ----------------------------------------------------------------------------------

void TObjectNavigator::DropSelected()
{
    QTreeWidgetItem* node = selected();
    if (!node)
        return;
    // Nodes at level 2 are folders or users, which this action does not drop, so it only switches
    // itself off.
    if (NodeLevel(node) == 2) {
        m_actDropProc->setEnabled(false);
        return;
    }
    const std::optional<NavigatorObject> object = objectOf(node);
    if (!object)
        return;
    // An index needs the name of its table in the statement; for the other kinds the table name
    // stays empty.
    const bool ofTable =
        *object == NavigatorObject::Index || *object == NavigatorObject::PrimaryKey;
    const DropStatement drop =
        DropStatementFor(*object, textOf(DatabaseNodeOf(node)),
                         ofTable ? textOf(tableOfIndex(node)) : QString(), node->text(0));
    const auto answer = QMessageBox::question(
        m_main.MainWidget(), navigatorText(NavigatorText::ConfirmCaption),
        DropQuestion(drop.kind, node->text(0)), QMessageBox::Yes | QMessageBox::No);
    // The node is removed only after the server has carried out the statement. A refusal or a
    // failed statement leaves the tree as it was.
    if (answer != QMessageBox::Yes || !ExecuteSQL(drop.sql))
        return;
    delete node;
    // This has to come after the deletion: removing the current node selects another one, and
    // UpdateActions may then have enabled the action again. It stays off until the next selection
    // or click.
    m_actDropProc->setEnabled(false);
}

void TObjectNavigator::DropIndex()
{
    QTreeWidgetItem* node = selected();
    // Primary keys have a different image and stop here; they are dropped through DropSelected.
    if (!node || NodeImage(node) != img::Index)
        return;
    ExecuteSQL(DropIndexActionStatement(textOf(DatabaseNodeOf(node)), textOf(tableOfIndex(node)),
                                        node->text(0)));
}

void TObjectNavigator::RefreshSelected()
{
    QTreeWidgetItem* node = selected();
    // Only folders are read again, in line with the rule by which UpdateActions enables the
    // action.
    if (node && NodeState(node) == FolderState)
        reloadFolder(node);
}

void TObjectNavigator::CopySelected()
{
    if (QTreeWidgetItem* node = selected())
        QApplication::clipboard()->setText(node->text(0));
}

void TObjectNavigator::ChangeDatabase()
{
    QTreeWidgetItem* node = selected();
    if (!node || NodeImage(node) != img::Database)
        return;
    m_main.SetCurrentDatabase(node);
    // Events still pending after the switch are handled before the table names are read again.
    QCoreApplication::processEvents();
    m_main.RefreshTableNames();
}

void TObjectNavigator::RenameSelected()
{
    QTreeWidgetItem* node = selected();
    if (node && m_tools.renameTable)
        m_tools.renameTable(node);
}

void TObjectNavigator::EditSelected()
{
    QTreeWidgetItem* node = selected();
    if (!node)
        return;
    const int image = NodeImage(node);
    // The 1 passed on marks the call as coming from the edit action; OpenNode passes 0 to the same
    // callbacks.
    if ((image == img::Procedure || image == img::Function) && m_tools.openRoutine)
        m_tools.openRoutine(node, 1);
    else if (image == img::Trigger && m_tools.openTrigger)
        m_tools.openTrigger(node, 1);
}

void TObjectNavigator::ExploreSelected()
{
    QTreeWidgetItem* node = selected();
    if (node && NodeImage(node) == img::Table && m_tools.openTable)
        m_tools.openTable(node);
}

void TObjectNavigator::ToggleFilter()
{
    // isHidden() tells whether the box itself was hidden. isVisible() would also be false when
    // only the surrounding panel is out of sight. Hiding the box keeps its text, and LoadFolder
    // goes on using it.
    const bool show = m_ediFilter->isHidden();
    m_ediFilter->setVisible(show);
    m_btnFilterRefresh->setVisible(show);
    if (show)
        m_ediFilter->setFocus();
}

void TObjectNavigator::RefreshFilterFolder()
{
    const QString text = filterText();
    // New texts go to the top of the list, and one that is already there is not added again. An
    // empty text is not stored, but the folder is still reloaded with it.
    if (!text.isEmpty() && m_ediFilter->findText(text) < 0)
        m_ediFilter->insertItem(0, text);
    reloadFolder(FilterFolder());
}

} // namespace calvenor::app
