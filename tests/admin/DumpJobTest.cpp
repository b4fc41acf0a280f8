/*
 * Runs a dump as a background job against a live server and checks three ways it can end:
 * completion, cancellation and destruction while running. One table of 100000 rows gives the job
 * enough work to be interrupted. runJob connects the signals, starts the job and spins the
 * application's event loop until finished() arrives. The jobs share one output path, so they must
 * run one after another.
 */
#include "admin/DumpJob.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::admin;

namespace {

// Runs the job to its end in an event loop; returns what finished() said.
QString runJob(QCoreApplication& app, DumpJob& job, int* progressCalls = nullptr,
               bool cancelAtOnce = false)
{
    // Differs from both the empty text of success and the cancel message, so a loop ended by the
    // timer fails the caller's comparison.
    QString error = QStringLiteral("<not finished>");
    QObject::connect(&job, &DumpJob::progress, &app, [&](const QString&, int, int, int) {
        EXPECT_EQ(QThread::currentThread(), app.thread());
        if (progressCalls)
            ++*progressCalls;
    });
    QObject::connect(&job, &DumpJob::finished, &app, [&](const QString& e) {
        error = e;
        app.quit();
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    job.start();
    if (cancelAtOnce)
        job.cancel();
    app.exec();
    return error;
}

TEST(DumpJob, DumpsInAWorkerThreadAndCancels)
{
    CALVENOR_REQUIRE_SERVER();
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    test::TestDatabase db(QStringLiteral("dump_job"));
    // seq_1_to_100000 is a virtual table of MariaDB's Sequence engine, so one statement fills the
    // rows.
    db.execAll({QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(100))"),
                QStringLiteral("INSERT INTO t SELECT seq, REPEAT('z', 80) FROM seq_1_to_100000")});
    db::ConnectionParams params = test::serverParams();
    params.database = db.name();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.sql"));

    DumpWriter settings;
    settings.options().GenerateHeader = false;
    {
        DumpJob job(params, settings, path);
        int calls = 0;
        EXPECT_EQ(runJob(app, job, &calls), QString());
        EXPECT_GE(calls, 1);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The row with the highest id shows that the script reaches the end of the table.
        EXPECT_TRUE(file.readAll().contains("  (100000, 'zzz"));
        // Clears the path, so that the existence checks below speak of the later jobs.
        file.remove();
    }
    {
        DumpJob job(params, settings, path);
        EXPECT_EQ(runJob(app, job, nullptr, true), QStringLiteral("The dump was cancelled."));
        EXPECT_FALSE(QFile::exists(path));
    }
    {
        // Destroying a running job stops it and waits.
        DumpJob job(params, settings, path);
        // No event loop runs in this block, so the destructor has to end the job without help from
        // queued signals.
        job.start();
    }
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
