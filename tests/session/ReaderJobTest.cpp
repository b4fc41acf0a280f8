#include "SessionFixture.h"

#include "db/Query.h"
#include "db/SqlMonitor.h"
#include "session/ReaderJob.h"
#include "session/SessionQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace calvenor;
using namespace calvenor::session;

namespace {

// Runs the event loop until `done` or a minute has passed.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < 60000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// A program read on a reader as a job, while the GUI thread keeps its event loop.
class ReaderJob : public test::SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (IsSkipped())
            return;
        m_database->exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY)"));
        m_database->exec(QStringLiteral("INSERT INTO t VALUES (1), (2)"));
    }

    // The statements now running on the server whose text starts with `start`.
    int running(const QString& start)
    {
        return test::queryRows(
                   m_database->admin(),
                   QStringLiteral(
                       "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE ") +
                       m_database->admin().quoteString(start + QLatin1Char('%')))
            .size();
    }

    int m_argc = 1;
    char m_name[5] = "test";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app{m_argc, m_argv};
};

TEST_F(ReaderJob, ResultComesOnTheOwnersThreadFromAReaderInTheSessionsDatabase)
{
    QStringList rows;
    QThread* readThread = nullptr;
    QThread* doneThread = nullptr;
    unsigned long readerId = 0;
    QObject window;
    readOnReader<QStringList>(
        connection(), &window,
        [&](db::Connection& reader, Job&) {
            readThread = QThread::currentThread();
            readerId = reader.threadId();
            return db::queryFirstColumn(reader, QStringLiteral("SELECT id FROM t ORDER BY id"));
        },
        [&](QStringList result) {
            doneThread = QThread::currentThread();
            rows = std::move(result);
        });
    ASSERT_TRUE(waitFor([&] { return doneThread != nullptr; }));
    EXPECT_EQ(rows, (QStringList{"1", "2"}));
    EXPECT_EQ(doneThread, m_app.thread());
    EXPECT_NE(readThread, m_app.thread());
    EXPECT_NE(readerId, connection().threadId());
    EXPECT_TRUE(sent().filter(QStringLiteral("FROM t")).isEmpty()); // not on the session

    QString error;
    readOnReader<int>(
        connection(), &window,
        [](db::Connection& reader, Job&) {
            reader.execute(QStringLiteral("SELECT * FROM no_such_table"));
            return 0;
        },
        [](int) {}, [&](const QString& message) { error = message; });
    ASSERT_TRUE(waitFor([&] { return !error.isEmpty(); }));
    EXPECT_TRUE(error.contains(QStringLiteral("no_such_table"))) << error.toStdString();
    EXPECT_TRUE(m_errors.isEmpty()); // the read's failure goes to its caller alone
}

TEST_F(ReaderJob, CancelAndAClosedWindowStopTheStatementAndCallNothing)
{
    const QString slow = QStringLiteral("SELECT SLEEP(60) /* reader job %1 */");
    struct Case
    {
        const char* what;
        std::function<void(Job*, std::unique_ptr<QObject>&)> stop;
    };
    const std::vector<Case> cases = {
        {"cancel", [](Job* job, std::unique_ptr<QObject>&) { job->cancel(); }},
        {"window closed", [](Job*, std::unique_ptr<QObject>& window) { window.reset(); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString sql = slow.arg(++n);
        auto window = std::make_unique<QObject>();
        std::atomic<bool> called{false};
        QPointer<Job> job = readOnReader<QString>(
            connection(), window.get(),
            [&](db::Connection& reader, Job&) {
                return db::queryFirstColumn(reader, sql).value(0);
            },
            [&](QString) { called = true; }, [&](const QString&) { called = true; });
        ASSERT_TRUE(waitFor([&] { return running(sql.left(30)) == 1; }));
        c.stop(job, window);
        // Finished and deleted; the kill goes out from a helper thread.
        ASSERT_TRUE(waitFor([&] { return job.isNull() && running(sql.left(30)) == 0; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(called);
    }
}

// Work on the user's session waits its turn in the queue, runs on workers one at a time in
// order, and a statement the GUI thread sends meanwhile is refused as busy, never sent.
using SessionQueueTest = ReaderJob;

TEST_F(SessionQueueTest, RunsWorkInOrderOffTheGuiThreadAndRefusesTheGuiMeanwhile)
{
    test::TestDatabase other(QStringLiteral("queue"));
    QStringList order;
    QList<QThread*> threads;
    db::SqlMonitor* monitor = connection().monitor();
    QObject::connect(
        monitor, &db::SqlMonitor::statementSentOnThread, monitor,
        [&](const QString&, QThread* thread) { threads.append(thread); }, Qt::DirectConnection);
    monitor->setActive(true);
    QObject window;
    bool busyShown = false;
    QObject::connect(&m_session.queue(), &SessionQueue::busyChanged, &window,
                     [&](bool busy) { busyShown = busyShown || busy; });
    auto step = [&](const QString& name, const QString& sql) {
        m_session.queue().run(
            &window, [sql](db::Connection& main, Job&) { db::queryFirstColumn(main, sql); },
            [&order, name](const QString& error) { order.append(name + error); });
    };
    step(QStringLiteral("sleep"), QStringLiteral("SELECT SLEEP(1) AS queue_sleep"));
    step(QStringLiteral("two"), QStringLiteral("SELECT 2"));
    QString changed = QStringLiteral("pending");
    m_session.changeDatabase(other.name(), &window, [&](const QString& error) { changed = error; });
    EXPECT_TRUE(m_session.queue().isBusy());
    EXPECT_TRUE(busyShown);

    // The GUI thread while the first job holds the connection.
    ASSERT_TRUE(
        waitFor([&] { return running(QStringLiteral("SELECT SLEEP(1) AS queue_sleep")) == 1; }));
    try {
        connection().execute(QStringLiteral("SELECT 'from the gui'"));
        ADD_FAILURE() << "sent beside the running job";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("busy"))) << e.what();
    }

    ASSERT_TRUE(waitFor([&] { return !m_session.queue().isBusy() && changed != "pending"; }));
    EXPECT_EQ(order, (QStringList{"sleep", "two"}));
    EXPECT_EQ(changed, QString());
    EXPECT_EQ(m_session.currentDatabase(), other.name());
    EXPECT_FALSE(threads.isEmpty());
    EXPECT_FALSE(threads.contains(m_app.thread()));
    EXPECT_FALSE(sent().contains(QStringLiteral("SELECT 'from the gui'")));
    // Free again: the GUI thread's statement goes out.
    EXPECT_NO_THROW(connection().execute(QStringLiteral("SELECT 'after'")));
}

// A window closed while its work runs on the session: the window goes at once, the work's
// statement is killed, and the next job gets the connection only once that worker let go of it.
TEST_F(SessionQueueTest, AJobOfAClosedWindowEndsBeforeTheNextOneStarts)
{
    const QString slow = QStringLiteral("SELECT SLEEP(60) /* closed window */");
    auto window = std::make_unique<QObject>();
    std::atomic<bool> called{false};
    m_session.queue().run(
        window.get(), [slow](db::Connection& main, Job&) { db::queryFirstColumn(main, slow); },
        [&](const QString&) { called = true; });
    QObject next;
    QString afterwards = QStringLiteral("pending");
    m_session.queue().run(
        &next,
        [&afterwards, this](db::Connection& main, Job&) {
            // On the worker, in the session: is the closed window's statement still running?
            afterwards = QString::number(running(QStringLiteral("SELECT SLEEP(60) /* closed"))) +
                         db::queryFirstColumn(main, QStringLiteral("SELECT 'next'")).value(0);
        },
        [](const QString& error) { EXPECT_EQ(error, QString()); });
    ASSERT_TRUE(waitFor([&] { return running(slow) == 1; }));
    window.reset();
    EXPECT_TRUE(m_session.queue().isBusy());
    ASSERT_TRUE(waitFor([&] { return !m_session.queue().isBusy(); }));
    EXPECT_EQ(afterwards, QStringLiteral("0next"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_NO_THROW(connection().execute(QStringLiteral("SELECT 'after'")));
}

} // namespace
