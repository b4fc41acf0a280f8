#pragma once

#include "db/Connection.h"
#include "platform/Job.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace calvenor::admin {

// A window's read of the server in the background. `read` runs on a Job's worker thread with a
// reader connection lent by the session's connection (it has taken the session's database,
// sql_mode, character set and time zone; literals are made with its quoteString); then `done`
// gets the result on the context's thread, or `failed` the message of the error it threw.
//
// The job is a child of the context (the window): a window closed during the read stops it (the
// running statement is killed) and neither callback comes; job->cancel() does the same. The job
// deletes itself once it has ended.
template <typename Result>
Job* readInBackground(db::Connection& session, QObject* context,
                      std::function<Result(db::Connection& reader, Job& job)> read,
                      std::function<void(Result)> done,
                      std::function<void(const QString& error)> failed = {})
{
    auto result = std::make_shared<std::optional<Result>>();
    auto* job = new Job(
        [&session, read = std::move(read), result](Job& job) {
            db::ReaderLease reader = session.lendReader();
            struct ClearHook
            {
                Job& job;
                ~ClearHook() { job.setCancelHook(nullptr); }
            } clearHook{job};
            db::Connection* lent = reader.get();
            job.setCancelHook([lent] { lent->cancelRunningStatement(); });
            if (!job.isCancelled())
                result->emplace(read(*reader, job));
        },
        context);
    QObject::connect(
        job, &Job::finished, context,
        [job, result, done = std::move(done), failed = std::move(failed)](const QString& error) {
            job->deleteLater();
            if (job->isCancelled())
                return;
            if (!error.isEmpty()) {
                if (failed)
                    failed(error);
            } else if (result->has_value()) {
                done(std::move(**result));
            }
        });
    job->start();
    return job;
}

} // namespace calvenor::admin
