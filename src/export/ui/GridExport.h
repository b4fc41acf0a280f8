#pragma once

#include "export/ExportDialogSettings.h"
#include "export/RowSnapshotSource.h"

#include <memory>

class QTableView;

namespace calvenor::sqledit {
class DataGridFrame;
}

namespace calvenor::exporter {

struct DialogColumn;

// Lets the data grids' "Export Data" open the export dialog (called once at start-up).
void registerGridExport();

// "Export Data" of a grid whose rows have all been read: the export dialog on the grid's
// columns (order, titles, widths as shown) and rows, with the grid's export settings and its
// export file name.
void showGridExport(sqledit::DataGridFrame& frame);

// The rows of a grid's data set with the columns as the grid shows them.
std::shared_ptr<RowSnapshot> gridSnapshot(const QTableView& grid, const db::Query& query);
// The dialog's column list for a snapshot under the given settings (captions, widths,
// alignments and user formats of the settings win).
QList<DialogColumn> dialogColumns(const RowSnapshot& snapshot,
                                  const ExportDialogSettings& settings);

} // namespace calvenor::exporter
