#pragma once

#include <functional>

namespace calvenor::sqledit {

class DataGridFrame;

// What "Import Data" of a data grid frame does. The import wizard lives above this folder, so it
// registers itself here at start-up; while nothing is registered the action stays disabled.
using GridImportHandler = std::function<void(DataGridFrame& frame)>;

void setGridImportHandler(GridImportHandler handler);
const GridImportHandler& gridImportHandler();

} // namespace calvenor::sqledit
