#pragma once

#include <QString>

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

// The CREATE text of the stored routine Name of the current database, without header, DROP or
// client settings lines. Errors pass to the caller.
QString getProcedureDDL(db::Connection& connection, const QString& Name);

} // namespace calvenor::admin
