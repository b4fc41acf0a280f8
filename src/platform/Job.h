#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class QThread;

namespace calvenor {

// Long work on a worker thread of its own, so the thread that owns the job (the GUI thread)
// never waits for it:
//
//     auto* job = new Job([](Job& job) {
//         ...                                   // worker thread; an Error thrown ends the work
//         job.reportProgress(done, total);      // throttled
//         if (job.isCancelled()) return;
//     }, owner);
//     connect(job, &Job::finished, owner, [](const QString& error) { ... });
//     job->start();
//
// Signals come to receivers of the job's own thread queued: progress at most about ten times a
// second (forced steps always), finished exactly once, after the work returned and the worker
// ended ("" when it ran through, else the message of the Error it threw). A job destroyed while
// running is cancelled and waited for; its finished() then never comes.
//
// cancel() is safe from any thread: it sets the flag that the work polls between its steps and
// calls the cancel hook, which stops what the work is blocked in (a statement on the server:
// Connection::cancelRunningStatement). The work may set and clear the hook itself around such a
// call; the hook runs under the job's lock, so clearing it waits for a hook that is running, and
// a hook set after cancel() runs at once.
//
// Do not delete a job from a slot of its own signals: deleteLater() it.
class Job : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<void(Job& job)>;

    explicit Job(Work work, QObject* parent = nullptr);
    ~Job() override;

    void setCancelHook(std::function<void()> hook);

    // Starts the work once; later calls do nothing.
    void start();
    void cancel();
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // Started and finished() not emitted yet.
    bool isRunning() const;
    // Blocks until the worker has ended (finished() still comes through the event loop). For
    // owners that must have the work's results at once; the work must be near its end
    // (cancelled) or short.
    void wait();

    // --- for the work, on the worker thread ---
    // True when a progress report is due: at the first call, about 100 ms after the last one
    // that returned true, or always when forced. Work with its own progress signal asks this.
    bool progressDue(bool force = false);
    // Emits progress when it is due.
    void reportProgress(qint64 done, qint64 total, const QString& text = QString(),
                        bool force = false);

signals:
    // `total` is 0 when unknown.
    void progress(qint64 done, qint64 total, const QString& text);
    void finished(const QString& error);

private:
    void run();
    void workEnded();

    Work m_work;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_hookMutex;
    std::function<void()> m_cancelHook;
    QString m_error;               // written by the worker, read after it ended
    bool m_finished = false;       // finished() emitted (owner's thread)
    QElapsedTimer m_sinceProgress; // worker thread only
};

} // namespace calvenor
