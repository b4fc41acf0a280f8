#pragma once

#include "db/Connection.h"
#include "export/ExportDialogModel.h"
#include "export/ExportDialogSettings.h"
#include "export/ExportRun.h"
#include "export/RowSnapshotSource.h"

#include <memory>
#include <optional>

class QTableView;

namespace calvenor::sqledit {
class DataGridFrame;
}

namespace calvenor::exporter {

struct DialogColumn;

// Lets the data grids' "Export Data" open the export dialog (called once at start-up).
void registerGridExport();

// "Export Data" of a grid: the export dialog on the grid's columns (order, titles, widths as
// shown), with the grid's export settings and its export file name. The rows of a plain SELECT
// that the grid has not read to its end are read again from the server by the export's run,
// forward only (streamableSession); any other result is read into the grid first and
// exported from there.
void showGridExport(sqledit::DataGridFrame& frame);

// What "Export Data" of a grid hands the dialog: its columns and the rows' source, which reads
// the grid's statement again when it may (streamableSession) and takes the rows the grid holds
// otherwise.
struct GridExportSource
{
    QList<DialogColumn> columns;
    ExportRun::SourceFactory source;
    bool streams = false;
};
GridExportSource gridExportSource(sqledit::DataGridFrame& frame,
                                  const ExportDialogSettings& settings);

// The columns as the grid shows them, with every row the query has read when `withRows`.
std::shared_ptr<RowSnapshot> gridSnapshot(const QTableView& grid, const db::Query& query,
                                          bool withRows = true);
// The session an export reads a grid's statement again in, when it may: a SELECT of table
// rows, not read to its end, no row being edited, outside a transaction, on a session whose
// settings a copy can take (Connection::sessionCopy); nullopt otherwise.
std::optional<db::Connection::SessionCopy> streamableSession(const db::Query& query);
// The dialog's column list for a snapshot under the given settings (captions, widths,
// alignments and user formats of the settings win).
QList<DialogColumn> dialogColumns(const RowSnapshot& snapshot,
                                  const ExportDialogSettings& settings);

} // namespace calvenor::exporter
