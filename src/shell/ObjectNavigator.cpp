/*
 * Runs the database object tree: it reads folders from the server when they open, keeps the
 * actions in step with the current node, and carries those actions out. Names are read on a
 * separate connection through a Job, and m_reads holds the running jobs by the path of their
 * folder. Nodes can vanish while a job runs, so its callbacks find their folder again with
 * nodeAtPath() instead of keeping a pointer. A node's kind is told by its image, its level and,
 * for folders, its caption. Opening, editing and renaming objects is passed on to the callbacks in
 * m_tools, and an unset one makes the command do nothing.
 */
#include "shell/ObjectNavigator.h"

#include "session/NavigatorSql.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ListFillers.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
#include "shell/MainWindow.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "session/NavigatorTexts.h"
#include "session/ProjectStrings.h"
#include "session/ReaderJob.h"
#include "session/SqlTemplates.h"
#include "widgets/PlainMessageBox.h"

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
#include <utility>

namespace calvenor::shell {

namespace {

// Actions whose enabled state their own feature manages; connecting leaves them alone.
constexpr int SelfManaged = -500;

// Keys of the filter box: letters, digits, "_", "%" and "$" pass as typed (names may differ by
// case on the server); every other character is dropped (typed or pasted).
class FilterKeys : public QValidator
{
public:
    using QValidator::QValidator;
    // Rewrites the input in place and accepts it, so a bad character vanishes instead of blocking
    // the edit. The cursor moves back by the number of characters dropped before it: "a-b c" with
    // the cursor at 3 becomes "abc" with the cursor at 2. Letters may come from any script, digits
    // only from 0 to 9.
    State validate(QString& input, int& pos) const override
    {
        QString kept;
        kept.reserve(input.size());
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (!c.isLetter() && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
                c != QLatin1Char('_') && c != QLatin1Char('%') && c != QLatin1Char('$'))
                continue;
            kept += c;
            if (i < pos)
                ++keptBeforeCursor;
        }
        input = kept;
        pos = keptBeforeCursor;
        return Acceptable;
    }
};

// The object a node stands for, by its image.
std::optional<session::NavigatorObject> objectOf(const QTreeWidgetItem* node)
{
    // Folders, databases and users have no entry here and give nullopt, on which dropSelected()
    // does nothing.
    switch (widgets::nodeImage(node)) {
    case widgets::img::Udf:
        return session::NavigatorObject::Udf;
    case widgets::img::Procedure:
        return session::NavigatorObject::Procedure;
    case widgets::img::Function:
        return session::NavigatorObject::Function;
    case widgets::img::Trigger:
        return session::NavigatorObject::Trigger;
    case widgets::img::Table:
        return session::NavigatorObject::Table;
    case widgets::img::View:
        return session::NavigatorObject::View;
    case widgets::img::Index:
        return session::NavigatorObject::Index;
    // loadFolder() gives this image to the index named PRIMARY, which keeps it apart from ordinary
    // indexes when it is dropped.
    case widgets::img::PrimaryIndex:
        return session::NavigatorObject::PrimaryKey;
    default:
        return std::nullopt;
    }
}

// A null node gives an empty text, so the results of databaseNodeOf() and tableOfIndex() can be
// passed in untested.
QString textOf(const QTreeWidgetItem* node)
{
    return node ? node->text(0) : QString();
}

// The table node of an index or primary key (index -> "Index" folder -> table).
QTreeWidgetItem* tableOfIndex(QTreeWidgetItem* node)
{
    return node && node->parent() ? node->parent()->parent() : nullptr;
}

// Several folders share one image and differ only by caption, so a folder is recognised only if it
// was created with the same projectString() text that is compared here.
bool isFolderText(const QTreeWidgetItem* node, session::ProjectString folder)
{
    return node->text(0) == session::projectString(folder);
}

// The texts from below the top node down to `node` (the top node's caption changes with the
// current database; there is only one).
QStringList nodePath(const QTreeWidgetItem* node)
{
    // For the node "orders" under "shop" and "Tables" this gives {"shop", "Tables", "orders"}; the
    // top node gives an empty list. The result serves both as the key in m_reads and as the way
    // back to the node once a job has finished.
    QStringList path;
    for (; node && node->parent(); node = node->parent())
        path.prepend(node->text(0));
    return path;
}

// The node that nodePath gave, or nullptr when the tree no longer has it.
QTreeWidgetItem* nodeAtPath(QTreeWidget* tree, const QStringList& path)
{
    // Goes down one level for each text and takes the first child that matches. An empty path
    // gives the top node itself; a text that is not found ends the walk with nullptr.
    QTreeWidgetItem* node = tree ? tree->topLevelItem(0) : nullptr;
    for (qsizetype depth = 0; node && depth < path.size(); ++depth) {
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < node->childCount() && !found; ++i) {
            if (node->child(i)->text(0) == path[depth])
                found = node->child(i);
        }
        node = found;
    }
    return node;
}

// The main window's actions on the context menu, in menu order; a submenu lists its actions
// up to the next empty name; "-" is a separator. Actions that do not exist yet are left out.
struct MenuEntry
{
    const char* name;
    std::optional<session::NavigatorText> submenu;
};

// A name must equal the objectName of an action below the main window, case included (as in
// "actaddUser" and "actchangedatabase"); one that matches nothing is left out without a message.
// Most of these actions are not created by this class.
constexpr MenuEntry ContextMenu[] = {
    {"actEditSource", {}},
    {"actExpTable", {}},
    {"", session::NavigatorText::MenuTables},
    {"actNewTable", {}},
    {"actDropTable", {}},
    {"actDeleteData", {}},
    {"actRename", {}},
    {"-", {}},
    {"actGenTableSQL", {}},
    {"-", {}},
    {"", {}},
    {"", session::NavigatorText::MenuFlush},
    {"actFlushHost", {}},
    {"actFlushLogs", {}},
    {"actFlushPrivs", {}},
    {"actFlushStatus", {}},
    {"actFlushTablesRedo", {}},
    {"", {}},
    {"", session::NavigatorText::MenuDatabase},
    {"actAddDatabase", {}},
    {"actDropDatabase", {}},
    {"", {}},
    {"", session::NavigatorText::MenuManager},
    {"actaddUser", {}},
    {"actDeleteUser", {}},
    {"actSetPasswd", {}},
    {"", {}},
    {"actDropProc", {}},
    {"actCopyTree", {}},
    {"actchangedatabase", {}},
    {"actRefresh", {}},
};

} // namespace

// Counts the parents: 0 for the top node, 1 for a database or the users folder, 2 for a database's
// folders and for users, 3 for an object, 4 for a table's "Index" folder, 5 for an index. A null
// node also gives 0, so callers that must tell it from the top node test for null themselves.
int nodeLevel(const QTreeWidgetItem* node)
{
    int level = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

// Climbs from any deeper node to its ancestor on level 1; the top node and null give nullptr. Only
// the level is tested, so the users folder, which is on level 1 too, is returned for itself and
// for its users.
QTreeWidgetItem* databaseNodeOf(QTreeWidgetItem* node)
{
    while (node && nodeLevel(node) > 1)
        node = node->parent();
    return node && nodeLevel(node) == 1 ? node : nullptr;
}

// The navigator is a child of the main window and is deleted with it, which keeps the m_main
// reference valid. The tree's own signals drive the rest: expanding reads, collapsing cancels, and
// a change of node updates the actions.
ObjectNavigator::ObjectNavigator(MainWindow& main, QTreeWidget* tree)
    : QObject(&main), m_main(main), m_tree(tree)
{
    setObjectName(QStringLiteral("ObjectNavigator"));
    m_actRefresh =
        newAction("actRefresh", session::navigatorText(session::NavigatorText::ActRefresh),
                  SelfManaged, false);
    m_actDropProc =
        newAction("actDropProc", session::navigatorText(session::NavigatorText::ActDrop), 0, false);
    m_actEditSource = newAction("actEditSource",
                                session::navigatorText(session::NavigatorText::ActEdit), 0, false);
    m_actRename = newAction("actRename", session::navigatorText(session::NavigatorText::ActRename),
                            SelfManaged, false);
    m_actDropIndex = newAction(
        "actDropIndex", session::navigatorText(session::NavigatorText::ActDropIndex), 0, false);
    m_actExpTable =
        newAction("actExpTable", session::navigatorText(session::NavigatorText::ActExplorerTable),
                  SelfManaged, false);
    m_actCopyTree = newAction("actCopyTree",
                              session::navigatorText(session::NavigatorText::ActCopyTree), 0, true);
    m_actchangedatabase =
        newAction("actchangedatabase",
                  session::navigatorText(session::NavigatorText::ActChangeDatabase), 0, false);

    connect(m_actRefresh, &QAction::triggered, this, &ObjectNavigator::refreshSelected);
    connect(m_actDropProc, &QAction::triggered, this, &ObjectNavigator::dropSelected);
    connect(m_actEditSource, &QAction::triggered, this, &ObjectNavigator::editSelected);
    connect(m_actRename, &QAction::triggered, this, &ObjectNavigator::renameSelected);
    connect(m_actDropIndex, &QAction::triggered, this, &ObjectNavigator::DropIndex);
    connect(m_actExpTable, &QAction::triggered, this, &ObjectNavigator::exploreSelected);
    connect(m_actCopyTree, &QAction::triggered, this, &ObjectNavigator::copySelected);
    connect(m_actchangedatabase, &QAction::triggered, this, &ObjectNavigator::changeDatabase);

    buildPanel(tree);

    // A folder is read again at each expansion, so closing and reopening it shows the server's
    // present state.
    connect(tree, &QTreeWidget::itemExpanded, this, &ObjectNavigator::loadFolder);
    // A folder closed before its objects came no longer waits for them.
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        // The top node is left out: the database list started by loadDatabases() goes on loading
        // while the top node is collapsed.
        if (node && node->parent())
            cancelRead(node);
    });
    connect(tree, &QTreeWidget::currentItemChanged, this, &ObjectNavigator::updateActions);
    // A click on the node that is already current changes no current item, so only this signal
    // brings the actions up to date then.
    connect(tree, &QTreeWidget::itemClicked, this, &ObjectNavigator::updateActions);
    // The node under a double-click is the selected one.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &ObjectNavigator::openNode);

    m_popup = new QMenu(tree);
    m_popup->setObjectName(QStringLiteral("popupObjects"));
    connect(m_popup, &QMenu::aboutToShow, this, &ObjectNavigator::fillContextMenu);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Makes the node under the pointer the current one, because the actions work on
        // selected(). A click on empty space keeps the current node.
        if (QTreeWidgetItem* node = m_tree->itemAt(pos))
            m_tree->setCurrentItem(node);
        // Called here as well, since setCurrentItem() signals nothing for a node that is already
        // current.
        updateActions();
        m_popup->popup(m_tree->viewport()->mapToGlobal(pos));
    });
}

// The main window becomes the parent, and the name the objectName: fillContextMenu() finds the
// action by these two. The tag is kept as a dynamic property, where SelfManaged marks an action
// whose enabled state is not to be touched on connecting.
QAction* ObjectNavigator::newAction(const char* name, const QString& caption, int tag, bool enabled)
{
    auto* act = new QAction(caption, &m_main);
    act->setObjectName(QString::fromLatin1(name));
    act->setProperty("tag", tag);
    act->setEnabled(enabled);
    return act;
}

// Listed by hand: an action added to the constructor has to be added here too, or callers of this
// list will not see it.
QList<QAction*> ObjectNavigator::actions() const
{
    return {m_actRefresh,   m_actDropProc, m_actEditSource, m_actRename,
            m_actDropIndex, m_actExpTable, m_actCopyTree,   m_actchangedatabase};
}

// Builds the panel with the filter button on top, the filter row below it and the tree at the
// bottom. Adding the tree to the layout makes the panel its parent. The filter row starts hidden,
// and toggleFilter() shows or hides its two widgets together.
void ObjectNavigator::buildPanel(QTreeWidget* tree)
{
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("paneSchema"));
    m_btnFilter = new QToolButton;
    m_btnFilter->setObjectName(QStringLiteral("btnFilter"));
    m_btnFilter->setText(session::navigatorText(session::NavigatorText::FilterButton));
    m_btnFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_ediFilter = new QComboBox;
    m_ediFilter->setObjectName(QStringLiteral("ediFilter"));
    m_ediFilter->setEditable(true);
    // Enter in the box adds nothing to its list; refreshFilterFolder() alone adds a text, when it
    // is used.
    m_ediFilter->setInsertPolicy(QComboBox::NoInsert);
    m_ediFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_ediFilter->lineEdit()->setValidator(new FilterKeys(m_ediFilter));
    m_btnFilterRefresh = new QToolButton;
    m_btnFilterRefresh->setObjectName(QStringLiteral("btnFilterRefresh"));
    m_btnFilterRefresh->setText(session::navigatorText(session::NavigatorText::FilterRefresh));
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

    connect(m_btnFilter, &QToolButton::clicked, this, &ObjectNavigator::toggleFilter);
    connect(m_btnFilterRefresh, &QToolButton::clicked, this, &ObjectNavigator::refreshFilterFolder);
}

// Runs each time the menu is about to show, so actions that were created since the last time
// appear.
void ObjectNavigator::fillContextMenu()
{
    // clear() takes the actions out but leaves the submenus, which are children of the popup, so
    // without this they would pile up with each opening.
    qDeleteAll(m_popup->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    m_popup->clear();
    QMenu* target = m_popup;
    for (const MenuEntry& entry : ContextMenu) {
        const QLatin1String name(entry.name);
        if (entry.submenu) {
            target = m_popup->addMenu(session::navigatorText(*entry.submenu));
        } else if (name.isEmpty()) {
            // A submenu ends here. One that holds no action, or separators alone, is deleted,
            // which also takes its entry out of the popup; all_of() is true for an empty list, so
            // that case is covered as well.
            const QList<QAction*> items = target->actions();
            if (target != m_popup && std::all_of(items.begin(), items.end(),
                                                 [](QAction* a) { return a->isSeparator(); }))
                delete target; // none of its actions exists yet
            // Must follow in either case: the next entries belong to the popup, and the submenu
            // may just have been deleted.
            target = m_popup;
        } else if (name == QLatin1String("-")) {
            target->addSeparator();
        } else if (auto* act = m_main.findChild<QAction*>(name)) {
            target->addAction(act);
        }
    }
}

QTreeWidgetItem* ObjectNavigator::selected() const
{
    return m_tree->currentItem();
}

// The text counts even while the box is hidden; toggleFilter() does not clear it.
QString ObjectNavigator::filterText() const
{
    return m_ediFilter->currentText();
}

// --- loading folders ------------------------------------------------------------------------

namespace {

// A folder whose objects come from the server, and the nodes it shows them as.
struct FolderKind
{
    session::NavigatorFolder folder;
    // Given to the nodes that are read; openNode(), updateActions() and objectOf() later tell the
    // kind of object by it.
    int image;
    bool showsErrors; // a failed read is shown; otherwise the folder is only left empty
};

// Tells which list, if any, a node stands for; nullopt means there is nothing to read, as for the
// top node, a database or a table. The level is tested along with the caption, so a table that
// happens to be named like a folder is not taken for one.
std::optional<FolderKind> folderKindOf(const QTreeWidgetItem* node)
{
    using session::NavigatorFolder;
    using session::ProjectString;
    const int level = nodeLevel(node);
    const int image = widgets::nodeImage(node);
    if (level == 2 && image == widgets::img::Folder) {
        if (isFolderText(node, ProjectString::FolderTables))
            return FolderKind{NavigatorFolder::Tables, widgets::img::Table, true};
        if (isFolderText(node, ProjectString::FolderViews))
            return FolderKind{NavigatorFolder::Views, widgets::img::View, true};
        if (isFolderText(node, ProjectString::FolderUdfs))
            return FolderKind{NavigatorFolder::Udfs, widgets::img::Udf, true};
    }
    // Level 4 because the folder hangs below a table: database, "Tables", table, "Index".
    if (level == 4 && isFolderText(node, ProjectString::FolderIndex))
        return FolderKind{NavigatorFolder::Index, widgets::img::Index, false};
    if (level == 1 && image == widgets::img::UsersFolder)
        return FolderKind{NavigatorFolder::Users, widgets::img::User, false};
    if (level == 2 && isFolderText(node, ProjectString::FolderProcedures))
        return FolderKind{NavigatorFolder::Procedures, widgets::img::Procedure, false};
    if (level == 2 && isFolderText(node, ProjectString::FolderFunctions))
        return FolderKind{NavigatorFolder::Functions, widgets::img::Function, false};
    if (level == 2 && isFolderText(node, ProjectString::FolderTriggers))
        return FolderKind{NavigatorFolder::Triggers, widgets::img::Trigger, false};
    return std::nullopt;
}

// The names a folder shows, read on `reader` (a worker's): its statement's rows, views left out
// of "Tables" and kept alone in "Views", an index once (its first column).
QStringList readFolderNames(db::Connection& reader, session::NavigatorFolder folder, int major,
                            const session::FolderPlace& place, bool fetchAll, Job& job)
{
    using session::NavigatorFolder;
    db::Query query(&reader);
    query.setMacroCheck(false);
    // Through the tunnel every row is read at once; otherwise the rows stream forward only.
    query.setFetchAll(fetchAll);
    query.setUnidirectional(!fetchAll);
    query.setSql(session::folderStatement(folder, major, place, reader));
    query.open();
    // Stays empty for Tables, Views and Index, whose columns are read by position below.
    QString field;
    switch (folder) {
    case NavigatorFolder::Udfs:
    case NavigatorFolder::Procedures:
    case NavigatorFolder::Functions:
        field = session::projectString(session::ProjectString::FieldName);
        break;
    case NavigatorFolder::Users:
        field = session::projectString(session::ProjectString::FieldUser);
        break;
    case NavigatorFolder::Triggers:
        field = QStringLiteral("TRIGGER");
        break;
    default:
        break;
    }
    // The second column tells a view from a table. Where the statement gives one column only, no
    // row counts as a view: "Tables" keeps them all and "Views" stays empty.
    const auto isView = [&query] {
        return query.fieldCount() > 1 && query.text(1) == QLatin1String("VIEW");
    };
    QStringList names;
    for (; query.isActive() && !query.eof(); query.next()) {
        // Tested at each row, so a long list stops soon after a cancel. The names gathered so far
        // are dropped, so a partial list is not taken for a full one.
        if (job.isCancelled())
            return {};
        switch (folder) {
        case NavigatorFolder::Tables:
            // Below major version 5 the second column is not looked at and all rows are kept.
            if (major >= 5 && isView())
                continue;
            names.append(query.text(0));
            break;
        case NavigatorFolder::Views:
            if (isView())
                names.append(query.text(0));
            break;
        case NavigatorFolder::Index:
            // An index has one row per column, numbered in the fourth field. An index over two
            // columns comes as rows "1" and "2"; only the first adds the name from the third
            // field, so it is listed once.
            if (query.fieldCount() >= 4 && query.text(3) == QLatin1String("1"))
                names.append(query.text(2));
            break;
        default:
            names.append(query.text(field));
            break;
        }
    }
    return names;
}

} // namespace

// Starts reading the objects of a folder and leaves the filling to the callbacks. Nodes that are
// no such folder are ignored, so it can take the tree's itemExpanded signal for any node.
void ObjectNavigator::loadFolder(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const std::optional<FolderKind> kind = folderKindOf(node);
    if (!kind)
        return;
    // The worker must not touch widgets, so the database, table and filter texts are copied here,
    // and its lambda captures values only.
    session::FolderPlace place{textOf(databaseNodeOf(node)), QString(), filterText()};
    if (kind->folder == session::NavigatorFolder::Index)
        place.table = textOf(node->parent());

    // A read still running for this folder is given up first, so that an older answer is not put
    // over the newer one.
    cancelRead(node);
    // While its objects are read the folder holds its placeholder alone.
    const QString placeholder = QString::fromLatin1(widgets::PlaceholderText);
    if (node->childCount() != 1 || node->child(0)->text(0) != placeholder) {
        qDeleteAll(node->takeChildren());
        new QTreeWidgetItem(node, QStringList{placeholder});
    }

    // The callbacks keep this path and not the node, which may be deleted before the answer
    // arrives.
    const QStringList path = nodePath(node);
    const int major = m_main.session().serverMajorVersion();
    const bool fetchAll = m_main.session().tunnelActive();
    const session::NavigatorFolder folder = kind->folder;
    Job* job = session::readOnReader<QStringList>(
        m_main.session().connection(), this,
        [folder, major, place, fetchAll](db::Connection& reader, Job& job) {
            return readFolderNames(reader, folder, major, place, fetchAll, job);
        },
        [this, path, kind = *kind](QStringList names) {
            // Removed before the node is looked up, so the entry goes even when the folder is no
            // longer in the tree and the names are discarded.
            m_reads.remove(path);
            QTreeWidgetItem* target = nodeAtPath(m_tree, path);
            if (!target)
                return;
            widgets::fillTreeFromNames(m_tree, target, kind.image, widgets::ObjectState, names,
                                       kind.folder == session::NavigatorFolder::Tables);
            // The server names the primary key's index PRIMARY. Its own image makes objectOf()
            // report a primary key, which is dropped by a different statement.
            if (kind.folder == session::NavigatorFolder::Index)
                widgets::setChildImageByText(target, QStringLiteral("PRIMARY"),
                                             widgets::img::PrimaryIndex);
        },
        [this, path, showsErrors = kind->showsErrors](const QString& error) {
            m_reads.remove(path);
            // Takes the placeholder away, so a folder that could not be read looks empty;
            // reloadFolder() puts a placeholder back before the next try.
            if (QTreeWidgetItem* target = nodeAtPath(m_tree, path))
                qDeleteAll(target->takeChildren());
            if (showsErrors)
                widgets::showErrorMessage(error);
        });
    // The callbacks take this entry out again when the read ends; until then isLoading() and
    // cancelRead() find the job through it.
    m_reads.insert(path, job);
}

// Reads the databases below the top node anew. As in loadFolder(), a placeholder stands in for
// them until the answer comes, and an earlier read is cancelled first.
void ObjectNavigator::loadDatabases()
{
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    if (!root)
        return;
    cancelRead(root);
    qDeleteAll(root->takeChildren());
    new QTreeWidgetItem(root, QStringList{QString::fromLatin1(widgets::PlaceholderText)});
    const std::optional<QString> filter = m_main.session().databaseFilter();
    // Shared by success and failure: it swaps the placeholder for the databases and then adds the
    // users folder, which therefore comes last and is there even with no names.
    const auto fill = [this](const QStringList& names) {
        // The empty path is the key of the top node, the same one that cancelRead(root) looks for.
        m_reads.remove({});
        QTreeWidgetItem* top = m_tree->topLevelItem(0);
        if (!top)
            return;
        qDeleteAll(top->takeChildren());
        widgets::fillDatabaseNodes(m_tree, top, names, m_main.session().currentDatabase(),
                                   m_main.session().serverMajorVersion());
        widgets::addFolderNode(m_tree, top, widgets::img::UsersFolder,
                               session::projectString(session::ProjectString::FolderUsers),
                               widgets::FolderState);
    };
    Job* job = session::readOnReader<QStringList>(
        m_main.session().connection(), this,
        [filter](db::Connection& reader, Job&) {
            QString sql = session::sqlTemplate(session::SQLTemplate::ShowDatabases);
            // Without a filter the statement stays as it is; a filter that is set but empty still
            // adds the clause. The connection quotes the text, so a quote character in it does not
            // end the string early.
            if (filter)
                sql += QStringLiteral("like ") + reader.quoteString(*filter);
            return db::queryFirstColumn(reader, sql);
        },
        fill,
        // A list that cannot be read leaves the databases out; the users stay reachable.
        [fill](const QString&) { fill({}); });
    m_reads.insert({}, job);
}

// An entry whose job has been deleted counts as not loading, because its QPointer has become null.
bool ObjectNavigator::isLoading(const QTreeWidgetItem* folder) const
{
    return folder && !m_reads.value(nodePath(folder)).isNull();
}

void ObjectNavigator::cancelRead(const QTreeWidgetItem* folder)
{
    if (folder && !m_reads.isEmpty()) {
        // take() removes the entry before the job is cancelled, so the folder no longer counts as
        // loading; a job already deleted gives a null pointer and is skipped.
        if (const QPointer<Job> job = m_reads.take(nodePath(folder)))
            job->cancel();
    }
}

void ObjectNavigator::cancelReads()
{
    // The map is emptied first, so whatever a cancel sets off cannot change the map being walked.
    const QMap<QStringList, QPointer<Job>> reads = std::exchange(m_reads, {});
    for (const QPointer<Job>& job : reads) {
        if (job)
            job->cancel();
    }
}

// Reads a folder again whether it is open or closed, and leaves it open. A null folder is ignored,
// so the results of nodeAtPath() and filterFolder() can be passed straight in.
void ObjectNavigator::reloadFolder(QTreeWidgetItem* folder)
{
    if (!folder)
        return;
    // Gives an empty folder a child to expand; loadFolder() recognises the text and keeps the node
    // as its placeholder.
    if (folder->childCount() == 0)
        new QTreeWidgetItem(folder, QStringList{QString::fromLatin1(widgets::PlaceholderText)});
    // Expanding an expanded folder signals nothing: read it directly then.
    if (folder->isExpanded())
        loadFolder(folder);
    else
        folder->setExpanded(true);
}

// --- selection --------------------------------------------------------------------------------

void ObjectNavigator::updateActions()
{
    QTreeWidgetItem* node = selected();
    if (!node)
        return;
    const int image = widgets::nodeImage(node);
    m_actchangedatabase->setEnabled(image == widgets::img::Database);

    struct Rule
    {
        bool refresh, drop, edit;
        // An empty value leaves the action as the previous node had it. Going from a table to its
        // folder keeps the explore action enabled, which is why exploreSelected() tests the node's
        // image itself.
        std::optional<bool> rename, dropIndex, explore;
    };
    // Applies to nodes that match no branch below, such as a user: everything off.
    Rule rule{false, false, false, false, false, false};
    // Tested first, so a node in the folder state is treated as a folder whatever its image is.
    if (widgets::nodeState(node) == widgets::FolderState)
        rule = {true, false, false, {}, {}, {}};
    else if (image == widgets::img::Procedure || image == widgets::img::Function ||
             image == widgets::img::Trigger)
        rule = {false, true, true, {}, {}, {}};
    else if (image == widgets::img::Table)
        rule = {false, true, false, true, false, true};
    else if (image == widgets::img::View || image == widgets::img::Udf)
        rule = {false, true, false, false, false, false};
    else if (image == widgets::img::Index)
        rule = {false, true, false, false, true, {}};
    else if (image == widgets::img::PrimaryIndex) // dropped as ALTER TABLE ... DROP PRIMARY KEY
        rule = {false, true, false, false, false, false};

    // Rename follows the node's kind: a table through the rename dialog; a view, routine or
    // trigger asked for its new name; nothing else has a name to change.
    rule.rename = image == widgets::img::Table || image == widgets::img::View ||
                  image == widgets::img::Procedure || image == widgets::img::Function ||
                  image == widgets::img::Trigger;
    if (widgets::nodeState(node) == widgets::FolderState)
        rule.rename = false;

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

// Finds the "Tables" or "Views" folder that the filter is to reload: the current node itself, or
// the parent of a current table or view. Anything else gives nullptr, and refreshFilterFolder()
// then reads nothing.
QTreeWidgetItem* ObjectNavigator::filterFolder() const
{
    QTreeWidgetItem* node = selected();
    if (!node)
        return nullptr;
    const auto isListFolder = [](const QTreeWidgetItem* n) {
        return n && nodeLevel(n) == 2 && widgets::nodeImage(n) == widgets::img::Folder &&
               (isFolderText(n, session::ProjectString::FolderTables) ||
                isFolderText(n, session::ProjectString::FolderViews));
    };
    if (isListFolder(node))
        return node;
    const int image = widgets::nodeImage(node);
    if (nodeLevel(node) == 3 && (image == widgets::img::Table || image == widgets::img::View) &&
        isListFolder(node->parent()))
        return node->parent();
    return nullptr;
}

void ObjectNavigator::openSelected()
{
    openNode(selected());
}

// Chooses what a double-click does by level and image together. Routines and triggers are opened
// with 0 here and with 1 from editSelected(). A database has no tool of its own: it becomes the
// current one.
void ObjectNavigator::openNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const int level = nodeLevel(node);
    const int image = widgets::nodeImage(node);
    if (level == 2 && image == widgets::img::User) {
        if (m_tools.editUser)
            m_tools.editUser(node);
    } else if (level == 3 && image == widgets::img::Table) {
        if (m_tools.openTable)
            m_tools.openTable(node);
    } else if (level == 3 && image == widgets::img::View) {
        if (m_tools.openView)
            m_tools.openView(node);
    } else if (level == 3 &&
               (image == widgets::img::Procedure || image == widgets::img::Function)) {
        if (m_tools.openRoutine)
            m_tools.openRoutine(node, 0);
    } else if (level == 3 && image == widgets::img::Udf) {
        if (m_tools.editUdf)
            m_tools.editUdf(node);
    } else if (image == widgets::img::Database) {
        m_main.setCurrentDatabase(node);
    } else if (level == 3 && image == widgets::img::Trigger) {
        if (m_tools.openTrigger)
            m_tools.openTrigger(node, 0);
    }
}

// --- actions ----------------------------------------------------------------------------------

void ObjectNavigator::dropSelected()
{
    QTreeWidgetItem* node = selected();
    if (!node)
        return;
    // On level 2 are folders and users, which are not dropped here; the action is switched off
    // instead.
    if (nodeLevel(node) == 2) {
        m_actDropProc->setEnabled(false);
        return;
    }
    const std::optional<session::NavigatorObject> object = objectOf(node);
    if (!object)
        return;
    // An index or a primary key belongs to a table, so its statement needs the table's name; other
    // objects pass an empty one.
    const bool ofTable = *object == session::NavigatorObject::Index ||
                         *object == session::NavigatorObject::PrimaryKey;
    const session::DropStatement drop =
        session::dropStatementFor(*object, textOf(databaseNodeOf(node)),
                                  ofTable ? textOf(tableOfIndex(node)) : QString(), node->text(0));
    const auto answer =
        widgets::askPlain(&m_main, session::navigatorText(session::NavigatorText::ConfirmCaption),
                          session::DropQuestion(drop.kind, node->text(0)));
    // Any answer but Yes, closing the box included, leaves the object alone.
    if (answer != QMessageBox::Yes)
        return;
    // Beside an editor's run that holds the session; the node goes once the server has
    // dropped the object, if the tree still shows it.
    QTreeWidget* tree = node->treeWidget();
    // Taken before the statement starts, because the node may be gone by the time it has run.
    const QStringList path = nodePath(node);
    session::executeBesideSession(m_main.session(), this, drop.sql, [this, tree, path](bool ran) {
        if (!ran)
            return;
        // Deleting the item also takes it out of the tree; when the path is not found this deletes
        // nullptr, which does nothing.
        delete nodeAtPath(tree, path);
        // Comes after the delete, since removing the current node can move the selection and so
        // run updateActions(), which may enable the action again.
        m_actDropProc->setEnabled(false);
    });
}

void ObjectNavigator::DropIndex()
{
    QTreeWidgetItem* node = selected();
    // Only ordinary indexes pass; a primary key has its own image and is left to dropSelected().
    // No callback is given, so the tree is not changed here.
    if (!node || widgets::nodeImage(node) != widgets::img::Index)
        return;
    session::executeBesideSession(m_main.session(), this,
                                  session::dropIndexActionStatement(textOf(databaseNodeOf(node)),
                                                                    textOf(tableOfIndex(node)),
                                                                    node->text(0)));
}

void ObjectNavigator::refreshSelected()
{
    QTreeWidgetItem* node = selected();
    if (node && widgets::nodeState(node) == widgets::FolderState)
        reloadFolder(node);
}

void ObjectNavigator::copySelected()
{
    if (QTreeWidgetItem* node = selected())
        QApplication::clipboard()->setText(node->text(0));
}

void ObjectNavigator::changeDatabase()
{
    QTreeWidgetItem* node = selected();
    if (!node || widgets::nodeImage(node) != widgets::img::Database)
        return;
    m_main.setCurrentDatabase(node, true);
}

void ObjectNavigator::renameSelected()
{
    QTreeWidgetItem* node = selected();
    // Folders are turned away before their image is looked at. Below, a table goes to its own
    // tool, while the other kinds share one that reports back when it is done.
    if (!node || widgets::nodeState(node) == widgets::FolderState)
        return;
    const int image = widgets::nodeImage(node);
    if (image == widgets::img::Table) {
        if (m_tools.renameTable)
            m_tools.renameTable(node);
    } else if (image == widgets::img::View || image == widgets::img::Procedure ||
               image == widgets::img::Function || image == widgets::img::Trigger) {
        if (m_tools.renameObject) {
            // The folder is found again by its path: the tree may have changed meanwhile.
            m_tools.renameObject(node, [this, folder = nodePath(node->parent())] {
                // When the folder has gone, nodeAtPath() gives nullptr and reloadFolder() does
                // nothing.
                reloadFolder(nodeAtPath(m_tree, folder));
            });
        }
    }
}

void ObjectNavigator::editSelected()
{
    QTreeWidgetItem* node = selected();
    if (!node)
        return;
    const int image = widgets::nodeImage(node);
    if ((image == widgets::img::Procedure || image == widgets::img::Function) &&
        m_tools.openRoutine)
        m_tools.openRoutine(node, 1);
    else if (image == widgets::img::Trigger && m_tools.openTrigger)
        m_tools.openTrigger(node, 1);
}

void ObjectNavigator::exploreSelected()
{
    QTreeWidgetItem* node = selected();
    if (node && widgets::nodeImage(node) == widgets::img::Table && m_tools.openTable)
        m_tools.openTable(node);
}

void ObjectNavigator::toggleFilter()
{
    // isHidden() tells whether the box itself was hidden; isVisible() would also be false while
    // the whole panel is out of sight.
    const bool show = m_ediFilter->isHidden();
    m_ediFilter->setVisible(show);
    m_btnFilterRefresh->setVisible(show);
    if (show)
        m_ediFilter->setFocus();
}

void ObjectNavigator::refreshFilterFolder()
{
    const QString text = filterText();
    // Remembers the filter at the top of the list, once per spelling: findText() compares exactly
    // and by case, so "Ord" and "ord" are two entries. An empty text is not stored, but the folder
    // is still read again.
    if (!text.isEmpty() && m_ediFilter->findText(text) < 0)
        m_ediFilter->insertItem(0, text);
    reloadFolder(filterFolder());
}

} // namespace calvenor::shell
