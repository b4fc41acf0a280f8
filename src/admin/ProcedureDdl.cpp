/*
 * Fetches a stored procedure's CREATE text through DumpWriter, passing an empty database name.
 */
#include "admin/ProcedureDdl.h"

#include "admin/DumpWriter.h"

namespace calvenor::admin {

QString getProcedureDDL(db::Connection& connection, const QString& Name)
{
    return DumpWriter::procedureDDL(connection, QString(), Name);
}

} // namespace calvenor::admin
