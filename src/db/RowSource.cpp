/*
 * Defines the interface's virtual destructor out of line, with default behaviour.
 */
#include "db/RowSource.h"

namespace calvenor::db {

RowSource::~RowSource() = default;

} // namespace calvenor::db
