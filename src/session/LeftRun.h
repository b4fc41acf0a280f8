#pragma once

#include <QObject>

#include <memory>

class QThread;

namespace calvenor::db {
class Query;
}

namespace calvenor::session {

class SessionQueue;

// Closes a query without waiting for the server: the rest of a result streamed on the
// session's connection is read and dropped on the session queue's worker, in its turn after the
// work queued before, and the query is taken (true; nothing of it reaches a window any more);
// other queries are closed at once and stay with the caller.
bool closeInBackground(SessionQueue& queue, std::unique_ptr<db::Query>& query);

// A run on the session's connection that its window gave up while the worker still runs: what
// the work uses stays here until the worker has ended; then the query is closed as above (the
// run may have left its result open) and the rest is freed. A child of the queue, so it goes
// with the session at the latest, after the session waited for the worker. GUI thread only.
//
//     if (auto* left = LeftRun::until(queue, job->worker())) {
//         left->hold(std::move(m_query));
//         m_query = ...;                       // the window goes on with a new one
//     }
//     job.reset();                             // a detachable job: returns at once
class LeftRun : public QObject
{
public:
    // Null when the worker has ended already: nothing of the work is left to keep.
    static LeftRun* until(SessionQueue& queue, QThread* worker);

    // Takes what the work uses; nothing of the query reaches a window any more.
    void hold(std::unique_ptr<db::Query> query, std::shared_ptr<void> kept = {});

private:
    explicit LeftRun(SessionQueue& queue);

    std::unique_ptr<db::Query> m_query;
    std::shared_ptr<void> m_kept;
};

} // namespace calvenor::session
