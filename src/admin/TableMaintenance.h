#pragma once

#include <QString>

namespace calvenor::admin {

// The server's table maintenance verbs.
enum class MaintenanceVerb
{
    Analyze,
    Check,
    Optimize,
    Repair,
};

// How thoroughly Check and Repair work; the others take no option.
enum class MaintenanceOption
{
    None,
    Quick,
    Extended,
};

// "check table `db`.`t` Extended": the table always qualified with its database, both
// back-quoted; Check and Repair take the option word chosen (none when none is); Analyze and
// Optimize never take one.
QString maintenanceStatement(MaintenanceVerb verb, MaintenanceOption option,
                             const QString& database, const QString& table);

} // namespace calvenor::admin
