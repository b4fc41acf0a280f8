/*
 * Exercises the tree, list and combo helpers on real Qt widgets and reads the results back through
 * Qt's own item API and small readers such as nodeImage and childTexts. Steps within a test build
 * on one another: rows and nodes are addressed by index, so a call added in the middle shifts what
 * the later checks look at.
 */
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
    // Takes top-level index 0, so finding the project at index 1 shows that the fill adds to the
    // tree and does not clear it.
    addTreeNode(&tree, nullptr, img::Root, QStringLiteral("first"), 0);
    fillScriptFileTree(
        &tree, QStringLiteral("Project"),
        {QStringLiteral("/p/a.sql"), QStringLiteral("/p/b.txt"), QStringLiteral("/p/c.sql")}, 18);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* project = tree.topLevelItem(1);
    EXPECT_EQ(nodeImage(project), img::ScriptRoot);
    // Paths given as a, b, c come out as c, b, a, with the directory cut from the text.
    EXPECT_EQ(childTexts(project), (QStringList{"c.sql", "b.txt", "a.sql"}));
    // The .sql files carry the image passed by the caller, here 18, while b.txt gets an image
    // chosen by its extension.
    EXPECT_EQ(nodeImage(project->child(0)), 18);
    EXPECT_EQ(nodeImage(project->child(1)), img::TextFile);

    // A single file goes under the first top-level node, not under "Project", and the upper-case
    // extension is still recognised.
    addScriptFileNode(&tree, QStringLiteral("/p/Page.PHP"), 18);
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(nodeImage(tree.topLevelItem(0)->child(0)), img::PhpFile);
    EXPECT_EQ(fileTypeImage(QStringLiteral("x.Java"), 1), img::JavaFile);
    EXPECT_EQ(fileTypeImage(QStringLiteral("x.xml"), 1), img::XmlFile);
}

TEST(TreeFillers, RootAndImageMarkers)
{
    QTreeWidget tree;
    QTreeWidgetItem* root = resetTreeRoot(&tree, img::Root, QStringLiteral("MySQL Server"));
    addTreeNode(&tree, root, img::Database, QStringLiteral("a"), img::Database);
    addTreeNode(&tree, root, img::CurrentDatabase, QStringLiteral("b"), img::CurrentDatabase);
    addTreeNode(&tree, root, img::Database, QStringLiteral("c"), img::Database);
    QTreeWidgetItem* folder =
        addFolderNode(&tree, root, img::UsersFolder, QStringLiteral("Users"), FolderState);
    // A new folder starts with one placeholder child, which lets Qt show it as expandable before
    // it has real contents.
    EXPECT_EQ(childTexts(folder), QStringList{QString::fromLatin1(PlaceholderText)});

    // The old marker is cleared before the new one is set. The other way round, b and c would both
    // carry CurrentDatabase when the search by image runs.
    setChildImageByImage(root, img::CurrentDatabase, img::Database);
    setChildImageByText(root, QStringLiteral("c"), img::CurrentDatabase);
    setChildImageByText(root, QStringLiteral("C"), img::Table); // exact text only
    EXPECT_EQ(nodeImage(root->child(1)), img::Database);
    EXPECT_EQ(nodeImage(root->child(2)), img::CurrentDatabase);
    EXPECT_EQ(nodeState(root->child(2)), img::Database); // the state stays

    // Use only the returned pointer from here on, because a reset empties the tree and the earlier
    // root and folder items may be gone.
    QTreeWidgetItem* again = resetTreeRoot(&tree, img::Root, QStringLiteral("MySQL Server"));
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(again->childCount(), 0);
}

TEST(ListFillers, CheckBoxListsAndCombos)
{
    CheckListFrame frame;
    QTreeWidget* list = frame.liviData();
    addListColumn(list, QStringLiteral("Table name"), 120);
    addListColumn(list, QStringLiteral("Result"), 80);
    // A fresh QTreeWidget has one column by default, so two here means no spare column is left
    // beside the added ones.
    EXPECT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Result"));
    EXPECT_EQ(list->columnWidth(0), 120);
    for (const char* name : {"alpha", "Beta", "gamma"})
        addListItem(list, QString::fromLatin1(name), img::Table);
    EXPECT_EQ(countCheckedListItems(list), 0);
    // Captions match without regard to case, so "BETA" checks "Beta" at index 1. "delta" matches
    // no row and changes nothing, which keeps the count at 1.
    checkListItemByCaption(list, QStringLiteral("BETA"));
    checkListItemByCaption(list, QStringLiteral("delta"));
    EXPECT_EQ(countCheckedListItems(list), 1);
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked);
    checkAllListItems(list, true);
    EXPECT_EQ(countCheckedListItems(list), 3);
    checkAllListItems(list, false);
    EXPECT_EQ(countCheckedListItems(list), 0);

    QComboBox combo;
    combo.addItems({QStringLiteral("abc"), QStringLiteral("def")});
    EXPECT_EQ(indexOfComboItem(&combo, QStringLiteral("ABC")), 0);
    EXPECT_EQ(indexOfComboItem(&combo, QStringLiteral("xyz")), -1);
    // "DEF" is already present as "def", so the count stays at 2, and only "ghi" brings it to 3.
    addMRUItem(&combo, QStringLiteral("DEF"));
    addMRUItem(&combo, QStringLiteral("ghi"));
    EXPECT_EQ(combo.count(), 3);
}

TEST(TreeListHelpers, ReadOnlyColumnsOpenNoEditorAndSelectedRowsJoin)
{
    TreeListFrame frame;
    QTreeWidget* tree = frame.dxtrData();
    // The return value is the index of the new column. The last argument makes the column
    // read-only, which the editor checks below depend on.
    EXPECT_EQ(addTreeListColumn(TreeListColumn::Text, tree, QStringLiteral("Name"), 100, true), 0);
    EXPECT_EQ(addTreeListColumn(TreeListColumn::CheckBox, tree, QStringLiteral("Sel"), 40, false),
              1);
    EXPECT_EQ(treeListColumnClass(tree, 1), TreeListColumn::CheckBox);
    tree->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const char* name : {"a", "b", "c", "d"}) {
        auto* item = new QTreeWidgetItem(tree, QStringList{QString::fromLatin1(name)});
        // Tree items are not editable by default. With the flag set on each row, a missing editor
        // in column 0 can't be blamed on the item.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    // Serves as parent for the editor created in column 1, so that the editor is deleted along
    // with it.
    QWidget host;
    const QModelIndex first = tree->model()->index(0, 0);
    EXPECT_EQ(tree->itemDelegate()->createEditor(&host, QStyleOptionViewItem(), first), nullptr);
    EXPECT_NE(tree->itemDelegate()->createEditor(&host, QStyleOptionViewItem(),
                                                 tree->model()->index(0, 1)),
              nullptr);

    QString result;
    selectedRowsText(tree, result);
    EXPECT_EQ(result, QString());
    tree->topLevelItem(2)->setSelected(true);
    selectedRowsText(tree, result);
    EXPECT_EQ(result, QStringLiteral("c"));
    tree->topLevelItem(0)->setSelected(true);
    tree->topLevelItem(3)->setSelected(true);
    // Emptied first so that the check holds whether the helper appends or overwrites.
    result.clear();
    selectedRowsText(tree, result);
    // Rows were selected in the order 2, 0, 3, yet the text follows the order in the tree, joined
    // by commas without blanks.
    EXPECT_EQ(result, QStringLiteral("a,c,d"));
}

} // namespace
