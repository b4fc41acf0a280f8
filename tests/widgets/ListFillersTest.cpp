#include "WidgetTestSupport.h"

#include "widgets/ListFillers.h"
#include "widgets/TreeListHelpers.h"
#include "widgets/CheckListFrame.h"
#include "widgets/TreeListFrame.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace calvenor::widgets;

namespace {

using calvenor::test::childTexts;

TEST(TreeFillers, ScriptFileTreeListsFilesInReverseWithTheirImages)
{
    QTreeWidget tree;
    AddTreeNode(&tree, nullptr, img::Root, QStringLiteral("first"), 0);
    FillScriptFileTree(&tree, QStringLiteral("Project"),
                       {QStringLiteral("/p/a.sql"), QStringLiteral("/p/b.txt"),
                        QStringLiteral("/p/c.sql")},
                       18);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* project = tree.topLevelItem(1);
    EXPECT_EQ(NodeImage(project), img::ScriptRoot);
    EXPECT_EQ(childTexts(project), (QStringList{"c.sql", "b.txt", "a.sql"}));
    EXPECT_EQ(NodeImage(project->child(0)), 18);
    EXPECT_EQ(NodeImage(project->child(1)), img::TextFile);

    AddScriptFileNode(&tree, QStringLiteral("/p/Page.PHP"), 18);
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(NodeImage(tree.topLevelItem(0)->child(0)), img::PhpFile);
    EXPECT_EQ(FileTypeImage(QStringLiteral("x.Java"), 1), img::JavaFile);
    EXPECT_EQ(FileTypeImage(QStringLiteral("x.xml"), 1), img::XmlFile);
}

TEST(TreeFillers, RootAndImageMarkers)
{
    QTreeWidget tree;
    QTreeWidgetItem* root = ResetTreeRoot(&tree, img::Root, QStringLiteral("MySQL Server"));
    AddTreeNode(&tree, root, img::Database, QStringLiteral("a"), img::Database);
    AddTreeNode(&tree, root, img::CurrentDatabase, QStringLiteral("b"), img::CurrentDatabase);
    AddTreeNode(&tree, root, img::Database, QStringLiteral("c"), img::Database);
    QTreeWidgetItem* folder =
        AddFolderNode(&tree, root, img::UsersFolder, QStringLiteral("Users"), FolderState);
    EXPECT_EQ(childTexts(folder), QStringList{QString::fromLatin1(PlaceholderText)});

    SetChildImageByImage(root, img::CurrentDatabase, img::Database);
    SetChildImageByText(root, QStringLiteral("c"), img::CurrentDatabase);
    SetChildImageByText(root, QStringLiteral("C"), img::Table); // exact text only
    EXPECT_EQ(NodeImage(root->child(1)), img::Database);
    EXPECT_EQ(NodeImage(root->child(2)), img::CurrentDatabase);
    EXPECT_EQ(NodeState(root->child(2)), img::Database); // the state stays

    QTreeWidgetItem* again = ResetTreeRoot(&tree, img::Root, QStringLiteral("MySQL Server"));
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(again->childCount(), 0);
}

TEST(ListFillers, CheckBoxListsAndCombos)
{
    CheckListFrame frame;
    QTreeWidget* list = frame.liviData();
    AddListColumn(list, QStringLiteral("Table name"), 120);
    AddListColumn(list, QStringLiteral("Result"), 80);
    EXPECT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Result"));
    EXPECT_EQ(list->columnWidth(0), 120);
    for (const char* name : {"alpha", "Beta", "gamma"})
        AddListItem(list, QString::fromLatin1(name), img::Table);
    EXPECT_EQ(CountCheckedListItems(list), 0);
    CheckListItemByCaption(list, QStringLiteral("BETA"));
    CheckListItemByCaption(list, QStringLiteral("delta"));
    EXPECT_EQ(CountCheckedListItems(list), 1);
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked);
    CheckAllListItems(list, true);
    EXPECT_EQ(CountCheckedListItems(list), 3);
    CheckAllListItems(list, false);
    EXPECT_EQ(CountCheckedListItems(list), 0);

    QComboBox combo;
    combo.addItems({QStringLiteral("abc"), QStringLiteral("def")});
    EXPECT_EQ(IndexOfComboItem(&combo, QStringLiteral("ABC")), 0);
    EXPECT_EQ(IndexOfComboItem(&combo, QStringLiteral("xyz")), -1);
    AddMRUItem(&combo, QStringLiteral("DEF"));
    AddMRUItem(&combo, QStringLiteral("ghi"));
    EXPECT_EQ(combo.count(), 3);
}

TEST(TreeListHelpers, ReadOnlyColumnsOpenNoEditorAndSelectedRowsJoin)
{
    TreeListFrame frame;
    QTreeWidget* tree = frame.dxtrData();
    EXPECT_EQ(AddTreeListColumn(TreeListColumn::Text, tree, QStringLiteral("Name"), 100, true), 0);
    EXPECT_EQ(AddTreeListColumn(TreeListColumn::CheckBox, tree, QStringLiteral("Sel"), 40, false),
              1);
    EXPECT_EQ(TreeListColumnClass(tree, 1), TreeListColumn::CheckBox);
    tree->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const char* name : {"a", "b", "c", "d"}) {
        auto* item = new QTreeWidgetItem(tree, QStringList{QString::fromLatin1(name)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    QWidget host;
    const QModelIndex first = tree->model()->index(0, 0);
    EXPECT_EQ(tree->itemDelegate()->createEditor(&host, QStyleOptionViewItem(), first), nullptr);
    EXPECT_NE(tree->itemDelegate()->createEditor(&host, QStyleOptionViewItem(),
                                                 tree->model()->index(0, 1)),
              nullptr);

    QString result;
    SelectedRowsText(tree, result);
    EXPECT_EQ(result, QString());
    tree->topLevelItem(2)->setSelected(true);
    SelectedRowsText(tree, result);
    EXPECT_EQ(result, QStringLiteral("c"));
    tree->topLevelItem(0)->setSelected(true);
    tree->topLevelItem(3)->setSelected(true);
    result.clear();
    SelectedRowsText(tree, result);
    EXPECT_EQ(result, QStringLiteral("a,c,d"));
}

} // namespace
