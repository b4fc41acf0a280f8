#include "admin/ProcedureDdl.h"

#include "admin/DumpWriter.h"

namespace calvenor::admin {

QString GetProcedureDDL(db::Connection& connection, const QString& Name)
{
    return DumpWriter::procedureDDL(connection, QString(), Name);
}

} // namespace calvenor::admin
