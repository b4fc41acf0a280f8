#pragma once

#include "db/Connection.h"
#include "platform/Job.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace calvenor::session {

// Runs a program read on a reader connection of `session` (the main connection) as a Job, off
// the GUI thread, and hands its result to `done` on the thread of `context`:
//
//     readOnReader<QStringList>(session.connection(), this,
//         [](db::Connection& reader, Job&) { return db::queryFirstColumn(reader, sql); },
//         [this](QStringList names) { ... },                 // GUI thread
//         [this](const QString& error) { ... });             // optional
//
// The reader is lent for the read alone (it takes the session's database, sql_mode, character
// set and time zone first). The Job's cancel hook kills the running statement; the job is a
// detachable child of `context`: a window closed during the read cancels it and goes at once,
// the read ends on its own (its statement killed), its reader goes back to the pool and neither
// callback is called. `read` therefore holds nothing of the window: copies of what it needs.
// After cancel() neither callback is called either. `failed` gets the message of the Error the
// read threw; without it the error goes nowhere. Returns the running job (it deletes itself
// once it has finished).
template <typename Result>
Job* readOnReader(db::Connection& session, QObject* context,
                  std::function<Result(db::Connection& reader, Job& job)> read,
                  std::function<void(Result result)> done,
                  std::function<void(const QString& error)> failed = {})
{
    auto result = std::make_shared<std::optional<Result>>();
    QPointer<db::Connection> main(&session);
    auto* job = new Job(
        [main, read = std::move(read), result](Job& job) {
            if (!main || job.isCancelled())
                return;
            db::ReaderLease reader = main->lendReader();
            db::Connection* connection = reader.get();
            job.setCancelHook([connection] { connection->cancelRunningStatement(); });
            if (job.isCancelled()) { // a kill sent before the read would find nothing to stop
                job.setCancelHook(nullptr);
                return;
            }
            try {
                *result = read(*reader, job);
            } catch (...) {
                job.setCancelHook(nullptr);
                throw;
            }
            job.setCancelHook(nullptr); // before the reader goes back
        },
        context);
    job->setDetachable(true);
    QObject::connect(
        job, &Job::finished, context,
        [job, result, done = std::move(done), failed = std::move(failed)](const QString& error) {
            job->deleteLater();
            if (job->isCancelled())
                return;
            if (!error.isEmpty()) {
                if (failed)
                    failed(error);
            } else if (*result) {
                done(std::move(**result));
            }
        });
    job->start();
    return job;
}

} // namespace calvenor::session
