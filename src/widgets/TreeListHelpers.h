#pragma once

#include <QString>

class QComboBox;
class QTreeWidget;

namespace calvenor::widgets {

// Helpers around the tree lists (QTreeWidget) and the edits with a most-recently-used list
// (editable QComboBox) of the report, maintenance and connection windows.

// What a tree-list column holds: text, or a check box (the item's check state in that column).
enum class TreeListColumn
{
    Text,
    CheckBox
};

// Adds a column with caption and width (pixels) and returns its index. A read-only column
// opens no editor, even on items that are editable.
int addTreeListColumn(TreeListColumn ColumnClass, QTreeWidget* TreeList, const QString& Caption,
                      int Width, bool ReadOnly);
TreeListColumn treeListColumnClass(const QTreeWidget* TreeList, int column);
bool isTreeListColumnReadOnly(const QTreeWidget* TreeList, int column);
// Adds Text to the list unless an item equal to it ignoring case is there already.
void addMRUItem(QComboBox* MRUEdit, const QString& Text);
// Widens each column that is narrower than its header and rows need, so no text is cut; a
// column is never narrowed. The last column stops stretching over the rest of the view, which
// could not grow past it: a wide text gets a horizontal scroll bar instead of an ellipsis.
void widenColumnsToContents(QTreeWidget* TreeList);
// Appends the first-column texts of the selected nodes, in node order, separated by ",".
void selectedRowsText(const QTreeWidget* TreeList, QString& Result);

} // namespace calvenor::widgets
