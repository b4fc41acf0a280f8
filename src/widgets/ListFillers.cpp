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
#include <QHeaderView>
#include <QListWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace calvenor::widgets {

namespace {

constexpr int ImageRole = Qt::UserRole + 100;
constexpr int StateRole = Qt::UserRole + 101;
constexpr char AddedColumnsProperty[] = "addedColumns";

// Calls f for every row from the current one to the end.
template <typename F>
void forRemainingRows(db::Query& query, F f)
{
    if (!query.isActive())
        return;
    while (!query.eof()) {
        f();
        query.next();
    }
}

QTreeWidgetItem* newChild(QTreeWidget* tree, QTreeWidgetItem* parent)
{
    return parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
}

void deleteChildren(QTreeWidgetItem* parent)
{
    if (parent)
        qDeleteAll(parent->takeChildren());
}

bool secondColumnIsView(const db::Query& query)
{
    return query.fieldCount() > 1 && query.text(1) == QLatin1String("VIEW");
}

QTreeWidgetItem* firstChildWhere(QTreeWidgetItem* node,
                                 const std::function<bool(const QTreeWidgetItem*)>& test)
{
    for (int i = 0; node && i < node->childCount(); ++i) {
        if (test(node->child(i)))
            return node->child(i);
    }
    return nullptr;
}

// Table nodes from the first column of the remaining rows that pass `take`.
template <typename Take>
void fillTables(QTreeWidget* tree, QTreeWidgetItem* parent, int image, int state,
                db::Query& query, bool withIndexFolder, Take take)
{
    deleteChildren(parent);
    forRemainingRows(query, [&] {
        if (!take())
            return;
        QTreeWidgetItem* node = AddTreeNode(tree, parent, image, query.text(0), state);
        if (withIndexFolder)
            AddFolderNode(tree, node, img::Folder, session::projectString(session::ProjectString::FolderIndex),
                          FolderState);
    });
    query.close();
}

// Appends the text of every remaining row to a combo box or list box.
template <typename List, typename TextOf>
void fillItems(List* list, db::Query& query, TextOf textOf)
{
    QStringList items;
    forRemainingRows(query, [&] { items.append(textOf()); });
    list->addItems(items);
}

} // namespace

QIcon ImageIcon(int imageIndex)
{
    static const std::pair<int, QStyle::StandardPixmap> icons[] = {
        {img::Root, QStyle::SP_ComputerIcon},          {img::Database, QStyle::SP_DriveHDIcon},
        {img::CurrentDatabase, QStyle::SP_DriveNetIcon}, {img::Folder, QStyle::SP_DirIcon},
        {img::UsersFolder, QStyle::SP_DirIcon},        {img::ScriptRoot, QStyle::SP_DirIcon},
        {img::User, QStyle::SP_DirHomeIcon},           {img::Procedure, QStyle::SP_CommandLink},
        {img::Function, QStyle::SP_CommandLink},       {img::Udf, QStyle::SP_CommandLink},
        {img::Trigger, QStyle::SP_CommandLink},
        {img::PrimaryIndex, QStyle::SP_DialogApplyButton}};
    QStyle::StandardPixmap pixmap = QStyle::SP_FileIcon;
    for (const auto& [index, standard] : icons) {
        if (index == imageIndex)
            pixmap = standard;
    }
    return QApplication::style()->standardIcon(pixmap);
}

int NodeImage(const QTreeWidgetItem* node)
{
    const QVariant v = node ? node->data(0, ImageRole) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

int NodeState(const QTreeWidgetItem* node)
{
    return node ? node->data(0, StateRole).toInt() : 0;
}

void SetNodeImage(QTreeWidgetItem* node, int imageIndex)
{
    node->setData(0, ImageRole, imageIndex);
    node->setIcon(0, ImageIcon(imageIndex));
}

void SetNodeState(QTreeWidgetItem* node, int state)
{
    node->setData(0, StateRole, state);
}

void FillTreeFromField(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int StateIndex,
                       db::Query& Query, const QString& FieldName)
{
    deleteChildren(Parent);
    forRemainingRows(Query, [&] {
        AddTreeNode(Tree, Parent, ImageIndex, Query.text(FieldName), StateIndex);
    });
    Query.close();
}

void FillTableNodes(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int StateIndex,
                    db::Query& Query)
{
    fillTables(Tree, Parent, ImageIndex, StateIndex, Query, true, [] { return true; });
}

void FillTableNodesSkipViews(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex,
                             int StateIndex, db::Query& Query)
{
    fillTables(Tree, Parent, ImageIndex, StateIndex, Query, true,
               [&Query] { return !secondColumnIsView(Query); });
}

void FillViewNodes(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int StateIndex,
                   db::Query& Query)
{
    fillTables(Tree, Parent, ImageIndex, StateIndex, Query, false,
               [&Query] { return secondColumnIsView(Query); });
}

void FillDatabaseTree(session::Session& session, QTreeWidget* Tree, QTreeWidgetItem* Parent,
                      const QString& Suffix, int MajorVersion)
{
    const auto query = session::OpenQuery(
        session, session::sqlTemplate(session::SQLTemplate::ShowDatabases) + Suffix);
    const QString current = session.currentDatabase();
    QList<session::ProjectString> folders{session::ProjectString::FolderTables};
    if (MajorVersion > 4)
        folders << session::ProjectString::FolderViews << session::ProjectString::FolderProcedures
                << session::ProjectString::FolderFunctions << session::ProjectString::FolderTriggers;
    folders << session::ProjectString::FolderUdfs;
    forRemainingRows(*query, [&] {
        const QString name = query->text(0);
        const int image = name == current ? img::CurrentDatabase : img::Database;
        QTreeWidgetItem* node = AddTreeNode(Tree, Parent, image, name, image);
        for (session::ProjectString folder : folders)
            AddFolderNode(Tree, node, img::Folder, session::projectString(folder), FolderState);
    });
}

QTreeWidgetItem* AddFolderNode(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex,
                               const QString& Text, int StateIndex)
{
    QTreeWidgetItem* folder = AddTreeNode(Tree, Parent, ImageIndex, Text, StateIndex);
    new QTreeWidgetItem(folder, QStringList(QString::fromLatin1(PlaceholderText)));
    return folder;
}

QTreeWidgetItem* AddTreeNode(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex,
                             const QString& Text, int StateIndex)
{
    QTreeWidgetItem* node = newChild(Tree, Parent);
    node->setText(0, Text);
    SetNodeImage(node, ImageIndex);
    SetNodeState(node, StateIndex);
    return node;
}

QTreeWidgetItem* ResetTreeRoot(QTreeWidget* Tree, int ImageIndex, const QString& Text)
{
    if (Tree->topLevelItemCount() > 0)
        delete Tree->takeTopLevelItem(0);
    auto* root = new QTreeWidgetItem(QStringList(Text));
    SetNodeImage(root, ImageIndex);
    Tree->insertTopLevelItem(0, root);
    return root;
}

void SetChildImageByImage(QTreeWidgetItem* Node, int OldImage, int NewImage)
{
    if (QTreeWidgetItem* child = firstChildWhere(
            Node, [OldImage](const QTreeWidgetItem* c) { return NodeImage(c) == OldImage; }))
        SetNodeImage(child, NewImage);
}

void SetChildImageByText(QTreeWidgetItem* Node, const QString& Text, int NewImage)
{
    if (QTreeWidgetItem* child = firstChildWhere(
            Node, [&Text](const QTreeWidgetItem* c) { return c->text(0) == Text; }))
        SetNodeImage(child, NewImage);
}

int FileTypeImage(const QString& path, int DefaultImage)
{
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

void FillScriptFileTree(QTreeWidget* Tree, const QString& RootText, const QStringList& Files,
                        int DefaultImage)
{
    QTreeWidgetItem* root = AddTreeNode(Tree, nullptr, img::ScriptRoot, RootText, 0);
    for (const QString& path : Files) {
        auto* node = new QTreeWidgetItem(QStringList(QFileInfo(path).fileName()));
        SetNodeImage(node, FileTypeImage(path, DefaultImage));
        root->insertChild(0, node);
    }
}

void AddScriptFileNode(QTreeWidget* Tree, const QString& FileName, int DefaultImage)
{
    QTreeWidgetItem* top = Tree->topLevelItem(0);
    if (!top)
        return;
    auto* node = new QTreeWidgetItem(top, QStringList(FileName));
    SetNodeImage(node, FileTypeImage(FileName, DefaultImage));
}

void FillComboFromField(QComboBox* Combo, db::Query& Query, const QString& FieldName)
{
    fillItems(Combo, Query, [&] { return Query.text(FieldName); });
}

void FillComboFromColumn(QComboBox* Combo, db::Query& Query, int Index)
{
    fillItems(Combo, Query, [&] { return Query.text(Index); });
}

void FillListBoxFromColumn(QListWidget* ListBox, db::Query& Query, int Index)
{
    fillItems(ListBox, Query, [&] { return Query.text(Index); });
}

int IndexOfComboItem(const QComboBox* Combo, const QString& Text)
{
    for (int i = 0; i < Combo->count(); ++i) {
        if (Combo->itemText(i).compare(Text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int AddedColumnCount(const QTreeWidget* tree)
{
    return tree->property(AddedColumnsProperty).toInt();
}

int AddColumn(QTreeWidget* tree, const QString& caption, int width)
{
    const int column = AddedColumnCount(tree);
    tree->setProperty(AddedColumnsProperty, column + 1);
    tree->setColumnCount(column + 1);
    tree->headerItem()->setText(column, caption);
    tree->setColumnWidth(column, width);
    return column;
}

void AddListColumn(QTreeWidget* ListView, const QString& Caption, int Width)
{
    AddColumn(ListView, Caption, Width);
    ListView->header()->setStretchLastSection(true);
}

QTreeWidgetItem* AddListItem(QTreeWidget* ListView, const QString& Caption, int ImageIndex)
{
    ListView->setUpdatesEnabled(false);
    auto* item = new QTreeWidgetItem(ListView, QStringList(Caption));
    SetNodeImage(item, ImageIndex);
    if (ListView->property("checkBoxes").toBool()) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    ListView->setUpdatesEnabled(true);
    return item;
}

void CheckAllListItems(QTreeWidget* ListView, bool Checked)
{
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        ListView->topLevelItem(i)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

void CheckListItemByCaption(QTreeWidget* ListView, const QString& Caption)
{
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView->topLevelItem(i);
        if (item->text(0).compare(Caption, Qt::CaseInsensitive) == 0) {
            item->setCheckState(0, Qt::Checked);
            return;
        }
    }
}

int CountCheckedListItems(const QTreeWidget* ListView)
{
    int count = 0;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        if (ListView->topLevelItem(i)->checkState(0) == Qt::Checked)
            ++count;
    }
    return count;
}

} // namespace calvenor::widgets
