/*
 * Moves query rows and name lists into trees, lists and combo boxes, and reads marks and checks
 * back from them. A node's kind and state travel with it as item data on column 0, which later
 * lookups use instead of the icon. The tree fillers that read a query first gather the names, then
 * build nodes outside the tree and attach them in one insertion. List columns are counted in a
 * property of the widget, so helpers called one after another agree on the next free column.
 */
#include "widgets/ListFillers.h"

#include "session/Session.h"
#include "session/SessionQueries.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "session/ProjectStrings.h"
#include "session/SqlTemplates.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QListWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace calvenor::widgets {

namespace {

// Custom roles on column 0, apart from the text and icon roles; a cloned node carries them along.
constexpr int ImageRole = Qt::UserRole + 100;
constexpr int StateRole = Qt::UserRole + 101;
// The count is kept apart from columnCount, because a new QTreeWidget already has one column and
// could not tell "none added" from "one added".
constexpr char AddedColumnsProperty[] = "addedColumns";

// Calls f for every row from the current one to the end.
template <typename F> void forRemainingRows(db::Query& query, F f)
{
    // A query that is not open is treated as having no rows, before its position is asked for. The
    // callback must not advance the query, since the loop does so after each call.
    if (!query.isActive())
        return;
    while (!query.eof()) {
        f();
        query.next();
    }
}

QTreeWidgetItem* newChild(QTreeWidget* tree, QTreeWidgetItem* parent)
{
    // The constructor appends the node to the tree at once, so what is set on it afterwards can
    // signal a change, unlike with detachedNode.
    return parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
}

// A node not yet in any tree: setting its text, image and state signals nothing.
QTreeWidgetItem* detachedNode(int image, const QString& text, int state)
{
    auto* node = new QTreeWidgetItem(QStringList(text));
    setNodeImage(node, image);
    setNodeState(node, state);
    return node;
}

// Adds the nodes under parent (top level when null) in one insertion: the view lays out its
// rows once instead of once per node, which made big folders slow to open.
void attachNodes(QTreeWidget* tree, QTreeWidgetItem* parent, const QList<QTreeWidgetItem*>& nodes)
{
    if (nodes.isEmpty())
        return;
    if (parent)
        parent->addChildren(nodes);
    else
        tree->addTopLevelItems(nodes);
}

void deleteChildren(QTreeWidgetItem* parent)
{
    // The children are detached first and then deleted with all below them. With a null parent
    // nothing is removed, so top-level fills add to the nodes already there.
    if (parent)
        qDeleteAll(parent->takeChildren());
}

bool secondColumnIsView(const db::Query& query)
{
    // A result with a single column has no type to test, so its rows count as tables:
    // fillTableNodesSkipViews takes them all and fillViewNodes none.
    return query.fieldCount() > 1 && query.text(1) == QLatin1String("VIEW");
}

QTreeWidgetItem* firstChildWhere(QTreeWidgetItem* node,
                                 const std::function<bool(const QTreeWidgetItem*)>& test)
{
    // The node is tested in the loop condition, so a null node simply finds nothing. Only direct
    // children are searched.
    for (int i = 0; node && i < node->childCount(); ++i) {
        if (test(node->child(i)))
            return node->child(i);
    }
    return nullptr;
}

// Table nodes from the first column of the remaining rows that pass `take`.
template <typename Take>
void fillTables(QTreeWidget* tree, QTreeWidgetItem* parent, int image, int state, db::Query& query,
                bool withIndexFolder, Take take)
{
    QStringList names;
    forRemainingRows(query, [&] {
        // Asked while the query stands on the row, because the test may read that row's second
        // column.
        if (take())
            names.append(query.text(0));
    });
    // The names are already gathered, so the query can be closed before the tree is rebuilt.
    query.close();
    fillTreeFromNames(tree, parent, image, state, names, withIndexFolder);
}

// Appends the text of every remaining row to a combo box or list box.
template <typename List, typename TextOf>
void fillItems(List* list, db::Query& query, TextOf textOf)
{
    QStringList items;
    forRemainingRows(query, [&] { items.append(textOf()); });
    // Appends to what the control holds; a caller that wants a fresh list clears it first.
    list->addItems(items);
}

} // namespace

QIcon imageIcon(int imageIndex)
{
    static const std::pair<int, QStyle::StandardPixmap> icons[] = {
        {img::Root, QStyle::SP_ComputerIcon},
        {img::Database, QStyle::SP_DriveHDIcon},
        {img::CurrentDatabase, QStyle::SP_DriveNetIcon},
        {img::Folder, QStyle::SP_DirIcon},
        {img::UsersFolder, QStyle::SP_DirIcon},
        {img::ScriptRoot, QStyle::SP_DirIcon},
        {img::User, QStyle::SP_DirHomeIcon},
        {img::Procedure, QStyle::SP_CommandLink},
        {img::Function, QStyle::SP_CommandLink},
        {img::Udf, QStyle::SP_CommandLink},
        {img::Trigger, QStyle::SP_CommandLink},
        {img::PrimaryIndex, QStyle::SP_DialogApplyButton}};
    // Indexes that are not in the table, such as img::Table or img::View, get the plain file icon.
    QStyle::StandardPixmap pixmap = QStyle::SP_FileIcon;
    for (const auto& [index, standard] : icons) {
        if (index == imageIndex)
            pixmap = standard;
    }
    // Asking the style for an icon costs more than the node that shows it: each icon is taken
    // once per style (GUI thread only, as every widget).
    static const QStyle* iconStyle = nullptr;
    static QHash<int, QIcon> cache;
    QStyle* style = QApplication::style();
    // A change of the application's style empties the cache, so icons of the old style are not
    // mixed with the new ones.
    if (style != iconStyle) {
        cache.clear();
        iconStyle = style;
    }
    // Keyed by the standard pixmap and not by the image index, so the three folder kinds share one
    // entry.
    auto it = cache.constFind(int(pixmap));
    if (it == cache.constEnd())
        it = cache.insert(int(pixmap), style->standardIcon(pixmap));
    return *it;
}

int nodeImage(const QTreeWidgetItem* node)
{
    const QVariant v = node ? node->data(0, ImageRole) : QVariant();
    // A missing value must not become 0, because 0 is the index of img::Root.
    return v.isValid() ? v.toInt() : -1;
}

int nodeState(const QTreeWidgetItem* node)
{
    return node ? node->data(0, StateRole).toInt() : 0;
}

void setNodeImage(QTreeWidgetItem* node, int imageIndex)
{
    // Index and icon are set together. Setting the icon alone would leave nodeImage, and the
    // searches built on it, with the old kind.
    node->setData(0, ImageRole, imageIndex);
    node->setIcon(0, imageIcon(imageIndex));
}

void setNodeState(QTreeWidgetItem* node, int state)
{
    node->setData(0, StateRole, state);
}

void fillTreeFromField(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int StateIndex,
                       db::Query& Query, const QString& FieldName)
{
    QStringList names;
    forRemainingRows(Query, [&] { names.append(Query.text(FieldName)); });
    Query.close();
    fillTreeFromNames(Tree, Parent, ImageIndex, StateIndex, names, false);
}

void fillTreeFromNames(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int StateIndex,
                       const QStringList& Names, bool WithIndexFolder)
{
    // Runs even when Names is empty. The placeholder goes too, so a folder that was read and has
    // no entries ends up without children.
    deleteChildren(Parent);
    // Every node is a copy of one made once: a copy takes the image, icon, state and the
    // "Index" folder in one go, at half the cost of setting them node by node.
    const std::unique_ptr<QTreeWidgetItem> prototype(
        detachedNode(ImageIndex, QString(), StateIndex));
    if (WithIndexFolder) {
        QTreeWidgetItem* folder = detachedNode(
            img::Folder, session::projectString(session::ProjectString::FolderIndex), FolderState);
        // The child makes the folder expandable before its content has been read.
        new QTreeWidgetItem(folder, QStringList(QString::fromLatin1(PlaceholderText)));
        prototype->addChild(folder);
    }
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(Names.size());
    for (const QString& name : Names) {
        // clone copies the children as well, so each node gets its own "Index" folder with its
        // placeholder. The prototype never enters the tree and is freed with its folder at the
        // end.
        QTreeWidgetItem* node = prototype->clone();
        node->setText(0, name);
        nodes.append(node);
    }
    attachNodes(Tree, Parent, nodes);
}

void fillTableNodes(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int StateIndex,
                    db::Query& Query)
{
    // Takes each row whatever its second column says, so views in the result get a node with an
    // "Index" folder too.
    fillTables(Tree, Parent, ImageIndex, StateIndex, Query, true, [] { return true; });
}

void fillTableNodesSkipViews(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex,
                             int StateIndex, db::Query& Query)
{
    fillTables(Tree, Parent, ImageIndex, StateIndex, Query, true,
               [&Query] { return !secondColumnIsView(Query); });
}

// Takes exactly the rows that fillTableNodesSkipViews leaves out. Each of the two reads the query
// to its end and closes it, so the second one needs it opened again.
void fillViewNodes(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int StateIndex,
                   db::Query& Query)
{
    fillTables(Tree, Parent, ImageIndex, StateIndex, Query, false,
               [&Query] { return secondColumnIsView(Query); });
}

void fillDatabaseTree(session::Session& session, QTreeWidget* Tree, QTreeWidgetItem* Parent,
                      const QString& Suffix, int MajorVersion)
{
    const auto query = session::openQuery(
        session, session::sqlTemplate(session::SQLTemplate::ShowDatabases) + Suffix);
    QStringList names;
    // Reads all names before any node is made; the fill itself needs no query.
    forRemainingRows(*query, [&] { names.append(query->text(0)); });
    fillDatabaseNodes(Tree, Parent, names, session.currentDatabase(), MajorVersion);
}

// Adds to Parent's children without deleting those already there, unlike fillTreeFromNames, so a
// refresh must clear them first.
void fillDatabaseNodes(QTreeWidget* Tree, QTreeWidgetItem* Parent, const QStringList& Names,
                       const QString& Current, int MajorVersion)
{
    QList<session::ProjectString> folders{session::ProjectString::FolderTables};
    if (MajorVersion > 4)
        folders << session::ProjectString::FolderViews << session::ProjectString::FolderProcedures
                << session::ProjectString::FolderFunctions
                << session::ProjectString::FolderTriggers;
    folders << session::ProjectString::FolderUdfs;
    const QString placeholder = QString::fromLatin1(PlaceholderText);
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(Names.size());
    for (const QString& name : Names) {
        // The comparison is case-sensitive, so Current must be spelled as in Names for its node to
        // be marked.
        const int image = name == Current ? img::CurrentDatabase : img::Database;
        // The image index also serves as the state: 138 for the current database, 1 for the
        // others. A later setNodeImage changes the image but not this state.
        QTreeWidgetItem* node = detachedNode(image, name, image);
        for (session::ProjectString folder : folders) {
            QTreeWidgetItem* child =
                detachedNode(img::Folder, session::projectString(folder), FolderState);
            new QTreeWidgetItem(child, QStringList(placeholder));
            node->addChild(child);
        }
        nodes.append(node);
    }
    // One insertion for all databases; their folders are already in place, so they come along with
    // it.
    attachNodes(Tree, Parent, nodes);
}

QTreeWidgetItem* addFolderNode(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex,
                               const QString& Text, int StateIndex)
{
    QTreeWidgetItem* folder = addTreeNode(Tree, Parent, ImageIndex, Text, StateIndex);
    new QTreeWidgetItem(folder, QStringList(QString::fromLatin1(PlaceholderText)));
    return folder;
}

// The node becomes the last child and belongs to the tree. It is in the tree before its text,
// image and state are set, so a change handler can see it half filled.
QTreeWidgetItem* addTreeNode(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex,
                             const QString& Text, int StateIndex)
{
    QTreeWidgetItem* node = newChild(Tree, Parent);
    node->setText(0, Text);
    setNodeImage(node, ImageIndex);
    setNodeState(node, StateIndex);
    return node;
}

QTreeWidgetItem* resetTreeRoot(QTreeWidget* Tree, int ImageIndex, const QString& Text)
{
    // Pointers to the old root or to nodes below it are invalid after this. Other top-level nodes
    // keep their places, as the new root goes in at position 0.
    if (Tree->topLevelItemCount() > 0)
        delete Tree->takeTopLevelItem(0);
    auto* root = new QTreeWidgetItem(QStringList(Text));
    // No state is given, so nodeState reads 0 for the root.
    setNodeImage(root, ImageIndex);
    Tree->insertTopLevelItem(0, root);
    return root;
}

void setChildImageByImage(QTreeWidgetItem* Node, int OldImage, int NewImage)
{
    // With 138 and 1, for example, the child marked as current looks like an ordinary database
    // again. Its stored state stays as it was.
    if (QTreeWidgetItem* child = firstChildWhere(
            Node, [OldImage](const QTreeWidgetItem* c) { return nodeImage(c) == OldImage; }))
        setNodeImage(child, NewImage);
}

void setChildImageByText(QTreeWidgetItem* Node, const QString& Text, int NewImage)
{
    // The text must match exactly, including case; when no child matches, nothing changes.
    if (QTreeWidgetItem* child =
            firstChildWhere(Node, [&Text](const QTreeWidgetItem* c) { return c->text(0) == Text; }))
        setNodeImage(child, NewImage);
}

int fileTypeImage(const QString& path, int DefaultImage)
{
    // The suffix is what follows the last dot, in upper case, so "a.b.Xml" counts as "XML".
    const QString suffix = QFileInfo(path).suffix().toUpper();
    if (suffix == QLatin1String("XML"))
        return img::XmlFile;
    if (suffix == QLatin1String("TXT"))
        return img::TextFile;
    if (suffix == QLatin1String("PHP"))
        return img::PhpFile;
    if (suffix == QLatin1String("JAVA"))
        return img::JavaFile;
    return DefaultImage;
}

void fillScriptFileTree(QTreeWidget* Tree, const QString& RootText, const QStringList& Files,
                        int DefaultImage)
{
    // The root is appended last, while addScriptFileNode works on the first top-level node; both
    // mean the same root only if the tree was empty before.
    QTreeWidgetItem* root = addTreeNode(Tree, nullptr, img::ScriptRoot, RootText, 0);
    for (const QString& path : Files) {
        // The node shows the file name only, and the folder part of the path is not stored on it.
        auto* node = new QTreeWidgetItem(QStringList(QFileInfo(path).fileName()));
        setNodeImage(node, fileTypeImage(path, DefaultImage));
        root->insertChild(0, node);
    }
}

void addScriptFileNode(QTreeWidget* Tree, const QString& FileName, int DefaultImage)
{
    QTreeWidgetItem* top = Tree->topLevelItem(0);
    if (!top)
        return;
    // The name is shown as given, without cutting off a path as fillScriptFileTree does.
    auto* node = new QTreeWidgetItem(top, QStringList(FileName));
    setNodeImage(node, fileTypeImage(FileName, DefaultImage));
}

void fillComboFromField(QComboBox* Combo, db::Query& Query, const QString& FieldName)
{
    // Leaves the query open at its end, so a second fill from it adds nothing until it is moved
    // back or opened again.
    fillItems(Combo, Query, [&] { return Query.text(FieldName); });
}

void fillComboFromColumn(QComboBox* Combo, db::Query& Query, int Index)
{
    fillItems(Combo, Query, [&] { return Query.text(Index); });
}

void fillListBoxFromColumn(QListWidget* ListBox, db::Query& Query, int Index)
{
    fillItems(ListBox, Query, [&] { return Query.text(Index); });
}

int indexOfComboItem(const QComboBox* Combo, const QString& Text)
{
    for (int i = 0; i < Combo->count(); ++i) {
        if (Combo->itemText(i).compare(Text, Qt::CaseInsensitive) == 0)
            return i;
    }
    // The same value that QComboBox uses for no selection.
    return -1;
}

int addedColumnCount(const QTreeWidget* tree)
{
    // A property that was never set reads as 0, so a fresh widget needs no setup.
    return tree->property(AddedColumnsProperty).toInt();
}

int AddColumn(QTreeWidget* tree, const QString& caption, int width)
{
    const int column = addedColumnCount(tree);
    tree->setProperty(AddedColumnsProperty, column + 1);
    // The column must exist before its width is set. The first call returns 0 and leaves one
    // column, the second returns 1 and leaves two. Columns made in other ways are not counted and
    // would be cut off here.
    tree->setColumnCount(column + 1);
    tree->headerItem()->setText(column, caption);
    tree->setColumnWidth(column, width);
    return column;
}

void addListColumn(QTreeWidget* ListView, const QString& Caption, int Width)
{
    AddColumn(ListView, Caption, Width);
    // The last column takes the free space, so its Width is not what the user sees while it is
    // last.
    ListView->header()->setStretchLastSection(true);
}

QTreeWidgetItem* addListItem(QTreeWidget* ListView, const QString& Caption, int ImageIndex)
{
    // Holds back painting until the item has its icon and check box.
    ListView->setUpdatesEnabled(false);
    auto* item = new QTreeWidgetItem(ListView, QStringList(Caption));
    setNodeImage(item, ImageIndex);
    // Read for each item, so the property must be set before items are added; earlier ones get no
    // box from it.
    if (ListView->property("checkBoxes").toBool()) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The box is drawn only once a check state is present, even an unchecked one.
        item->setCheckState(0, Qt::Unchecked);
    }
    ListView->setUpdatesEnabled(true);
    return item;
}

void checkAllListItems(QTreeWidget* ListView, bool Checked)
{
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        ListView->topLevelItem(i)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

void checkListItemByCaption(QTreeWidget* ListView, const QString& Caption)
{
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView->topLevelItem(i);
        if (item->text(0).compare(Caption, Qt::CaseInsensitive) == 0) {
            // The other items keep their state, so repeated calls build up a selection.
            item->setCheckState(0, Qt::Checked);
            return;
        }
    }
}

int countCheckedListItems(const QTreeWidget* ListView)
{
    int count = 0;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        // An item without a check box reads as unchecked and is not counted.
        if (ListView->topLevelItem(i)->checkState(0) == Qt::Checked)
            ++count;
    }
    return count;
}

} // namespace calvenor::widgets
