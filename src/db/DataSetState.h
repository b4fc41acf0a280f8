#pragma once

namespace calvenor::db {

// What a data set is doing: closed, showing rows, editing its current row, or holding a new row
// not yet written.
enum class DataSetState
{
    Inactive,
    Browse,
    Edit,
    Insert
};

} // namespace calvenor::db
