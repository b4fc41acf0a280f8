#include "platform/Job.h"

#include "platform/Error.h"
#include "platform/WorkEnd.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <latch>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace calvenor {

namespace detail {

// Counted down by the worker when the work has returned.
struct WorkEndState
{
    std::latch returned{1};
};

// What the owner's Job and the Job its work sees share.
struct JobCore
{
    Job::Work work;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> hookPosted{false}; // the helper threads have it in their line
    std::mutex hookMutex;                // guards the three below
    std::function<void()> hook;
    bool hookRan = false;
    std::mutex ownerMutex; // guards owner
    Job* owner = nullptr;  // the owner's Job while it exists
    QString error;         // written by the worker, read after it ended
    std::shared_ptr<WorkEndState> end = std::make_shared<WorkEndState>();
};

} // namespace detail

namespace {

using detail::JobCore;

constexpr qint64 ProgressInterval = 100; // ms: about ten reports a second
// Hooks open a connection and wait for the server: a burst of cancels shares a few threads.
constexpr size_t MaxHookThreads = 4;

void runHook(JobCore& core)
{
    std::lock_guard lock(core.hookMutex);
    if (core.hook && !core.hookRan) {
        core.hookRan = true;
        core.hook();
    }
}

// Runs the hooks of cancelled jobs, in the order they were cancelled, on at most MaxHookThreads
// threads of its own.
class HookRunner
{
public:
    static HookRunner& instance()
    {
        static HookRunner runner;
        return runner;
    }

    ~HookRunner()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_line.clear(); // the program ends: what is not sent yet stays unsent
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void post(std::shared_ptr<JobCore> core)
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_line.push_back(std::move(core));
        if (m_idle == 0 && m_threads.size() < MaxHookThreads)
            m_threads.emplace_back([this] { serve(); });
        m_changed.notify_one();
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_changed.wait(lock, [this] { return m_stopping || !m_line.empty(); });
            --m_idle;
            if (m_stopping)
                return;
            std::shared_ptr<JobCore> core = std::move(m_line.front());
            m_line.pop_front();
            lock.unlock();
            runHook(*core);
            core.reset();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<JobCore>> m_line;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;
    bool m_stopping = false;
};

// The works that run, by their worker: entered before a worker starts, left when its work has
// returned.
std::mutex runningMutex;
std::unordered_map<const QThread*, std::shared_ptr<JobCore>> runningWorks;

void workStarts(const QThread* worker, std::shared_ptr<JobCore> core)
{
    std::lock_guard lock(runningMutex);
    runningWorks[worker] = std::move(core);
}

void workReturned(const QThread* worker, detail::WorkEndState& end)
{
    {
        std::lock_guard lock(runningMutex);
        runningWorks.erase(worker);
    }
    end.returned.count_down();
}

// Workers of detachable jobs whose owner went while they ran (owner's thread).
std::mutex detachedMutex;
std::vector<QPointer<QThread>> detachedWorkers;

} // namespace

Job::Job(Work work, QObject* parent) : QObject(parent), m_core(std::make_shared<JobCore>())
{
    m_core->work = std::move(work);
    m_core->owner = this;
    m_owner = true;
}

Job::Job(std::shared_ptr<JobCore> core) : m_core(std::move(core)) {}

Job::~Job()
{
    if (m_owner) {
        std::lock_guard lock(m_core->ownerMutex);
        m_core->owner = nullptr;
    }
    if (!m_thread)
        return;
    cancel();
    if (m_detachable && !m_finished) {
        leaveWorker();
        return;
    }
    m_thread->wait();
    delete m_thread;
}

void Job::leaveWorker()
{
    QThread* thread = m_thread;
    m_thread = nullptr;
    // Connected before asking, so an end between the two is not missed.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished()) {
        thread->wait();
        delete thread;
        return;
    }
    static std::once_flag atExit;
    std::call_once(atExit, [] { qAddPostRoutine(&Job::waitForDetached); });
    std::lock_guard lock(detachedMutex);
    std::erase_if(detachedWorkers, [](const QPointer<QThread>& t) { return t.isNull(); });
    detachedWorkers.emplace_back(thread);
}

void Job::waitForDetached()
{
    std::vector<QPointer<QThread>> workers;
    {
        std::lock_guard lock(detachedMutex);
        workers.swap(detachedWorkers);
    }
    for (const QPointer<QThread>& worker : workers) {
        if (worker) {
            worker->wait();
            delete worker.data();
        }
    }
}

void Job::setCancelHook(std::function<void()> hook)
{
    std::lock_guard lock(m_core->hookMutex);
    m_core->hook = std::move(hook);
    m_core->hookRan = false;
    if (m_core->hook && isCancelled()) {
        m_core->hookRan = true;
        m_core->hook();
    }
}

bool Job::hasCancelHook() const
{
    std::lock_guard lock(m_core->hookMutex);
    return bool(m_core->hook);
}

void Job::start()
{
    if (m_thread || !m_owner)
        return;
    m_thread = QThread::create([core = m_core] { run(core); });
    workStarts(m_thread, m_core);
    // QThread::finished comes from the ending worker; queued to this object's thread.
    connect(m_thread, &QThread::finished, this, &Job::workEnded, Qt::QueuedConnection);
    m_thread->start();
}

void Job::cancel()
{
    m_core->cancelled.store(true, std::memory_order_release);
    if (!m_core->hookPosted.exchange(true))
        HookRunner::instance().post(m_core);
}

void Job::cancelWith(std::function<void()> hook)
{
    {
        std::lock_guard lock(m_core->hookMutex);
        m_core->hook = std::move(hook);
        m_core->hookRan = false;
    }
    m_core->cancelled.store(true, std::memory_order_release);
    m_core->hookPosted.store(true);
    HookRunner::instance().post(m_core);
}

bool Job::isCancelled() const
{
    return m_core->cancelled.load(std::memory_order_acquire);
}

bool Job::isRunning() const
{
    return m_thread && !m_finished;
}

void Job::wait()
{
    if (m_thread)
        m_thread->wait();
}

bool Job::progressDue(bool force)
{
    if (!force && m_sinceProgress.isValid() && m_sinceProgress.elapsed() < ProgressInterval)
        return false;
    m_sinceProgress.start();
    return true;
}

void Job::reportProgress(qint64 done, qint64 total, const QString& text, bool force)
{
    if (!progressDue(force))
        return;
    std::lock_guard lock(m_core->ownerMutex);
    if (m_core->owner)
        emit m_core->owner->progress(done, total, text);
}

void Job::run(const std::shared_ptr<JobCore>& core)
{
    {
        Job job(core);
        try {
            core->work(job);
        } catch (const Error& e) {
            core->error = e.message();
        } catch (const std::exception& e) {
            core->error = QString::fromUtf8(e.what());
        }
    }
    {
        std::lock_guard lock(core->hookMutex);
        core->hook = nullptr; // what it stopped is gone with the work
    }
    workReturned(QThread::currentThread(), *core->end);
}

void Job::workEnded()
{
    if (m_finished)
        return;
    m_thread->wait();
    m_finished = true;
    emit finished(m_core->error);
}

void WorkEnd::wait() const
{
    if (!m_state)
        return;
    m_state->returned.wait();
}

WorkEnd WorkEnd::of(const QThread* worker)
{
    std::lock_guard lock(runningMutex);
    const auto it = runningWorks.find(worker);
    return it != runningWorks.end() ? WorkEnd(it->second->end) : WorkEnd();
}

std::vector<WorkEnd> WorkEnd::ofCancelled()
{
    std::vector<WorkEnd> out;
    std::lock_guard lock(runningMutex);
    for (const auto& [worker, core] : runningWorks) {
        if (core->cancelled.load(std::memory_order_acquire))
            out.emplace_back(core->end);
    }
    return out;
}

} // namespace calvenor
