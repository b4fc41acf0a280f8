#include "admin/StoredObject.h"

#include "admin/ResultRows.h"
#include "admin/RoutineCompiler.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ErrorHandlerPause.h"
#include "platform/Error.h"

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

CreatedUnder::CreatedUnder(db::Connection& connection, const StoredObject& object)
    : m_connection(connection)
{
    const ResultRows now = readRows(connection, QStringLiteral("SELECT @@SESSION.sql_mode, "
                                                               "@@SESSION.character_set_client, "
                                                               "@@SESSION.collation_connection, "
                                                               "@@SESSION.character_set_results"));
    m_sqlMode = now.text(0, 0);
    m_clientCharset = now.text(0, 1);
    m_connectionCollation = now.text(0, 2);
    m_resultsCharset = now.text(0, 3);
    try {
        if (!object.sqlMode.isNull())
            set("sql_mode", object.sqlMode);
        // One at a time: the connection writes the next statement in the new client character
        // set, and a new client character set may change the connection's collation.
        if (!object.clientCharset.isEmpty())
            set("character_set_client", object.clientCharset);
        if (!object.connectionCollation.isEmpty())
            set("collation_connection", object.connectionCollation);
    } catch (...) {
        restore();
        throw;
    }
}

CreatedUnder::~CreatedUnder()
{
    try {
        restore();
    } catch (const Error&) {
        // The error of the work done meanwhile, if any, is the one to tell.
    }
}

void CreatedUnder::set(const char* variable, const QString& value)
{
    m_connection.execute(
        QStringLiteral("SET SESSION ") + QLatin1String(variable) + QStringLiteral(" = ") +
        (value.isNull() ? QStringLiteral("NULL") : m_connection.quoteString(value)));
}

void CreatedUnder::restore()
{
    if (m_restored)
        return;
    m_restored = true;
    set("character_set_client", m_clientCharset);
    set("collation_connection", m_connectionCollation);
    set("character_set_results", m_resultsCharset);
    set("sql_mode", m_sqlMode);
}

} // namespace calvenor::admin
