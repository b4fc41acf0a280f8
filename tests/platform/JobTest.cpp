#include "platform/Error.h"
#include "platform/Job.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace calvenor;

namespace {

// A job whose work blocks, as a statement on the server does, until its cancel hook frees it.
TEST(Job, CancelCallsTheHookAndFinishedComesOnceOnTheOwnersThread)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    std::atomic<int> hookCalls{0};
    std::atomic<bool> freed{false};
    Job job([&](Job& j) {
        j.setCancelHook([&] {
            ++hookCalls;
            freed = true;
        });
        j.reportProgress(1, 2, QStringLiteral("blocked"), true);
        while (!freed)
            QThread::yieldCurrentThread();
        j.setCancelHook(nullptr);
        if (j.isCancelled())
            throw Error(QStringLiteral("stopped"));
    });
    QStringList finished;
    QList<QThread*> threads;
    QObject::connect(&job, &Job::progress, &app,
                     [&](qint64 done, qint64 total, const QString& text) {
                         threads.append(QThread::currentThread());
                         EXPECT_EQ(done, 1);
                         EXPECT_EQ(total, 2);
                         EXPECT_EQ(text, QStringLiteral("blocked"));
                         job.cancel();
                     });
    QObject::connect(&job, &Job::finished, &app, [&](const QString& error) {
        threads.append(QThread::currentThread());
        finished.append(error);
        EXPECT_FALSE(job.isRunning());
        app.quit();
    });
    job.start();
    job.start(); // runs once
    EXPECT_TRUE(job.isRunning());
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    app.exec();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(finished, QStringList{"stopped"});
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(threads, (QList<QThread*>{app.thread(), app.thread()}));
    EXPECT_TRUE(job.isCancelled());
}

TEST(Job, DestroyingARunningJobCancelsAndWaits)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    int finished = 0;
    {
        Job job([&](Job& j) {
            started = true;
            while (!j.isCancelled())
                QThread::yieldCurrentThread();
            QThread::msleep(20); // the work still cleans up after it saw the cancel
            ended = true;
        });
        QObject::connect(&job, &Job::finished, &app, [&] { ++finished; });
        job.start();
        while (!started)
            QThread::yieldCurrentThread();
    }
    EXPECT_TRUE(ended);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 0);

    // A hook set after the cancel runs at once.
    int hookCalls = 0;
    Job idle([](Job&) {});
    idle.cancel();
    idle.setCancelHook([&] { ++hookCalls; });
    EXPECT_EQ(hookCalls, 1);
}

// A latch the test opens: work and hooks block on it as on a statement that is still running.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;

    void release()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    // False when nobody opened it within a minute; it then stays open, so a test of code that
    // waits where it should not fails instead of hanging.
    bool pass()
    {
        std::unique_lock lock(mutex);
        if (changed.wait_for(lock, std::chrono::minutes(1), [this] { return open; }))
            return true;
        open = true;
        return false;
    }
};

// cancel() hands the hook (a kill that opens a connection far away) to a helper thread and
// returns; the work still sees the flag at once, and clearing the hook waits for a hook that runs.
TEST(Job, CancelRunsTheHookOnAHelperThreadAndReturnsAtOnce)
{
    Gate hookMayEnd;
    std::atomic<bool> hookStarted{false};
    std::atomic<bool> hookEnded{false};
    std::atomic<QThread*> hookThread{nullptr};
    std::atomic<bool> clearedAfterHook{false};
    Job job([&](Job& j) {
        j.setCancelHook([&] {
            hookThread = QThread::currentThread();
            hookStarted = true;
            hookMayEnd.pass();
            hookEnded = true;
        });
        while (!j.isCancelled())
            QThread::yieldCurrentThread();
        while (!hookStarted)
            QThread::yieldCurrentThread();
        j.setCancelHook(nullptr); // waits for the running hook
        clearedAfterHook = bool(hookEnded);
    });
    job.start();
    job.cancel();
    EXPECT_FALSE(hookEnded); // the hook is still blocked: cancel() did not run it here
    EXPECT_TRUE(job.isCancelled());
    hookMayEnd.release();
    job.wait();
    EXPECT_TRUE(hookEnded);
    EXPECT_TRUE(clearedAfterHook);
    EXPECT_NE(hookThread.load(), QThread::currentThread());
}

// An owner that gives the work up names what to stop as it cancels: the hook runs on a helper,
// also when the job was cancelled before without one.
TEST(Job, CancelWithRunsItsHookOnAHelperThreadAfterAnEarlierCancel)
{
    std::atomic<bool> mayEnd{false};
    std::atomic<QThread*> hookThread{nullptr};
    Job job([&](Job&) {
        QElapsedTimer bound; // a hook that never comes fails below instead of hanging
        bound.start();
        while (!mayEnd && bound.elapsed() < 30000)
            QThread::yieldCurrentThread();
    });
    job.start();
    job.cancel(); // no hook: nothing to stop yet
    job.cancelWith([&] {
        hookThread = QThread::currentThread();
        mayEnd = true;
    });
    job.wait();
    EXPECT_NE(hookThread.load(), nullptr);
    EXPECT_NE(hookThread.load(), QThread::currentThread());
}

// A burst of cancels shares a few helper threads: the hooks wait their turn and all run once.
TEST(Job, ABurstOfCancelsRunsEveryHookOnceOnAFewThreads)
{
    constexpr int Jobs = 40;
    Gate hooksMayEnd;
    std::mutex mutex;
    int running = 0, mostAtOnce = 0, ran = 0;
    std::vector<std::unique_ptr<Job>> jobs;
    for (int i = 0; i < Jobs; ++i) {
        jobs.push_back(std::make_unique<Job>([](Job&) {}));
        jobs.back()->setCancelHook([&] {
            {
                std::lock_guard lock(mutex);
                mostAtOnce = std::max(mostAtOnce, ++running);
            }
            hooksMayEnd.pass();
            std::lock_guard lock(mutex);
            --running;
            ++ran;
        });
    }
    for (auto& job : jobs) {
        job->cancel();
        job->cancel(); // once is enough
    }
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(ran, 0); // every hook still blocked: none ran on this thread
    }
    hooksMayEnd.release();
    for (int i = 0; i < 6000; ++i) { // a minute at most
        {
            std::lock_guard lock(mutex);
            if (ran == Jobs)
                break;
        }
        QThread::msleep(10);
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(ran, Jobs);
    EXPECT_GE(mostAtOnce, 1);
    EXPECT_LE(mostAtOnce, 4);
}

// A detachable job destroyed while its work runs returns at once: the work is cancelled, ends
// later with a job that still answers, and nothing is emitted; waitForDetached waits for it.
TEST(Job, DestroyingARunningDetachableJobLeavesTheWorkToEndOnItsOwn)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    Gate workMayEnd;
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> ended{false};
    int emitted = 0;
    {
        auto* job = new Job([&](Job& j) {
            started = true;
            workMayEnd.pass();
            sawCancel = j.isCancelled();
            j.reportProgress(1, 1, QString(), true); // its owner is gone: goes nowhere
            j.setCancelHook([] {});                  // runs at once: cancelled
            j.setCancelHook(nullptr);
            ended = true;
        });
        job->setDetachable(true);
        QObject::connect(job, &Job::finished, &app, [&] { ++emitted; });
        QObject::connect(job, &Job::progress, &app, [&] { ++emitted; });
        job->start();
        while (!started)
            QThread::yieldCurrentThread();
        delete job; // the work is blocked: an ordinary job would wait here
    }
    EXPECT_FALSE(ended);
    workMayEnd.release();
    Job::waitForDetached();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(sawCancel);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(emitted, 0);
}

} // namespace
