#include "platform/Error.h"
#include "platform/Job.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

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

} // namespace
