#pragma once

#include <functional>

namespace calvenor::sqledit {

class DataGridFrame;

// What the data grid's "Export Data" does once every row of the result has been read. The
// export dialog lives in a library above this one and fills the hook at start-up; while it is
// empty, the action is disabled.
using GridExportFunction = std::function<void(DataGridFrame& frame)>;

void setGridExport(GridExportFunction function);
const GridExportFunction& gridExport();

} // namespace calvenor::sqledit
