#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace calvenor {

namespace detail {
struct JobCore;
}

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
// running is cancelled; its finished() then never comes. An ordinary job is waited for there; a
// detachable one (setDetachable) is not: its work ends on its own, later, and must therefore
// hold nothing of the object that owned the job. The Job that the work is handed stays valid
// for the whole work either way.
//
// cancel() is safe from any thread and returns at once: it sets the flag that the work polls
// between its steps and has the cancel hook run on a helper thread (a few are shared by every
// job of the program). The hook stops what the work is blocked in (a statement on the server:
// Connection::cancelRunningStatement, which opens a connection and sends KILL QUERY). The work
// sets and clears the hook itself around such a call; the hook runs under the job's lock, so
// clearing it waits for a hook that is running, and a hook cleared before its turn does not
// run. A hook set after cancel() runs at once, on the thread that sets it. Each hook runs once
// at most.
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
    // A cancel hook is set: cancelling stops the work's waiting on others (a statement) itself.
    bool hasCancelHook() const;

    // A detachable job destroyed while it runs returns at once: the work is cancelled and left
    // to end on its own worker; nothing is emitted any more. Set it before the job is destroyed.
    void setDetachable(bool detachable) { m_detachable = detachable; }
    // Waits until the worker of every detachable job destroyed while running has ended (the
    // program's exit, a session that closes). Their work is cancelled, so this is short. Owner
    // thread only; the application calls it as it ends.
    static void waitForDetached();

    // Starts the work once; later calls do nothing.
    void start();
    void cancel();
    // Cancels with `hook` as the cancel hook, run on a helper thread even when the job was
    // cancelled before (a hook set after cancel() would run on the calling thread): for an owner
    // that learns only when it gives the work up what to stop.
    void cancelWith(std::function<void()> hook);
    bool isCancelled() const;
    // Started and finished() not emitted yet.
    bool isRunning() const;
    // Blocks until the worker has ended (finished() still comes through the event loop). For
    // owners that must have the work's results at once; the work must be near its end
    // (cancelled) or short.
    void wait();
    // The worker thread while it runs (nullptr before start()); it ends on its own after a
    // detachable job was destroyed. For owners that must know when a worker has let go of what
    // it used (QThread::finished).
    QThread* worker() const { return m_thread; }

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
    // The job as its work sees it, on the worker: shares the state, outlives a detached owner.
    explicit Job(std::shared_ptr<detail::JobCore> core);
    static void run(const std::shared_ptr<detail::JobCore>& core);
    void workEnded();
    void leaveWorker();

    std::shared_ptr<detail::JobCore> m_core;
    QThread* m_thread = nullptr;
    bool m_owner = false; // the owner's job, not the one its work is handed
    bool m_detachable = false;
    bool m_finished = false;       // finished() emitted (owner's thread)
    QElapsedTimer m_sinceProgress; // worker thread only
};

} // namespace calvenor
