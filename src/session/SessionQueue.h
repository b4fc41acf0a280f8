#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <deque>
#include <functional>
#include <vector>

namespace calvenor {
class Job;
class WorkEnd;
} // namespace calvenor

namespace calvenor::db {
class Connection;
class Query;
} // namespace calvenor::db

namespace calvenor::session {

// The one user of the session's main connection: work on the user's session (editor runs,
// USE, drops from the navigator) runs as jobs, one at a time, in the order they were queued,
// each on its worker thread. The GUI thread never sends on the connection meanwhile: while a
// job runs, a statement the GUI thread sends on it fails at once with "The connection is busy
// with another statement" instead of being sent beside the job.
//
// A queued job belongs to whoever queued it: destroying it takes it out of the line; when it
// runs, it is cancelled and, as a Job does, waited for, or for a detachable one (those of run())
// left to end on its own: the next job starts once its worker has let go of the connection. Before
// a job starts, a result that a grid still streams on the connection is read to its end by a job
// of the queue's own, on its worker: the rows go to the grid's query on the GUI thread, so the
// GUI thread never reads from the server and the next job's worker never touches a grid's rows.
class SessionQueue : public QObject
{
    Q_OBJECT
public:
    explicit SessionQueue(db::Connection& main, QObject* parent = nullptr);
    ~SessionQueue() override;

    // Queues a job that has not started; it starts after every job queued before it.
    // `endsStream`: the job's work itself ends that query's stream first (closes or reopens it
    // on its worker), so the queue does not read its rest ahead of it.
    void enqueue(Job* job, const db::Query* endsStream = nullptr);
    // Queues `work` on the main connection; `done` gets "" or the error's message on the
    // thread of `context`, unless the job was cancelled. The job is a detachable child of
    // `context`: `work` holds nothing of the window, only copies of what it needs.
    // `what`: the work in the user's words (a statement), for the work the user asked for and
    // was promised (a confirmed drop): a close before it started tells the user it was not done.
    Job* run(QObject* context, std::function<void(db::Connection& main, Job& job)> work,
             std::function<void(const QString& error)> done = {}, const QString& what = {});
    // What the jobs that wait (not started yet) do, those that were given a `what`, in order.
    QStringList waitingWork() const;
    // The running job's cancel stops its statement itself (its cancel hook kills it).
    bool runningStopsOnCancel() const;

    // A job runs or waits.
    bool isBusy() const;
    // The session closes: the running job and the waiting ones are cancelled, nothing starts
    // until resume(), and the connection refuses statements sent from its own thread meanwhile.
    // Returns at once, with the end of the work that may still use the connection (none when
    // no worker has it).
    std::vector<WorkEnd> stopAll();
    // The connection closed: jobs queued from now on start as usual.
    void resume();

signals:
    void busyChanged(bool busy);

private:
    void startNext();
    void startRestRead(db::Query* owner);
    void jobEnded(Job* job);
    void setHeld(bool held);
    void leftWorkerEnded();

    db::Connection& m_main;
    QPointer<Job> m_running;
    Job* m_current = nullptr;   // the running job, also once it is gone
    QPointer<QThread> m_worker; // the running job's worker
    bool m_workerLeft = false;  // the running job went; its worker still ends its work
    struct Waiting
    {
        QPointer<Job> job;
        const db::Query* endsStream = nullptr;
    };
    std::deque<Waiting> m_waiting;
    bool m_busy = false;
    bool m_stopped = false; // stopAll: nothing starts
};

} // namespace calvenor::session
