#include "admin/StoredObject.h"

#include "admin/ResultRows.h"
#include "admin/RoutineCompiler.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ErrorHandlerPause.h"
#include "platform/Error.h"

#include <atomic>

namespace calvenor::admin {

namespace {

// Server error codes of SHOW CREATE for an object that does not exist.
constexpr unsigned NoSuchRoutine = 1305;
constexpr unsigned NoSuchTrigger = 1360;

} // namespace

bool StoredObject::ansiQuotes() const
{
    // ANSI stands for a set that holds ANSI_QUOTES; the server lists both.
    return sqlMode.split(u',').contains(QLatin1String("ANSI_QUOTES"), Qt::CaseInsensitive);
}

StoredObject loadStoredObject(db::Connection& connection, const QString& kind,
                              const QString& database, const QString& name)
{
    const QString sql = showCreateStatement(kind, database, name);
    if (sql.isEmpty() || name.isEmpty())
        return {};
    const db::ErrorHandlerPause pause(connection);
    try {
        // Name, sql_mode, the text, character_set_client, collation_connection, ...
        const ResultRows rows = readRows(connection, sql);
        if (rows.rowCount() == 0 || rows.columns.size() < 3)
            return {};
        return {rows.text(0, 2), rows.text(0, 1), rows.text(0, 3), rows.text(0, 4)};
    } catch (const db::DbError& e) {
        if (e.code() == NoSuchRoutine || e.code() == NoSuchTrigger)
            return {};
        throw;
    }
}

namespace {

// The session's own settings that CreatedUnder keeps on the server while it runs, in the order
// they go back (the client character set first: it may change the connection's collation).
constexpr const char* KeptSettings[] = {"character_set_client", "collation_connection",
                                        "character_set_results", "sql_mode"};

} // namespace

CreatedUnder::CreatedUnder(db::Connection& connection, const StoredObject& object)
    : m_connection(connection)
{
    // The session's settings are kept in user variables of its own, read and changed in one
    // statement; the server checks every assignment before it makes any, so a refused one
    // leaves the session as it was.
    static std::atomic<unsigned> instances{0};
    m_keptPrefix = QStringLiteral("@calvenor_kept%1_").arg(++instances);
    QStringList assignments;
    for (const char* variable : KeptSettings)
        assignments.append(kept(variable) + QStringLiteral(" = @@SESSION.") +
                           QLatin1String(variable));
    const auto change = [&](const char* variable, const QString& value) {
        assignments.append(QStringLiteral("SESSION ") + QLatin1String(variable) +
                           QStringLiteral(" = ") + m_connection.quoteString(value));
    };
    if (!object.sqlMode.isNull())
        change("sql_mode", object.sqlMode);
    // In this order: a new client character set may change the connection's collation.
    if (!object.clientCharset.isEmpty())
        change("character_set_client", object.clientCharset);
    if (!object.connectionCollation.isEmpty())
        change("collation_connection", object.connectionCollation);
    m_connection.execute(QStringLiteral("SET ") + assignments.join(QStringLiteral(", ")));
}

CreatedUnder::~CreatedUnder()
{
    try {
        restore();
    } catch (const Error&) {
        // The error of the work done meanwhile, if any, is the one to tell.
    }
}

QString CreatedUnder::kept(const char* variable) const
{
    return m_keptPrefix + QLatin1String(variable);
}

void CreatedUnder::restore()
{
    if (m_restored)
        return;
    m_restored = true;
    // The values are read before any assignment is made: the variables go in the same statement.
    QStringList assignments;
    for (const char* variable : KeptSettings)
        assignments.append(QStringLiteral("SESSION ") + QLatin1String(variable) +
                           QStringLiteral(" = ") + kept(variable));
    for (const char* variable : KeptSettings)
        assignments.append(kept(variable) + QStringLiteral(" = NULL"));
    m_connection.execute(QStringLiteral("SET ") + assignments.join(QStringLiteral(", ")));
}

} // namespace calvenor::admin
