/*
 * Keeps what a tree list needs to know about each column in the header item itself, under two
 * private data roles. Adding a column stores its kind and read-only flag there; the query
 * functions and the delegate that refuses editors read them back, so no separate table has to
 * follow the tree. The remaining helpers work on any tree or combo box, without that data.
 */
#include "widgets/TreeListHelpers.h"

#include "widgets/ListFillers.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace calvenor::widgets {

namespace {

constexpr int ColumnClassRole = Qt::UserRole + 110;
constexpr int ReadOnlyRole = Qt::UserRole + 111;

// Opens no editor in the columns marked read-only.
class TreeListDelegate : public QStyledItemDelegate
{
public:
    explicit TreeListDelegate(QTreeWidget* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        if (isTreeListColumnReadOnly(m_tree, index.column()))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    QTreeWidget* m_tree;
};

} // namespace

int addTreeListColumn(TreeListColumn ColumnClass, QTreeWidget* TreeList, const QString& Caption,
                      int Width, bool ReadOnly)
{
    // Only the first column added installs the delegate; it serves the whole tree, which owns it
    // as parent. Any other delegate set before is replaced.
    if (!dynamic_cast<TreeListDelegate*>(TreeList->itemDelegate()))
        TreeList->setItemDelegate(new TreeListDelegate(TreeList));
    const int column = AddColumn(TreeList, Caption, Width);
    TreeList->headerItem()->setData(column, ColumnClassRole, int(ColumnClass));
    TreeList->headerItem()->setData(column, ReadOnlyRole, ReadOnly);
    return column;
}

TreeListColumn treeListColumnClass(const QTreeWidget* TreeList, int column)
{
    // A column added some other way has no stored value, which reads as 0, that is Text; its
    // read-only flag likewise reads as false.
    return TreeListColumn(TreeList->headerItem()->data(column, ColumnClassRole).toInt());
}

bool isTreeListColumnReadOnly(const QTreeWidget* TreeList, int column)
{
    return TreeList->headerItem()->data(column, ReadOnlyRole).toBool();
}

void widenColumnsToContents(QTreeWidget* TreeList)
{
    QHeaderView* header = TreeList->header();
    // Must come before the sizes are read, as a stretched last section reports its stretched
    // width.
    header->setStretchLastSection(false);
    for (int column = 0; column < TreeList->columnCount(); ++column) {
        // QTreeView keeps its override protected; the view's own answer is the one wanted.
        const int wanted =
            qMax(static_cast<QAbstractItemView*>(TreeList)->sizeHintForColumn(column),
                 header->sectionSizeHint(column));
        if (header->sectionSize(column) < wanted)
            header->resizeSection(column, wanted);
    }
}

void addMRUItem(QComboBox* MRUEdit, const QString& Text)
{
    if (MRUEdit->findText(Text, Qt::MatchFixedString) < 0)
        MRUEdit->addItem(Text);
}

void selectedRowsText(const QTreeWidget* TreeList, QString& Result)
{
    QStringList texts;
    // The iterator takes no const tree; nothing is changed through it. It also visits children of
    // collapsed nodes.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(TreeList)); *it; ++it) {
        if ((*it)->isSelected())
            texts.append((*it)->text(0));
    }
    Result += texts.join(QLatin1Char(','));
}

} // namespace calvenor::widgets
