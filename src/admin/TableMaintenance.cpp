/*
 * Composes a table maintenance statement as text: the verb, the qualified table, then an option
 * word where the verb takes one. Running it is left to the caller.
 */
#include "admin/TableMaintenance.h"

#include "db/SqlText.h"

namespace calvenor::admin {

QString maintenanceStatement(MaintenanceVerb verb, MaintenanceOption option,
                             const QString& database, const QString& table)
{
    QString sql;
    switch (verb) {
    case MaintenanceVerb::Analyze:
        sql = QStringLiteral("analyze table ");
        break;
    case MaintenanceVerb::Check:
        sql = QStringLiteral("check table ");
        break;
    case MaintenanceVerb::Optimize:
        sql = QStringLiteral("optimize table ");
        break;
    case MaintenanceVerb::Repair:
        sql = QStringLiteral("repair table ");
        break;
    }
    // The verb texts end in a space, so the name can follow directly.
    sql += db::quoteQualified(database, table);
    // Only the option the user chose: an unasked Extended would make a long check of it.
    if ((verb == MaintenanceVerb::Check || verb == MaintenanceVerb::Repair) &&
        option != MaintenanceOption::None)
        sql += option == MaintenanceOption::Quick ? QStringLiteral(" Quick")
                                                  : QStringLiteral(" Extended");
    // Check with Quick ends in " Quick"; Analyze with Quick ends at the table name, the option
    // being ignored.
    return sql;
}

} // namespace calvenor::admin
