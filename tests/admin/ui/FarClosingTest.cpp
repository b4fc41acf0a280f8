#include "admin/ui/TableMaintenanceDialog.h"
#include "db/Connection.h"
#include "FarSessionFixture.h"
#include "SentByThread.h"
#include "WidgetTestSupport.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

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
    GapMeter meter;
    meter.start();
    dialog->reject();
    dialog.reset();
    const bool killed = waitUntil([&] { return running(QStringLiteral("check table")) == 0; });
    const double gapMs = meter.stop();
    EXPECT_TRUE(killed);
    EXPECT_LT(gapMs, RoundTripMs / 2.0);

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

} // namespace
