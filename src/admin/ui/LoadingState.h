#pragma once

class QTreeWidget;

namespace calvenor::admin {

// A list whose rows are being read in the background: emptied, with one greyed "Loading..." row
// in their place, until the window fills it.
void showLoadingRow(QTreeWidget* list);

} // namespace calvenor::admin
