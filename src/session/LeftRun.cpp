/*
 * Gets rid of queries whose results nobody wants any more without blocking the GUI thread. LeftRun
 * keeps a query while its worker runs and passes it to closeInBackground when the worker has
 * finished; that function either closes it on the spot or hands it to a job on the session queue.
 */
#include "session/LeftRun.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Job.h"
#include "session/SessionQueue.h"

#include <QThread>

namespace calvenor::session {

bool closeInBackground(SessionQueue& queue, std::unique_ptr<db::Query>& query)
{
    if (!query)
        return false;
    db::Connection* streaming = query->streamConnection();
    if (!streaming || streaming->isReader()) {
        query->close(); // nothing of it is read from the server
        return false;
    }
    db::Query* closing = query.release();
    // Cut off before the job is queued, because close() later runs on the worker and must not
    // signal a window.
    closing->disconnect();
    closing->blockSignals(true);
    auto* job = new Job(
        [closing](Job& job) {
            if (!job.isCancelled())
                closing->close();
        },
        &queue);
    closing->setParent(job); // goes with the job, on this thread
    QObject::connect(job, &Job::finished, job, &QObject::deleteLater);
    queue.enqueue(job, closing);
    return true;
}

LeftRun::LeftRun(SessionQueue& queue) : QObject(&queue) {}

LeftRun* LeftRun::until(SessionQueue& queue, QThread* worker)
{
    if (!worker)
        return nullptr;
    auto* left = new LeftRun(queue);
    // Connected before asking, so an end between the two is not missed.
    connect(worker, &QThread::finished, left, [left, &queue] {
        closeInBackground(queue, left->m_query);
        left->deleteLater();
    });
    // If the worker ended before this check, the call may already be queued; deleting left drops
    // it along with the connection.
    if (worker->isFinished()) {
        delete left;
        return nullptr;
    }
    return left;
}

void LeftRun::hold(std::unique_ptr<db::Query> query, std::shared_ptr<void> kept)
{
    // A null query is allowed; closeInBackground then returns at its first check.
    if (query) {
        query->disconnect();
        query->blockSignals(true);
    }
    m_query = std::move(query);
    m_kept = std::move(kept);
}

} // namespace calvenor::session
