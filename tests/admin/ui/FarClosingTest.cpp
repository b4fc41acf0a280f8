#include "admin/ui/ExportManagerDialog.h"
#include "admin/ui/ProcedureBuilder.h"
#include "admin/ui/TableDataDialog.h"
#include "admin/ui/TableMaintenanceDialog.h"
#include "admin/ui/TransferDialog.h"
#include "db/Connection.h"
#include "db/SqlText.h"
#include "platform/Job.h"
#include "FarSessionFixture.h"
#include "SentByThread.h"
#include "WidgetTestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace calvenor;
using namespace calvenor::test;

namespace {

// Windows closed while their work waits on a server 100 ms away.
class FarClosing : public FarSessionFixture
{
protected:
    void SetUp() override
    {
        FarSessionFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_database->exec(QStringLiteral("CREATE TABLE alpha (id INT PRIMARY KEY)"));
        db::ConnectionParams params = serverParams();
        params.database = m_database->name();
        m_watch.setParams(params);
        m_watch.open();
    }

    void TearDown() override
    {
        if (m_database)
            m_database->exec(QStringLiteral("UNLOCK TABLES"));
        FarSessionFixture::TearDown();
    }

    // The longest GUI-thread gap while `close` runs and the kill and the run's end follow it
    // (eight round trips of event loop); the test's own looks at the process list come after.
    double gapOfClosing(const std::function<void()>& close)
    {
        GapMeter meter;
        meter.start();
        close();
        waitUntil([] { return false; }, 8 * RoundTripMs);
        return meter.stop();
    }

    // Statements of this test's database now on the server that start with `start`.
    int running(const QString& start)
    {
        return queryRows(m_watch, QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                                 "WHERE DB = DATABASE() AND INFO LIKE ") +
                                      m_watch.quoteString(start + QLatin1Char('%')))
            .size();
    }

    // The maintenance dialog checking table alpha, which another session holds locked: the
    // check waits on the server until it is killed.
    std::unique_ptr<admin::TableMaintenanceDialog> startBlockedCheck()
    {
        auto dialog = std::make_unique<admin::TableMaintenanceDialog>(m_session);
        dialog->show();
        auto* tables = dialog->findChild<QTreeWidget*>(QStringLiteral("liviData"));
        EXPECT_TRUE(waitUntil([&] { return !dialog->isLoading() && tables->topLevelItemCount(); }));
        for (int i = 0; i < tables->topLevelItemCount(); ++i)
            tables->topLevelItem(i)->setCheckState(
                0, tables->topLevelItem(i)->text(0) == u"alpha" ? Qt::Checked : Qt::Unchecked);
        dialog->findChild<QRadioButton*>(QStringLiteral("radiCheck"))->click();
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        EXPECT_TRUE(waitUntil([&] { return running(QStringLiteral("check table")) == 1; }));
        return dialog;
    }

    // Statements of this test's database waiting for a table lock.
    int waitingForLock()
    {
        return queryRows(m_watch, QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                                 "WHERE DB = DATABASE() AND STATE LIKE "
                                                 "'Waiting for table%'"))
            .size();
    }

    db::Connection m_watch;
};

TEST_F(FarClosing, AMaintenanceRunClosedMidwayIsKilledWithoutHoldingTheWindow)
{
    m_database->exec(QStringLiteral("LOCK TABLES alpha WRITE"));
    SentByThread sent(m_session.connection().monitor());
    auto dialog = startBlockedCheck();
    ASSERT_TRUE(dialog->isRunning());

    // Closed: the kill (a new connection and KILL QUERY, a few round trips) and the end of the
    // run happen while the GUI thread answers.
    EXPECT_LT(gapOfClosing([&] {
                  dialog->reject();
                  dialog.reset();
              }),
              RoundTripMs / 2.0);
    EXPECT_TRUE(waitUntil([&] { return running(QStringLiteral("check table")) == 0; }));

    // The reader came back: the session still reads, and runs a new check that waits again.
    dialog = startBlockedCheck();
    ASSERT_TRUE(dialog->isRunning());
    // Closed and disconnected at once: the disconnect kills what its readers run and returns.
    dialog->reject();
    dialog.reset();
    m_session.close();
    EXPECT_FALSE(m_session.isConnected());
    EXPECT_TRUE(waitUntil([&] { return running(QStringLiteral("check table")) == 0; }));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(sent.fromGui.isEmpty()) << sent.fromGui.join(u'\n').toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

// The procedure builder closed while the procedure it runs sleeps on the server: the window goes
// at once, the sleep is killed, and the session's connection answers the statement queued next.
TEST_F(FarClosing, AProcedureRunClosedMidwayGoesAtOnceAndLeavesTheSessionInOrder)
{
    m_database->exec(QStringLiteral("CREATE PROCEDURE hold() BEGIN DO SLEEP(30); END"));
    const auto sleeping = [this] {
        return queryRows(m_watch, QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                                 "WHERE DB = DATABASE() AND STATE = 'User sleep'"))
            .size();
    };
    SentByThread sent(m_session.connection().monitor());
    auto* builder = new admin::ProcedureBuilder(m_session, nullptr);
    builder->setAttribute(Qt::WA_DeleteOnClose);
    builder->setEditMode(false);
    builder->setRoutineName(QStringLiteral("hold"));
    builder->setObjectKind(QStringLiteral("Procedures"));
    builder->setDatabaseName(m_database->name());
    builder->show();
    builder->buExecute()->click();
    ASSERT_TRUE(waitUntil([&] { return sleeping() == 1; }));
    ASSERT_TRUE(builder->isRunning());

    GapMeter meter;
    meter.start();
    builder->close(); // the window deletes itself
    QString error;
    const QStringList answer = queryThroughQueue(QStringLiteral("SELECT 7"), error);
    // Waiting for the run took about four round trips (the kill's connection, KILL QUERY, the
    // statement's end); the bound leaves room for a loaded machine.
    EXPECT_LT(meter.stop(), 2.0 * RoundTripMs);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(answer, QStringList{QStringLiteral("7")});
    EXPECT_EQ(sleeping(), 0);
    EXPECT_TRUE(sent.fromGui.isEmpty()) << sent.fromGui.join(u'\n').toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

// The windows whose run reads table alpha: the database export manager (a dump into a file), the
// table data export (SELECT ... INTO OUTFILE) and the database transfer (into another database).
// Closed while the read waits for the lock another session holds, each goes at once, its
// statement is killed soon after, no file is left in the folder, and a new run of the same
// window goes through once the lock is gone.
TEST_F(FarClosing, FileRunsClosedWhileTheServerHoldsThemGoAtOnce)
{
    using Start = std::function<std::unique_ptr<QDialog>(const QString& folder)>;
    // The transfer copies into a database of its own on the same server (not through the
    // proxy); it is made anew by each run.
    const QString transferTarget = m_database->name() + QStringLiteral("_copy");
    const auto dropTarget = [&] {
        m_watch.execute(QStringLiteral("DROP DATABASE IF EXISTS ") +
                        db::quoteIdentifier(transferTarget));
    };
    const auto startAndWait = [this](std::unique_ptr<QDialog> dialog,
                                     const std::function<bool()>& loading) {
        dialog->show();
        // The lists come in the background (also a second time, after the database was
        // chosen); OK waits for them.
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOk"));
        EXPECT_TRUE(waitUntil([&] { return !loading() && ok->isEnabled(); }));
        return dialog;
    };
    const struct
    {
        const char* name;
        Start start;
        std::function<bool(QDialog*)> isRunning;
        bool toFiles; // else into the copy database
    } windows[] = {
        {"database export manager",
         [&](const QString& folder) {
             auto dialog = std::make_unique<admin::ExportManagerDialog>(
                 m_session, admin::ExportManagerDialog::OpenFile{});
             auto* d = dialog.get();
             auto shown = startAndWait(std::move(dialog), [d] { return d->isLoading(); });
             shown->findChild<QLineEdit*>(QStringLiteral("edPath"))->setText(folder);
             shown->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
             return shown;
         },
         [](QDialog* d) { return static_cast<admin::ExportManagerDialog*>(d)->isRunning(); }, true},
        {"table data export",
         [&](const QString& folder) {
             auto dialog = std::make_unique<admin::TableDataDialog>(
                 admin::TableDataDialog::Direction::Export, m_session, m_database->name());
             auto* d = dialog.get();
             auto shown = startAndWait(std::move(dialog), [d] { return d->isLoading(); });
             shown->findChild<QLineEdit*>(QStringLiteral("rxfiedFile"))->setText(folder);
             shown->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
             return shown;
         },
         [](QDialog* d) { return static_cast<admin::TableDataDialog*>(d)->isRunning(); }, true},
        {"database transfer",
         [&](const QString&) {
             auto dialog = std::make_unique<admin::TransferDialog>(m_session);
             auto* d = dialog.get();
             auto shown = startAndWait(std::move(dialog), [d] { return d->isLoading(); });
             const db::ConnectionParams target = serverParams();
             const auto field = [&](const char* name, const QString& text) {
                 shown->findChild<QLineEdit*>(QLatin1String(name))->setText(text);
             };
             field("edLogin", target.user);
             field("edPassword", target.password);
             field("edServer", target.server);
             field("edPort", QString::number(target.port));
             field("edDatabase", transferTarget);
             shown->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
             return shown;
         },
         [](QDialog* d) { return static_cast<admin::TransferDialog*>(d)->isRunning(); }, false},
    };
    m_database->exec(QStringLiteral("INSERT INTO alpha VALUES (1), (2), (3)"));
    for (const auto& window : windows) {
        SCOPED_TRACE(window.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        m_database->exec(QStringLiteral("LOCK TABLES alpha WRITE"));
        std::unique_ptr<QDialog> dialog = window.start(folder.path());
        // Held by the lock, also a moment later (a statement before it may wait for a moment).
        ASSERT_TRUE(waitUntil([&] {
            if (waitingForLock() == 0)
                return false;
            waitUntil([] { return false; }, 2 * RoundTripMs);
            return waitingForLock() > 0;
        }));
        ASSERT_TRUE(window.isRunning(dialog.get()));

        // The kill (a new connection through the proxy and KILL QUERY) and the end of the run
        // come while the event loop runs.
        EXPECT_LT(gapOfClosing([&] {
                      dialog->reject();
                      dialog.reset();
                  }),
                  RoundTripMs / 2.0);
        EXPECT_TRUE(waitUntil([&] { return waitingForLock() == 0; }, 10000));
        Job::waitForDetached();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
        dropTarget();

        // The next run goes through.
        m_database->exec(QStringLiteral("UNLOCK TABLES"));
        dialog = window.start(folder.path());
        EXPECT_TRUE(waitUntil([&] { return !window.isRunning(dialog.get()); }));
        dialog.reset();
        if (window.toFiles) {
            EXPECT_FALSE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
        } else {
            EXPECT_EQ(
                queryRows(m_watch, QStringLiteral("SELECT COUNT(*) FROM ") +
                                       db::quoteQualified(transferTarget, QStringLiteral("alpha"))),
                QStringList{QStringLiteral("3")});
            dropTarget();
        }
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

} // namespace
