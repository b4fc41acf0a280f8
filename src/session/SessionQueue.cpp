#include "session/SessionQueue.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "platform/WorkEnd.h"

namespace calvenor::session {

SessionQueue::SessionQueue(db::Connection& main, QObject* parent) : QObject(parent), m_main(main) {}

SessionQueue::~SessionQueue()
{
    for (const Waiting& waiting : m_waiting) {
        if (waiting.job)
            disconnect(waiting.job, nullptr, this, nullptr);
    }
    if (m_running)
        disconnect(m_running, nullptr, this, nullptr);
    // The connection may be gone already (a sibling of this queue): cancelAll released it.
}

void SessionQueue::enqueue(Job* job, const db::Query* endsStream)
{
    m_waiting.push_back({job, endsStream});
    connect(job, &QObject::destroyed, this, [this, job] { jobEnded(job); });
    connect(job, &Job::finished, this, [this, job] { jobEnded(job); });
    if (!m_running)
        startNext();
    else
        setHeld(true);
}

namespace {
// The property of a job that says what it does, for the user (run()'s `what`).
constexpr char WorkProperty[] = "calvenorWork";
} // namespace

Job* SessionQueue::run(QObject* context, std::function<void(db::Connection&, Job&)> work,
                       std::function<void(const QString&)> done, const QString& what)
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
    if (!what.isEmpty())
        job->setProperty(WorkProperty, what);
    connect(job, &Job::finished, context, [job, done = std::move(done)](const QString& error) {
        job->deleteLater();
        if (!job->isCancelled() && done)
            done(error);
    });
    enqueue(job);
    return job;
}

QStringList SessionQueue::waitingWork() const
{
    QStringList out;
    for (const Waiting& w : m_waiting) {
        if (w.job) {
            const QString what = w.job->property(WorkProperty).toString();
            if (!what.isEmpty())
                out.append(what);
        }
    }
    return out;
}

bool SessionQueue::runningStopsOnCancel() const
{
    return m_running && m_running->hasCancelHook();
}

bool SessionQueue::isBusy() const
{
    return !m_running.isNull() || m_workerLeft || !m_waiting.empty();
}

std::vector<WorkEnd> SessionQueue::stopAll()
{
    std::deque<Waiting> waiting;
    waiting.swap(m_waiting);
    for (const Waiting& w : waiting) {
        if (Job* job = w.job) {
            disconnect(job, nullptr, this, nullptr);
            job->cancel(); // never starts; its owner sees isCancelled()
        }
    }
    if (m_running)
        m_running->cancel(); // its finished() still comes; nothing starts after it
    m_stopped = true;
    setHeld(isBusy());
    std::vector<WorkEnd> ends;
    if (m_worker && !m_worker->isFinished())
        ends.push_back(WorkEnd::of(m_worker)); // the running job's, or that of one that went
    return ends;
}

void SessionQueue::resume()
{
    m_stopped = false;
    startNext();
    setHeld(isBusy());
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
    std::erase_if(m_waiting, [job](const Waiting& w) { return w.job.isNull() || w.job == job; });
    setHeld(isBusy());
}

void SessionQueue::startNext()
{
    if (m_workerLeft || m_stopped)
        return; // leftWorkerEnded, or resume(), starts it
    while (!m_waiting.empty() && !m_running) {
        const Waiting next = m_waiting.front();
        if (!next.job || next.job->isCancelled()) {
            m_waiting.pop_front();
            continue;
        }
        db::Query* owner = m_main.streamOwner();
        if (owner && owner != next.endsStream) {
            startRestRead(owner); // the job waits for it
            return;
        }
        m_waiting.pop_front();
        m_running = next.job;
        m_current = next.job.data();
        setHeld(true);
        next.job->start();
        m_worker = next.job->worker();
        connect(m_worker, &QThread::finished, this, &SessionQueue::leftWorkerEnded,
                Qt::QueuedConnection);
    }
    if (!m_running)
        setHeld(false);
}

// A grid's result still streams on the connection: a worker reads its rest into memory, then
// the grid's query takes those rows here, on its own thread, and the waiting job starts.
void SessionQueue::startRestRead(db::Query* owner)
{
    db::Connection* main = &m_main;
    owner->beginRestRead();
    auto* job = new Job(
        [main, owner](Job& job) {
            job.setCancelHook([main] { main->cancelRunningStatement(); });
            owner->readRestDetached(job.isCancelled());
            job.setCancelHook(nullptr);
        },
        this);
    QPointer<db::Query> query(owner);
    connect(job, &Job::finished, this, [this, job, query] {
        job->deleteLater();
        if (query && !job->isCancelled()) {
            try {
                query->fetchAllRows(); // from memory; the grid shows them as after any drain
            } catch (const Error&) {
                // The error of the result ends it; the connection's handler has shown it.
            }
        }
        if (query && m_main.streamOwner() == query.data())
            m_main.setStreamOwner(nullptr); // its rest is read: nothing of it is left to send
        jobEnded(job);
    });
    m_running = job;
    m_current = job;
    setHeld(true);
    job->start();
    m_worker = job->worker();
    connect(m_worker, &QThread::finished, this, &SessionQueue::leftWorkerEnded,
            Qt::QueuedConnection);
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
    // While the session closes, the connection is held for the close.
    m_main.setHeldByWorker(m_stopped || (held && (m_workerLeft || (!m_running.isNull() &&
                                                                   !m_running->isCancelled()))));
    if (held != m_busy) {
        m_busy = held;
        emit busyChanged(held);
    }
}

} // namespace calvenor::session
