// Disconnecting while the server holds a statement of the session, 100 ms away: the windows go
// and the main window shows that it is disconnected at once, while the statements are killed
// and the session's connections end in the background; a connect made at once waits for that
// close without holding the window and fills the navigator. The program's end with such work
// ends every worker and every connection, soon.
#include "FarMainWindowFixture.h"
#include "GapMeter.h"

#include "platform/Job.h"
#include "session/Session.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "sqledit/ui/TableWindow.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace calvenor;
using calvenor::test::queryRows;
using calvenor::test::waitUntil;

namespace {

// Rows 1..1000 (id, a 300-character text) as the server makes them; row 400 comes 30 s late.
const QString LateRows =
    QStringLiteral("SELECT seq AS id, REPEAT(CHAR(65 + seq % 26), 300) AS wide, "
                   "SLEEP(IF(seq = 400, 30, 0)) AS pause FROM seq_1_to_1000");

class FarDisconnect : public test::FarMainWindowFixture
{
protected:
    QString databasePrefix() const override { return QStringLiteral("fardisc"); }

    // The work that leaves a statement of the session held by the server.
    struct Work
    {
        const char* what;
        std::function<void(FarDisconnect&)> start;
    };

    // "Last" in the grid of an SQL editor whose run's rows come slowly (the session's own
    // connection reads them).
    static void lastInAnEditor(FarDisconnect& t)
    {
        t.m_window->action("actSqlEditor")->trigger();
        QMdiSubWindow* sub = t.m_window->documentArea()->activeSubWindow();
        auto* editor = sub ? qobject_cast<sqledit::SqlEditorWindow*>(sub->widget()) : nullptr;
        ASSERT_NE(editor, nullptr);
        editor->fraSQL()->sySQLEdit()->setText(LateRows);
        editor->fraSQL()->sySQLEdit()->setModified(false);
        editor->findChild<QAction*>(QStringLiteral("actRun"))->trigger();
        ASSERT_TRUE(waitUntil(
            [&] { return !editor->isRunning() && editor->resultView()->model()->rowCount() > 0; }));
        editor->fraData()->action(QStringLiteral("actLast"))->trigger();
    }

    // "Last" in the window of a view whose rows come slowly (a reader connection reads them).
    static void lastInAViewWindow(FarDisconnect& t)
    {
        t.m_database->exec(QStringLiteral("CREATE OR REPLACE VIEW v AS ") + LateRows);
        sqledit::TableWindow* window = sqledit::openViewWindow(
            t.m_window->tableWindowContext(), t.m_database->name(), QStringLiteral("v"));
        ASSERT_NE(window, nullptr);
        sqledit::DataGridFrame* frame = window->fraData();
        ASSERT_TRUE(waitUntil(
            [&] { return !frame->isBusy() && window->dataView()->model()->rowCount() > 0; }));
        frame->action(QStringLiteral("actLast"))->trigger();
    }

    static std::vector<Work> works()
    {
        return {{"Last in an editor's grid", &lastInAnEditor},
                {"Last in a view's window", &lastInAViewWindow},
                {"both", [](FarDisconnect& t) {
                     lastInAnEditor(t);
                     lastInAViewWindow(t);
                 }}};
    }

    QString processList(const QString& what, const QString& condition)
    {
        db::Connection& admin = m_database->admin();
        return QStringLiteral("SELECT %1 FROM information_schema.PROCESSLIST WHERE DB = %2 AND "
                              "ID <> CONNECTION_ID() %3")
            .arg(what, admin.quoteString(m_database->name()), condition);
    }

    // The connections of the session in the test's database (the main one and its readers).
    QStringList sessionConnections()
    {
        return queryRows(m_database->admin(), processList(QStringLiteral("ID"), QString()));
    }

    // How many of the session's statements the server holds in SLEEP.
    int held()
    {
        return queryRows(m_database->admin(),
                         processList(QStringLiteral("COUNT(*)"),
                                     QStringLiteral("AND STATE = 'User sleep'")))
            .value(0)
            .toInt();
    }

    bool gone(const QStringList& ids)
    {
        const QStringList now = sessionConnections();
        return std::none_of(ids.begin(), ids.end(),
                            [&](const QString& id) { return now.contains(id); });
    }

    bool navigatorLists(const QString& database) const
    {
        QTreeWidgetItem* root = m_window->trvObjects()->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i) {
            if (root->child(i)->text(0) == database)
                return true;
        }
        return false;
    }
};

TEST_F(FarDisconnect, DisconnectDuringWorkGoesAtOnceAndAConnectRightAfterItWaitsItsTurn)
{
    test::DialogDriver driver;
    double worstGapMs = 0;
    const struct
    {
        const char* what;
        bool disconnectFirst; // else a connect while connected closes the session
    } ways[] = {{"Disconnect, then Connect at once", true}, {"Connect while connected", false}};
    for (const auto& way : ways) {
        for (const Work& work : works()) {
            SCOPED_TRACE(std::string(way.what) + ", " + work.what);
            ASSERT_NO_FATAL_FAILURE(work.start(*this));
            ASSERT_TRUE(waitUntil([&] { return held() > 0; }));
            const QStringList before = sessionConnections();
            ASSERT_FALSE(before.isEmpty());
            const unsigned long oldMain = m_window->session().connection().threadId();

            test::GapMeter meter;
            QElapsedTimer elapsed;
            meter.start();
            elapsed.start();
            if (way.disconnectFirst) {
                m_window->action("actDisconect")->trigger();
                // The main window shows the disconnect at once.
                EXPECT_FALSE(m_window->session().isConnected());
                EXPECT_TRUE(m_window->action("actConect")->isEnabled());
                EXPECT_FALSE(m_window->action("actDisconect")->isEnabled());
            }
            ASSERT_TRUE(m_window->startConnect(farParams()));
            const double actionsMs = double(elapsed.nsecsElapsed()) / 1e6;
            EXPECT_FALSE(m_window->session().isConnected());
            EXPECT_TRUE(m_window->isConnecting());
            EXPECT_EQ(m_window->trvObjects()->topLevelItem(0)->childCount(), 0);
            const bool reconnected = waitUntil([&] {
                return !m_window->isConnecting() && !navigatorLoading() &&
                       navigatorLists(m_database->name());
            });
            const double reconnectMs = double(elapsed.nsecsElapsed()) / 1e6;
            const double longestGapMs = meter.stop();
            worstGapMs = std::max(worstGapMs, longestGapMs);
            ASSERT_TRUE(reconnected);
            EXPECT_TRUE(m_window->session().isConnected());
            EXPECT_NE(m_window->session().connection().threadId(), oldMain);
            EXPECT_LT(longestGapMs, 2 * RoundTripMs)
                << "the GUI thread stood still during the disconnect (" << actionsMs
                << " ms in the actions, " << reconnectMs << " ms until connected again)";

            // The held statements were killed and the old session's connections are gone.
            EXPECT_TRUE(waitUntil([&] { return held() == 0 && gone(before); }, 10000))
                << held() << " held; " << sessionConnections().join(u' ').toStdString() << " of "
                << before.join(u' ').toStdString();
            EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
        }
    }
    RecordProperty("longestGapMs", int(worstGapMs));
}

// The program's end while the server holds statements of an editor's grid and of a view's
// window: every window, worker and connection ends, within seconds.
TEST_F(FarDisconnect, TheProgramsEndDuringWorkEndsCleanlyAndSoon)
{
    test::DialogDriver driver;
    ASSERT_NO_FATAL_FAILURE(lastInAnEditor(*this));
    ASSERT_NO_FATAL_FAILURE(lastInAViewWindow(*this));
    ASSERT_TRUE(waitUntil([&] { return held() == 2; }));
    const QStringList before = sessionConnections();

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(m_window->close());
    m_window.reset();
    Job::waitForDetached(); // as the application does when it ends
    const double endMs = double(elapsed.nsecsElapsed()) / 1e6;
    RecordProperty("programEndMs", int(endMs));
    EXPECT_LT(endMs, 10000) << "the held rows come after 30 s";
    EXPECT_TRUE(waitUntil([&] { return held() == 0 && gone(before); }, 10000))
        << sessionConnections().join(u' ').toStdString();
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
}

} // namespace
