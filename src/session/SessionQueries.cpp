/*
 * Runs SQL for a session in two ways. The synchronous helpers work on the calling thread and turn
 * a thrown Error into a closed data set, an empty text or false. The two helpers with a `done`
 * callback return at once and leave the statement to a job, on the session's queue or on a reader
 * connection. A statement the reader could not run moves on to the queue, so one call may pass
 * through both.
 */
#include "session/SessionQueries.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "session/AppTexts.h"
#include "platform/Job.h"
#include "session/ReaderJob.h"
#include "session/ServerRoutines.h"
#include "session/SessionQueue.h"

#include <QPointer>
#include "session/Session.h"

namespace calvenor::session {

namespace {

// A query on the session's connection over the whole text; every row is read at open, on a
// reader connection, so a result an SQL editor streams on the session's own stays as it is.
std::unique_ptr<db::Query> newQuery(Session& session, const QString& sql)
{
    auto query = std::make_unique<db::Query>(&session.connection());
    query->setMacroCheck(false);
    query->setFetchAll(true);
    query->setStreamOnReader(true);
    query->setSql(sql);
    return query;
}

std::unique_ptr<db::Query> openQuietly(std::unique_ptr<db::Query> query)
{
    // The same query comes back on either path, so the pointer is not null even after a failure;
    // callers tell a failure by the closed state.
    try {
        query->open();
    } catch (const Error&) {
        query->close(); // the caller sees a closed data set without rows
    }
    return query;
}

} // namespace

std::unique_ptr<db::Query> openQuery(Session& session, const QString& SQL)
{
    return openQuietly(newQuery(session, SQL));
}

std::unique_ptr<db::Query> openQueryBoolean(Session& session, const QString& SQL,
                                            bool EnableBoolean)
{
    auto query = newQuery(session, SQL);
    // Has to come before openQuietly, which already reads every row.
    query->setTinyIntAsBoolean(EnableBoolean);
    return openQuietly(std::move(query));
}

std::unique_ptr<db::Query> openQueryWith(Session& session, const QString& SQL,
                                         const QString& Suffix)
{
    // Nothing is put between the parts: "SELECT 1" with "LIMIT 1" would become "SELECT 1LIMIT 1",
    // so one of them must bring the space.
    return openQuietly(newQuery(session, SQL + Suffix));
}

QString queryValue(Session& session, const QString& SQL, const QString& ParamName1,
                   const QString& ParamName2, const QString& Value1, const QString& Value2,
                   int fieldIndex)
{
    try {
        auto query = newQuery(session, SQL);
        query->setParamCheck(true);
        // Value1 alone decides: when it is empty, a filled Value2 is not set either, while an
        // empty Value2 is set beside a filled Value1.
        if (!Value1.isEmpty()) {
            query->setParam(ParamName1, Value1);
            query->setParam(ParamName2, Value2);
        }
        query->open();
        // Checked before eof(), so a wrong column is an error even without rows. With 2 columns, 0
        // and 1 pass; 2 throws, and the handler below shows it and returns an empty text.
        if (fieldIndex < 0 || fieldIndex >= query->fieldCount())
            throw Error(appText(AppText::ListIndexOutOfBounds).arg(fieldIndex));
        return query->eof() ? QString() : query->text(fieldIndex);
    } catch (const Error& e) {
        session.showError(e);
        return {};
    }
}

bool executeSQL(Session& session, const QString& SQL)
{
    try {
        executeBesideStreams(session.connection(), SQL);
        return true;
    } catch (const Error& e) {
        session.showError(e);
        return false;
    }
}

bool executeSQLInUtf8(Session& session, const std::function<QString()>& build)
{
    try {
        session.connection().executeInUtf8(build);
        return true;
    } catch (const Error& e) {
        session.showError(e);
        return false;
    }
}

void executeInSession(Session& session, QObject* context, const QString& SQL,
                      std::function<void(bool)> done)
{
    Session* owner = &session;
    // The trailing SQL is the job's description, which waitingWork() lists while the job waits. An
    // empty error text means success.
    session.queue().run(
        context, [SQL](db::Connection& main, Job&) { main.execute(SQL); },
        [owner, done = std::move(done)](const QString& error) {
            if (!error.isEmpty())
                owner->showError(error);
            if (done)
                done(error.isEmpty());
        },
        SQL);
}

void executeBesideSession(Session& session, QObject* context, const QString& SQL,
                          std::function<void(bool)> done)
{
    Session* owner = &session;
    // The context may be gone when the reader answers, and the job queued as a fallback needs it
    // as its parent.
    QPointer<QObject> alive(context);
    // Three outcomes: true ends with done(true), false is no error but sends the statement to the
    // queue, and an error is shown and ends with done(false). `done` is copied into both callbacks
    // because either may be the one that runs.
    readOnReader<bool>(
        session.connection(), context,
        [SQL](db::Connection& reader, Job&) { return executeOnReader(reader, SQL); },
        [owner, alive, SQL, done](bool ran) {
            if (ran) {
                if (done)
                    done(true);
            } else if (alive) {
                executeInSession(*owner, alive, SQL, done);
            }
        },
        [owner, done](const QString& error) {
            owner->showError(error);
            if (done)
                done(false);
        });
}

void fillMacroValues(Session& session, db::Query& query)
{
    for (const QString& name : query.macroNames())
        query.setMacro(name, session.askParameterValue(name));
}

} // namespace calvenor::session
