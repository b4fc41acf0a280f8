#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

// One account's (or role's) privileges on a routine, as the server keeps them.
struct RoutineGrant
{
    QString user;
    QString host;           // empty: a role
    QStringList privileges; // "EXECUTE", "ALTER ROUTINE"
    bool grantOption = false;
};

// The grants of a routine, as the connected account may see and give them.
struct RoutineGrants
{
    bool readable = true; // false: the account may not read them
    QList<RoutineGrant> grants;
    // Privileges among the grants the account holds with no right to give them further.
    QStringList notGrantable;
};

// Reads the grants on a procedure or function ("Procedures", "Functions") of a database. An
// account that may not read them gets readable == false; other server errors pass to the caller
// as db::DbError.
RoutineGrants readRoutineGrants(db::Connection& connection, const QString& kind,
                                const QString& database, const QString& name);

// GRANT of one grant's privileges on the routine `database`.`name` (keyword "PROCEDURE" or
// "FUNCTION"), literals made by the connection.
QString routineGrantStatement(const db::Connection& connection, const RoutineGrant& grant,
                              const QString& keyword, const QString& database, const QString& name);

} // namespace calvenor::admin
