/*
 * Exercises the session monitor against a live server, from opening its window to killing another
 * session. A helper thread holds a long statement open as the victim, while the test drives the
 * monitor's buttons and reads its list and chart series. Reads and kills run in the background, so
 * each click is followed by a wait before results are checked. The server's general log then
 * serves as independent evidence of which KILL was sent and by which connection. The stages build
 * on each other: chart counts and the dialog tally at the end depend on every earlier refresh and
 * click.
 */
#include "admin/ui/SessionMonitor.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "SessionFixture.h"
#include "WidgetTestSupport.h"
#include "widgets/DocumentHost.h"

#include <QAbstractButton>
#include <QLineSeries>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <chrono>
#include <future>

using namespace calvenor;
using namespace calvenor::test;

namespace {

// Minimal host: one QMdiArea serves as both parent widget and document area, and the editor hooks
// do nothing.
class TestHost : public widgets::DocumentHost
{
public:
    QWidget* hostWidget() override { return &m_area; }
    QMdiArea* documentArea() override { return &m_area; }
    void setEditorActionsEnabled(bool) override {}
    void updateEditorRunActions() override {}
    QMdiArea m_area;
};

// A second session that runs one statement on a thread of its own.
class Sleeper
{
public:
    explicit Sleeper(const QString& sql)
    {
        std::promise<unsigned long> id;
        // The future must be taken before the promise is moved into the lambda, which leaves `id`
        // without shared state.
        m_id = id.get_future();
        m_done = std::async(std::launch::async, [this, sql, id = std::move(id)]() mutable {
            m_connection = connect();
            // Published before the statement starts, so a caller holding the id can't assume that
            // the statement is already running.
            id.set_value(m_connection->threadId());
            try {
                // A killed statement may surface as an error here; swallowing it lets the thread
                // finish normally.
                m_connection->execute(sql);
            } catch (const db::DbError&) {
            }
            // Closed on the worker thread before m_done becomes ready, so a finished Sleeper has
            // no connection left.
            m_connection.reset();
        });
    }
    // Blocks until the statement ends, so the lambda never outlives the `this` it captured. A test
    // that stops early can wait here for the rest of the sleep.
    ~Sleeper() { m_done.wait(); }
    unsigned long id() { return m_id.get(); }
    bool endsWithin(std::chrono::seconds limit)
    {
        return m_done.wait_for(limit) == std::future_status::ready;
    }

private:
    std::unique_ptr<db::Connection> m_connection;
    // Shared, so that id() can be called more than once; a plain future gives up its value at the
    // first get().
    std::shared_future<unsigned long> m_id;
    std::future<void> m_done;
};

QTreeWidgetItem* processRow(QTreeWidget* list, unsigned long id)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).toULong() == id)
            return list->topLevelItem(i);
    return nullptr;
}

// Finds a column by header text, ignoring case, so the checks don't depend on column order; -1 if
// there is none.
int column(QTreeWidget* list, const char* name)
{
    for (int c = 0; c < list->columnCount(); ++c)
        if (list->headerItem()->text(c).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Waits until the monitor's read in the background has been applied.
bool settled(admin::SessionMonitor* monitor)
{
    return waitUntil([monitor] { return !monitor->isReading(); });
}

// Clicks Refresh and waits for its read.
void refreshNow(admin::SessionMonitor* monitor, QPushButton* refresh)
{
    ASSERT_TRUE(settled(monitor));
    refresh->click();
    ASSERT_TRUE(settled(monitor));
}

class SessionMonitorTest : public SessionFixture
{
protected:
    // "thread|statement" of every KILL that names `id`, whichever connection sent it.
    QStringList killsOf(unsigned long id)
    {
        // Both markers take the same id, and the match is exact: for 42 it finds KILL 42 and KILL
        // QUERY 42, but not KILL 420 or this SELECT itself.
        return queryRows(
            m_database->admin(),
            QStringLiteral("SELECT thread_id, argument FROM mysql.general_log WHERE "
                           "command_type = 'Query' AND argument IN ('KILL %1', 'KILL QUERY %1')")
                .arg(id));
    }
};

TEST_F(SessionMonitorTest, ListsSessionsChartsEachRefreshAndKillsAfterAsking)
{
    Sleeper sleeper(QStringLiteral("SELECT SLEEP(30), PASSWORD('Zq9secret')"));
    const unsigned long id = sleeper.id();
    auto admin = connect();
    // The id arrives before the statement does, so poll until the server shows it running.
    ASSERT_TRUE(waitUntil([&] {
        return !queryRows(*admin, QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                                 "WHERE ID = %1 AND INFO LIKE 'SELECT SLEEP%'")
                                      .arg(id))
                    .isEmpty();
    }));

    TestHost host;
    host.m_area.show();
    admin::SessionMonitor* monitor = admin::SessionMonitor::show(m_session, host);
    ASSERT_NE(monitor, nullptr);
    auto* list = monitor->findChild<QTreeWidget*>(QStringLiteral("fradata"));
    auto* refresh = monitor->findChild<QPushButton*>(QStringLiteral("butRefresh"));
    auto* kill = monitor->findChild<QPushButton*>(QStringLiteral("buKill"));
    auto* killQuery = monitor->findChild<QPushButton*>(QStringLiteral("buKillQuery"));
    ASSERT_TRUE(list && refresh && kill && killQuery);
    ASSERT_TRUE(settled(monitor));

    // One point per series and refresh.
    const QStringList counters{QStringLiteral("Bytes_received"),
                               QStringLiteral("Threads_connected"), QStringLiteral("Com_select"),
                               QStringLiteral("Com_drop_table"), QStringLiteral("Handler_write")};
    for (const QString& counter : counters)
        EXPECT_EQ(monitor->series(counter)->count(), 1) << counter.toStdString();
    refreshNow(monitor, refresh);
    for (const QString& counter : counters)
        EXPECT_EQ(monitor->series(counter)->count(), 2) << counter.toStdString();
    // Index 1 is the second refresh. The bound is a minimum because other connections may be open
    // too.
    EXPECT_GE(monitor->series(QStringLiteral("Threads_connected"))->at(1).y(), 2.0);

    QTreeWidgetItem* item = processRow(list, id);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->text(column(list, "Info")).contains(QStringLiteral("SLEEP(30)")));
    EXPECT_FALSE(item->text(column(list, "Info")).contains(QStringLiteral("Zq9secret")));
    EXPECT_EQ(item->text(column(list, "Command")), QStringLiteral("Query"));
    EXPECT_EQ(item->background(0).color(), QColor(Qt::cyan));

    // The monitor's own session is never offered.
    QTreeWidgetItem* own = processRow(list, connection().threadId());
    ASSERT_NE(own, nullptr);
    list->setCurrentItem(own);
    EXPECT_FALSE(kill->isEnabled());
    EXPECT_FALSE(killQuery->isEnabled());
    // Nor the reader connection the monitor reads on (in the session's database, listing).
    QTreeWidgetItem* reader = nullptr;
    // The reader's thread id isn't known here, so it is recognised by its own listing statement,
    // caught in the list it produced.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (row->text(column(list, "db")) == m_database->name() &&
            row->text(column(list, "Info")) == QLatin1String("SHOW PROCESSLIST"))
            reader = row;
    }
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(reader->text(0).toULong(), connection().threadId());
    list->setCurrentItem(reader);
    EXPECT_FALSE(kill->isEnabled());
    EXPECT_FALSE(killQuery->isEnabled());

    // Asked first: "No" sends nothing.
    DialogDriver driver;
    // Captured by reference below, so assigning to it later changes the reply to the next dialog.
    QMessageBox::StandardButton answer = QMessageBox::No;
    driver.on(QStringLiteral("Session Monitor"), [&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        box->button(answer)->click();
    });
    list->setCurrentItem(processRow(list, id));
    ASSERT_TRUE(killQuery->isEnabled());
    killQuery->click();
    EXPECT_FALSE(monitor->isKilling());
    // A zero limit only polls: the statement must still be running.
    EXPECT_FALSE(sleeper.endsWithin(std::chrono::seconds(0)));
    EXPECT_EQ(killsOf(id), QStringList());

    // "Yes": a reader connection sends it, the buttons wait for it, then the list is read again.
    answer = QMessageBox::Yes;
    list->setCurrentItem(processRow(list, id));
    killQuery->click();
    EXPECT_TRUE(monitor->isKilling());
    EXPECT_FALSE(killQuery->isEnabled());
    ASSERT_TRUE(waitUntil([monitor] { return !monitor->isKilling(); }));
    // Five seconds is well short of the 30-second sleep, so the kill has to be what ended it.
    EXPECT_TRUE(sleeper.endsWithin(std::chrono::seconds(5)));
    const QStringList killedQuery = killsOf(id);
    ASSERT_EQ(killedQuery.size(), 1);
    // For a row such as 17|KILL QUERY 42, section 1 onward is the statement and section 0 the
    // sending thread.
    EXPECT_EQ(killedQuery[0].section(u'|', 1), QStringLiteral("KILL QUERY %1").arg(id));
    EXPECT_NE(killedQuery[0].section(u'|', 0, 0), QString::number(connection().threadId()));
    ASSERT_TRUE(settled(monitor));
    // Three points: the opening read, the manual refresh and the one after the kill.
    EXPECT_EQ(monitor->series(QStringLiteral("Com_select"))->count(), 3); // refreshed after it

    // Killing a whole session (an idle one): its row goes.
    auto idle = connect();
    const unsigned long idleId = idle->threadId();
    // Refreshes on every try, as the list changes only when read; the row is looked up afresh each
    // time.
    EXPECT_TRUE(waitUntil([&] {
        refreshNow(monitor, refresh);
        const QTreeWidgetItem* row = processRow(list, idleId);
        return row && row->text(column(list, "Command")) == QLatin1String("Sleep");
    }));
    ASSERT_NE(processRow(list, idleId), nullptr);
    EXPECT_EQ(processRow(list, idleId)->background(0).color(), QColor(0xff, 0xff, 0xe1));
    list->setCurrentItem(processRow(list, idleId));
    kill->click();
    ASSERT_TRUE(waitUntil([monitor] { return !monitor->isKilling(); }));
    // value(0) yields an empty string when nothing was logged, so the check fails instead of
    // indexing past the end.
    EXPECT_EQ(killsOf(idleId).value(0).section(u'|', 1), QStringLiteral("KILL %1").arg(idleId));
    // The server may take a moment to drop a killed session, hence repeated refreshes.
    EXPECT_TRUE(waitUntil([&] {
        refreshNow(monitor, refresh);
        return processRow(list, idleId) == nullptr;
    }));
    // One dialog each for the refused kill, the accepted one and the idle session.
    EXPECT_EQ(driver.titles.count(QStringLiteral("Session Monitor")), 3);
}

} // namespace
