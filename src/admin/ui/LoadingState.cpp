/*
 * Swaps a tree's rows for one placeholder row that, having no item flags, can't be selected or
 * ticked.
 */
#include "admin/ui/LoadingState.h"

#include "admin/AdminTexts.h"

#include <QTreeWidget>

namespace calvenor::admin {

void showLoadingRow(QTreeWidget* list)
{
    list->clear();
    auto* row = new QTreeWidgetItem(QStringList{adminText("window.loading")});
    row->setFlags(Qt::NoItemFlags);
    list->addTopLevelItem(row);
}

} // namespace calvenor::admin
