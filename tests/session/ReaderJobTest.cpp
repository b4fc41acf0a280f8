#include "SessionFixture.h"

#include "db/Query.h"
#include "session/ReaderJob.h"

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
        ASSERT_TRUE(waitFor([&] { return job.isNull(); })); // finished and deleted
        EXPECT_EQ(running(sql.left(30)), 0);
        QCoreApplication::processEvents();
        EXPECT_FALSE(called);
    }
}

} // namespace
