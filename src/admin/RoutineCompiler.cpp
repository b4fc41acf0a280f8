/*
 * Creates or replaces stored routines and triggers. setObject names the object to replace;
 * compile() then locates the name in the text, settles the database and picks a path: a plain
 * CREATE for a new or renamed object or with replacing off, a single CREATE OR REPLACE where
 * allowed, or else a trial under a temporary name followed by drop and create. The main CREATE
 * statements go through send(), which remembers them, while drops and the restoring CREATE go
 * straight to the connection.
 */
#include "admin/RoutineCompiler.h"

#include "admin/RoutineSource.h"
#include "admin/StoredObject.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ErrorHandlerPause.h"
#include "db/Query.h"
#include "db/TextCodec.h"
#include "db/SqlText.h"
#include "platform/Error.h"

#include <QRegularExpression>

#include <optional>

namespace calvenor::admin {

namespace {

// The text with the object's name written as `database`.`name`, OR REPLACE added when asked.
QString withName(const QString& sql, const RoutineStart& start, const QString& database,
                 const QString& name, bool orReplace)
{
    // The offsets in start refer to the original text, so the edits run from its back to its
    // front: table, then name, then the spot after CREATE. In another order the first edit would
    // shift the positions of the next.
    QString out = sql;
    // A trigger's table is resolved in the current database unless qualified: it must be the
    // trigger's own.
    if (start.tableEnd > 0 && start.tableDatabase.isEmpty())
        out.replace(start.tableStart, start.tableEnd - start.tableStart,
                    db::quoteQualified(database, start.table));
    out.replace(start.nameStart, start.nameEnd - start.nameStart,
                db::quoteQualified(database, name));
    if (orReplace && !start.orReplace)
        out.insert(start.createEnd, QStringLiteral(" OR REPLACE"));
    return out;
}

QString temporaryName(const QString& name)
{
    // MySQL identifiers hold at most 64 characters. The suffix takes 13, so a 60-character name
    // keeps its first 51 and the result is exactly 64 long.
    static const QString suffix = QStringLiteral("_calvenor_tmp");
    return name.left(64 - suffix.size()) + suffix;
}

} // namespace

QString showCreateStatement(const QString& kind, const QString& database, const QString& name)
{
    const QString keyword = routineKeyword(kind);
    if (keyword.isEmpty())
        return {};
    return QStringLiteral("SHOW CREATE ") + keyword + QLatin1Char(' ') +
           db::quoteQualified(database, name);
}

QString dropStatement(const QString& kind, const QString& database, const QString& name)
{
    const QString keyword = routineKeyword(kind);
    if (keyword.isEmpty())
        return {};
    return QStringLiteral("DROP ") + keyword + QStringLiteral(" IF EXISTS ") +
           db::quoteQualified(database, name);
}

QString loadRoutineSource(db::Connection& connection, const QString& kind, const QString& database,
                          const QString& name)
{
    return loadStoredObject(connection, kind, database, name).text;
}

bool serverHasCreateOrReplace(const QString& serverVersion)
{
    return db::ServerDialect::fromVersionText(serverVersion).replacesRoutines();
}

// The dialect is asked only on an open connection. The answer is taken once, here, so connecting
// later does not change it; setUseOrReplace does.
RoutineCompiler::RoutineCompiler(db::Connection& connection)
    : m_connection(connection),
      m_useOrReplace(connection.isConnected() && connection.dialect().replacesRoutines())
{
}

void RoutineCompiler::setObject(const QString& kind, const QString& database, const QString& name)
{
    m_kind = kind;
    m_database = database;
    m_name = name;
}

void RoutineCompiler::send(const QString& sql)
{
    // Stored before executing, so the statement is still available when the server refuses it and
    // execute throws.
    m_lastStatement = sql;
    m_connection.execute(sql);
}

bool RoutineCompiler::exists(const QString& keyword, const QString& database, const QString& name)
{
    db::Query query(&m_connection);
    query.setMacroCheck(false);
    query.setParamCheck(true);
    query.setFetchAll(true);
    // Triggers are listed in a table of their own. A procedure and a function may share a name, so
    // the routine query also needs the type.
    if (keyword == QLatin1String("TRIGGER")) {
        query.setSql(QStringLiteral("SELECT COUNT(*) FROM information_schema.TRIGGERS"
                                    " WHERE TRIGGER_SCHEMA = :db AND TRIGGER_NAME = :name"));
    } else {
        query.setSql(QStringLiteral(
            "SELECT COUNT(*) FROM information_schema.ROUTINES"
            " WHERE ROUTINE_SCHEMA = :db AND ROUTINE_NAME = :name AND ROUTINE_TYPE = :kind"));
        query.setParam(QStringLiteral("kind"), keyword);
    }
    query.setParam(QStringLiteral("db"), database);
    query.setParam(QStringLiteral("name"), name);
    query.open();
    return query.rowCount() > 0 && query.text(0, 0).toInt() > 0;
}

void RoutineCompiler::compile(const QString& text)
{
    // Declared at function level so that the settings cover every statement compile() sends, the
    // restoring CREATE included, and not just the block that fills it.
    std::optional<CreatedUnder> settings;
    if (m_createdUnder) {
        StoredObject under = *m_createdUnder;
        // A text edited with characters the object's character set cannot hold goes in the
        // session's own, so that none of them is lost on the way.
        if (!under.clientCharset.isEmpty()) {
            const db::TextCodec* codec = db::TextCodec::forCharset(under.clientCharset);
            // The text has to survive encoding and decoding unchanged. For an unknown character
            // set this test is skipped and the object's settings stay as they are.
            if (codec->isKnown() && codec->decode(codec->encode(text)) != text) {
                under.clientCharset.clear();
                under.connectionCollation.clear();
            }
        }
        settings.emplace(m_connection, under);
    }
    const QString sql = statementText(text);
    // Under ANSI_QUOTES a double-quoted word is an identifier, not a string, so the parser must
    // know the mode to find the name.
    const RoutineStart start =
        findRoutineStart(sql, m_createdUnder && m_createdUnder->ansiQuotes());
    const QString keyword = start.found ? routineKeyword(start.keyword) : QString();
    m_createdKeyword = start.keyword;
    m_createdName = start.name;
    m_createdDatabase = start.database;
    if (keyword.isEmpty()) {
        send(sql);
        return;
    }

    const QString current = m_connection.database();
    // The text's own qualifier wins over the database given to setObject, and the session's
    // current one comes last.
    const QString database = !start.database.isEmpty() ? start.database
                             : !m_database.isEmpty()   ? m_database
                                                       : current;
    m_createdDatabase = database;
    // A text that names its object unqualified in the session's database is sent with its own
    // words: the server keeps a trigger's statement as it was sent.
    const auto named = [&](const QString& name, bool orReplace) {
        // The temporary name differs from start.name, so the trial always takes this rewriting
        // path, even for an unqualified text in the current database.
        if (!start.database.isEmpty() || database != current || name != start.name)
            return withName(sql, start, database, name, orReplace);
        QString out = sql;
        if (orReplace && !start.orReplace)
            out.insert(start.createEnd, QStringLiteral(" OR REPLACE"));
        return out;
    };
    const QString oldKeyword = routineKeyword(m_kind).isEmpty() ? keyword : routineKeyword(m_kind);
    const QString oldDatabase = m_database.isEmpty() ? current : m_database;
    // Names are compared without case, so changing `Foo` to `foo` counts as the same object; the
    // database is compared exactly. A change of kind, such as procedure to function, also counts
    // as a rename.
    const bool renamed =
        !m_name.isEmpty() && (m_name.compare(start.name, Qt::CaseInsensitive) != 0 ||
                              oldDatabase != database || oldKeyword != keyword);

    // Only the object the builder stands for is replaced: a new text, or one renamed to
    // another object, is created with a plain CREATE, which an existing object refuses.
    if (!m_replace || m_name.isEmpty() || renamed) {
        // A refused CREATE throws here, before the drop below, so the old object survives a failed
        // rename.
        send(named(start.name, false));
        if (m_replace && renamed)
            m_connection.execute(dropStatement(oldKeyword, oldDatabase, m_name));
        return;
    }
    if (m_useOrReplace) {
        send(named(start.name, true));
    } else if (!exists(keyword, database, start.name)) {
        // With no existing object there is nothing to protect, and the trial is skipped.
        send(named(start.name, false));
    } else {
        // A text that does not compile fails here, with the old object still in place.
        const QString temporary = temporaryName(start.name);
        send(named(temporary, false));
        // The trial object only proved that the text compiles; it goes before the real one is
        // touched.
        m_connection.execute(dropStatement(keyword, database, temporary));
        // The old text must be read before the drop, as it is the only means of bringing the
        // object back. Should reading fail, the exception leaves the old object in place.
        const QString oldText = loadRoutineSource(m_connection, keyword, database, start.name);
        m_connection.execute(dropStatement(keyword, database, start.name));
        try {
            send(named(start.name, false));
        } catch (const db::DbError&) {
            const RoutineStart oldStart =
                findRoutineStart(oldText, m_createdUnder && m_createdUnder->ansiQuotes());
            if (oldStart.found) {
                // An error while restoring is swallowed so that the caller receives the one its
                // own text caused, rethrown below.
                try {
                    m_connection.execute(
                        withName(oldText, oldStart, database, oldStart.name, false));
                } catch (const db::DbError&) {
                }
            }
            throw;
        }
    }
}

} // namespace calvenor::admin
