#include "platform/Job.h"

#include "platform/Error.h"

#include <QThread>

namespace calvenor {

namespace {

constexpr qint64 ProgressInterval = 100; // ms: about ten reports a second

} // namespace

Job::Job(Work work, QObject* parent) : QObject(parent), m_work(std::move(work)) {}

Job::~Job()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

void Job::setCancelHook(std::function<void()> hook)
{
    std::lock_guard lock(m_hookMutex);
    m_cancelHook = std::move(hook);
    if (m_cancelHook && isCancelled())
        m_cancelHook();
}

void Job::start()
{
    if (m_thread)
        return;
    m_thread = QThread::create([this] { run(); });
    // QThread::finished comes from the ending worker; queued to this object's thread.
    connect(m_thread, &QThread::finished, this, &Job::workEnded, Qt::QueuedConnection);
    m_thread->start();
}

void Job::cancel()
{
    m_cancelled.store(true, std::memory_order_release);
    std::lock_guard lock(m_hookMutex);
    if (m_cancelHook)
        m_cancelHook();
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
    if (progressDue(force))
        emit progress(done, total, text);
}

void Job::run()
{
    try {
        m_work(*this);
    } catch (const Error& e) {
        m_error = e.message();
    } catch (const std::exception& e) {
        m_error = QString::fromUtf8(e.what());
    }
    std::lock_guard lock(m_hookMutex);
    m_cancelHook = nullptr; // what it stopped is gone with the work
}

void Job::workEnded()
{
    if (m_finished)
        return;
    m_thread->wait();
    m_finished = true;
    emit finished(m_error);
}

} // namespace calvenor
