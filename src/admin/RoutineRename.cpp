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

#include <QHash>
#include <QRegularExpression>

#include <limits>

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

// The grantees whose privileges the session acts with: its account and the roles it has on
// (nested ones included), as information_schema names them.
QStringList sessionGrantees(db::Connection& connection)
{
    QStringList grantees{currentGrantee(connection)};
    const QString roles = connection.dialect().enabledRolesQuery();
    if (roles.isEmpty())
        return grantees;
    const ResultRows enabled = readRows(connection, roles);
    for (int r = 0; r < enabled.rowCount(); ++r)
        grantees.append(QStringLiteral("'%1'@'%2'").arg(enabled.text(r, 0), enabled.text(r, 1)));
    return grantees;
}

// Whether the database name pattern of a grant covers `database`: "_" stands for one character,
// "%" for any run of them, "\" makes the next character plain; letter case counts.
bool patternCovers(QStringView pattern, QStringView database)
{
    qsizetype p = 0;
    qsizetype d = 0;
    // Where the last "%" was, and the text position it has been tried up to.
    qsizetype starP = -1;
    qsizetype starD = 0;
    while (d < database.size()) {
        if (p < pattern.size() && pattern[p] == u'%') {
            starP = p++;
            starD = d;
            continue;
        }
        if (p < pattern.size()) {
            const bool escaped = pattern[p] == u'\\' && p + 1 < pattern.size();
            const QChar c = escaped ? pattern[p + 1] : pattern[p];
            if ((!escaped && c == u'_') || c == database[d]) {
                p += escaped ? 2 : 1;
                ++d;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP + 1;
        d = ++starD;
    }
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

// How the server orders the database grants of one account: a name without wildcards first,
// then patterns by how far their first wildcard comes.
qsizetype patternRank(QStringView pattern)
{
    qsizetype plain = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'\\' && i + 1 < pattern.size()) {
            ++i;
        } else if (pattern[i] == u'_' || pattern[i] == u'%') {
            return plain;
        }
        ++plain;
    }
    return std::numeric_limits<qsizetype>::max();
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
    // What the account may give further: privileges it (or a role it has on) holds with GRANT
    // OPTION for every database, or for the database: by the one database grant of each grantee
    // that the server takes for it (the database's own name before any pattern that covers it).
    QStringList grantees;
    for (const QString& grantee : sessionGrantees(connection))
        grantees.append(connection.quoteString(grantee));
    const ResultRows held = readRows(
        connection,
        QStringLiteral("SELECT GRANTEE, NULL, PRIVILEGE_TYPE, IS_GRANTABLE FROM "
                       "information_schema.USER_PRIVILEGES WHERE GRANTEE IN (%1) UNION ALL "
                       "SELECT GRANTEE, TABLE_SCHEMA, PRIVILEGE_TYPE, IS_GRANTABLE FROM "
                       "information_schema.SCHEMA_PRIVILEGES WHERE GRANTEE IN (%1)")
            .arg(grantees.join(QStringLiteral(", "))));
    QHash<QString, QString> takenPattern; // by grantee
    for (int r = 0; r < held.rowCount(); ++r) {
        const QString pattern = held.text(r, 1);
        if (pattern.isNull() || !patternCovers(pattern, database))
            continue;
        QString& taken = takenPattern[held.text(r, 0)];
        if (taken.isNull() || patternRank(pattern) > patternRank(taken))
            taken = pattern;
    }
    QStringList grantable;
    for (int r = 0; r < held.rowCount(); ++r) {
        const QString pattern = held.text(r, 1);
        if (held.text(r, 3) != QLatin1String("YES"))
            continue;
        if (pattern.isNull() || pattern == takenPattern.value(held.text(r, 0)))
            grantable.append(held.text(r, 2));
    }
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
                  const QString& name, const QString& newName, bool skipRefusedGrants,
                  const RoutineGrants* grantsRead)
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
    // The grants go with the old routine when it is dropped: read them first (unless the
    // caller did, to ask the user).
    const RoutineGrants grants =
        grantsRead ? *grantsRead : readRoutineGrants(connection, kind, database, name);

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
