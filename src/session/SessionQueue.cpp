#include "session/SessionQueue.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Job.h"

namespace calvenor::session {

SessionQueue::SessionQueue(db::Connection& main, QObject* parent) : QObject(parent), m_main(main) {}

SessionQueue::~SessionQueue()
{
    for (const QPointer<Job>& job : m_waiting) {
        if (job)
            disconnect(job, nullptr, this, nullptr);
    }
    if (m_running)
        disconnect(m_running, nullptr, this, nullptr);
    // The connection may be gone already (a sibling of this queue): cancelAll released it.
}

void SessionQueue::enqueue(Job* job)
{
    m_waiting.emplace_back(job);
    connect(job, &QObject::destroyed, this, [this, job] { jobEnded(job); });
    connect(job, &Job::finished, this, [this, job] { jobEnded(job); });
    if (!m_running)
        startNext();
    else
        setHeld(true);
}

Job* SessionQueue::run(QObject* context, std::function<void(db::Connection&, Job&)> work,
                       std::function<void(const QString&)> done)
{
    db::Connection* main = &m_main;
    auto* job = new Job(
        [main, work = std::move(work)](Job& job) {
            job.setCancelHook([main] { main->cancelRunningStatement(); });
            try {
                work(*main, job);
            } catch (...) {
                job.setCancelHook(nullptr);
                throw;
            }
            job.setCancelHook(nullptr);
        },
        context);
    job->setDetachable(true);
    connect(job, &Job::finished, context, [job, done = std::move(done)](const QString& error) {
        job->deleteLater();
        if (!job->isCancelled() && done)
            done(error);
    });
    enqueue(job);
    return job;
}

bool SessionQueue::isBusy() const
{
    return !m_running.isNull() || m_workerLeft || !m_waiting.empty();
}

void SessionQueue::cancelAll()
{
    std::deque<QPointer<Job>> waiting;
    waiting.swap(m_waiting);
    for (const QPointer<Job>& job : waiting) {
        if (job) {
            disconnect(job, nullptr, this, nullptr);
            job->cancel(); // never starts; its owner sees isCancelled()
        }
    }
    if (m_running) {
        m_running->cancel();
        m_running->wait();
    }
    if (m_workerLeft && m_worker)
        m_worker->wait(); // cancelled when its job went
    m_workerLeft = false;
    m_worker = nullptr;
    // The running one's finished() still comes; nothing more starts after it.
    setHeld(false);
}

void SessionQueue::jobEnded(Job* job)
{
    if (job == m_current) {
        m_current = nullptr;
        m_running = nullptr;
        if (m_worker && !m_worker->isFinished()) {
            // A detachable job went with its window: its worker still has the connection.
            m_workerLeft = true;
            setHeld(true);
            return;
        }
        m_worker = nullptr;
        startNext();
        return;
    }
    // A waiting job went away.
    std::erase_if(m_waiting, [job](const QPointer<Job>& j) { return j.isNull() || j == job; });
    setHeld(isBusy());
}

void SessionQueue::startNext()
{
    if (m_workerLeft)
        return; // leftWorkerEnded starts it
    while (!m_waiting.empty() && !m_running) {
        QPointer<Job> next = m_waiting.front();
        m_waiting.pop_front();
        if (!next || next->isCancelled())
            continue;
        // A grid's stream is read here, on the grid's thread, before a worker sends anything.
        if (db::Query* owner = m_main.streamOwner()) {
            owner->drainStream();
            m_main.setStreamOwner(nullptr);
        }
        m_running = next;
        m_current = next.data();
        setHeld(true);
        next->start();
        m_worker = next->worker();
        connect(m_worker, &QThread::finished, this, &SessionQueue::leftWorkerEnded,
                Qt::QueuedConnection);
    }
    if (!m_running)
        setHeld(false);
}

void SessionQueue::leftWorkerEnded()
{
    if (!m_workerLeft || (m_worker && !m_worker->isFinished()))
        return;
    m_workerLeft = false;
    m_worker = nullptr;
    startNext();
}

void SessionQueue::setHeld(bool held)
{
    m_main.setHeldByWorker(held &&
                           (m_workerLeft || (!m_running.isNull() && !m_running->isCancelled())));
    if (held != m_busy) {
        m_busy = held;
        emit busyChanged(held);
    }
}

} // namespace calvenor::session
