#include "admin/RoutineRename.h"

#include "admin/ResultRows.h"
#include "admin/RoutineCompiler.h"
#include "admin/RoutineSource.h"
#include "admin/StoredObject.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ErrorHandlerPause.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"

#include <QRegularExpression>

namespace calvenor::admin {

namespace {

// Server error codes of a read the account has no privilege for.
constexpr unsigned TableAccessDenied = 1142;
constexpr unsigned DatabaseAccessDenied = 1044;

// A trigger's text that places it right after `neighbour` in its event's firing order.
QString followingTrigger(const QString& text, const RoutineStart& start, const QString& neighbour)
{
    static const QRegularExpression forEachRow(QStringLiteral("\\bFOR\\s+EACH\\s+ROW\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = forEachRow.match(text, start.tableEnd);
    if (!m.hasMatch())
        return text;
    QString out = text;
    out.insert(m.capturedEnd(), QStringLiteral(" FOLLOWS ") + db::quoteIdentifier(neighbour));
    return out;
}

// The account the server took the login for, as information_schema names grantees.
QString currentGrantee(db::Connection& connection)
{
    const QString account =
        readRows(connection, QStringLiteral("SELECT CURRENT_USER()")).text(0, 0);
    const qsizetype at = account.lastIndexOf(QLatin1Char('@'));
    const QString user = at < 0 ? account : account.left(at);
    const QString host = at < 0 ? QString() : account.mid(at + 1);
    return QStringLiteral("'%1'@'%2'").arg(user, host);
}

} // namespace

RoutineGrants readRoutineGrants(db::Connection& connection, const QString& kind,
                                const QString& database, const QString& name)
{
    RoutineGrants out;
    const QString keyword = routineKeyword(kind);
    if (keyword != QLatin1String("PROCEDURE") && keyword != QLatin1String("FUNCTION"))
        return out;
    const db::ErrorHandlerPause pause(connection);
    ResultRows rows;
    try {
        rows = readRows(connection,
                        QStringLiteral("SELECT User, Host, Proc_priv FROM mysql.procs_priv WHERE "
                                       "Db = %1 AND Routine_name = %2 AND Routine_type = %3 "
                                       "ORDER BY User, Host")
                            .arg(connection.quoteString(database), connection.quoteString(name),
                                 connection.quoteString(keyword)));
    } catch (const db::DbError& e) {
        if (e.code() != TableAccessDenied && e.code() != DatabaseAccessDenied)
            throw;
        out.readable = false;
        return out;
    }
    QStringList wanted;
    for (int r = 0; r < rows.rowCount(); ++r) {
        RoutineGrant grant{rows.text(r, 0), rows.text(r, 1), {}, false};
        for (const QString& privilege :
             rows.text(r, 2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (privilege.compare(QLatin1String("Grant"), Qt::CaseInsensitive) == 0) {
                grant.grantOption = true;
                continue;
            }
            grant.privileges.append(privilege.toUpper());
            if (!wanted.contains(grant.privileges.last()))
                wanted.append(grant.privileges.last());
        }
        if (grant.grantOption && !wanted.contains(QLatin1String("GRANT OPTION")))
            wanted.append(QStringLiteral("GRANT OPTION"));
        if (!grant.privileges.isEmpty() || grant.grantOption)
            out.grants.append(grant);
    }
    if (out.grants.isEmpty())
        return out;
    // What the account may give further: privileges it holds with GRANT OPTION for every
    // database or for this one.
    const QString grantee = connection.quoteString(currentGrantee(connection));
    const QStringList grantable = db::queryFirstColumn(
        connection,
        QStringLiteral("SELECT PRIVILEGE_TYPE FROM information_schema.USER_PRIVILEGES WHERE "
                       "GRANTEE = %1 AND IS_GRANTABLE = 'YES' UNION SELECT PRIVILEGE_TYPE FROM "
                       "information_schema.SCHEMA_PRIVILEGES WHERE GRANTEE = %1 AND "
                       "IS_GRANTABLE = 'YES' AND TABLE_SCHEMA = %2")
            .arg(grantee, connection.quoteString(database)));
    for (const QString& privilege : wanted) {
        const bool given = privilege == QLatin1String("GRANT OPTION")
                               ? !grantable.isEmpty()
                               : grantable.contains(privilege);
        if (!given)
            out.notGrantable.append(privilege);
    }
    return out;
}

QString routineGrantStatement(const db::Connection& connection, const RoutineGrant& grant,
                              const QString& keyword, const QString& database, const QString& name)
{
    // A grant with no privilege but the right to give: USAGE carries it.
    const QString privileges =
        grant.privileges.isEmpty() ? QStringLiteral("USAGE") : grant.privileges.join(u", ");
    const QString account = grant.host.isEmpty()
                                ? connection.quoteString(grant.user)
                                : connection.quoteString(grant.user) + QLatin1Char('@') +
                                      connection.quoteString(grant.host);
    return QStringLiteral("GRANT ") + privileges + QStringLiteral(" ON ") + keyword +
           QLatin1Char(' ') + db::quoteQualified(database, name) + QStringLiteral(" TO ") +
           account + (grant.grantOption ? QStringLiteral(" WITH GRANT OPTION") : QString());
}

void renameObject(db::Connection& connection, const QString& kind, const QString& database,
                  const QString& name, const QString& newName, bool skipRefusedGrants)
{
    if (kind == QLatin1String("Views")) {
        connection.execute(QStringLiteral("RENAME TABLE ") + db::quoteQualified(database, name) +
                           QStringLiteral(" TO ") + db::quoteQualified(database, newName));
        return;
    }
    const QString keyword = routineKeyword(kind);
    const StoredObject definition = loadStoredObject(connection, kind, database, name);
    const QString text = statementText(definition.text);
    const RoutineStart start = findRoutineStart(text);
    if (!start.found)
        throw Error(QStringLiteral("%1 %2 does not exist")
                        .arg(keyword, db::quoteQualified(database, name)));
    // The grants go with the old routine when it is dropped: read them first.
    const RoutineGrants grants = readRoutineGrants(connection, kind, database, name);

    // Only the name changes: the server keeps a trigger's text as it was written. A trigger's
    // table is taken from the trigger's database, whatever the current one.
    QString created = text;
    const bool qualified = !start.database.isEmpty() || connection.database() != database;
    created.replace(start.nameStart, start.nameEnd - start.nameStart,
                    qualified ? db::quoteQualified(database, newName)
                              : db::quoteIdentifier(newName));
    // Created right after the old trigger, the new one takes its place in the firing order
    // once the old one is gone.
    if (keyword == QLatin1String("TRIGGER"))
        created = followingTrigger(created, findRoutineStart(created), name);
    {
        const CreatedUnder settings(connection, definition);
        connection.execute(created);
    }
    try {
        for (const RoutineGrant& grant : grants.grants) {
            try {
                connection.execute(
                    routineGrantStatement(connection, grant, keyword, database, newName));
            } catch (const db::DbError&) {
                // The user was told before that the account may not give these.
                if (!skipRefusedGrants)
                    throw;
            }
        }
    } catch (const Error&) {
        // Nothing is renamed when the grants cannot follow.
        try {
            connection.execute(dropStatement(kind, database, newName));
        } catch (const Error&) {
        }
        throw;
    }
    connection.execute(dropStatement(kind, database, name));
}

} // namespace calvenor::admin
