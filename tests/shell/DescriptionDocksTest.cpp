/*
 * Opens table descriptions as floating docks and checks their first placement, their content, and
 * how they join and leave shared hosts. The tests place views at fixed spots, send mouse events
 * straight to a title bar and then look at the visible hosts. Where a view is dropped on another
 * decides the outcome: the middle makes pages, a side makes neighbours. A host lasts only while it
 * has at least two views, so the tests also take views out by dragging and by closing until it
 * dissolves.
 */
#include "MainWindowFixture.h"

#include "db/SqlMonitor.h"
#include "shell/DescriptionDocks.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/TableWindow.h"
#include "widgets/TreeListFrame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace calvenor;
using shell::DescriptionHost;
using shell::DescriptionView;

namespace {

// Description views of three tables, dragged onto each other by their title bars.
class DescriptionDocksTest : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Table a has a primary key and a plain index so that its column list shows two different
        // key marks. Tables b and c only have to exist.
        m_database->execAll({QStringLiteral("CREATE TABLE a (id INT PRIMARY KEY, n INT, KEY(n))"),
                             QStringLiteral("CREATE TABLE b (x INT)"),
                             QStringLiteral("CREATE TABLE c (y INT)")});
    }
    DescriptionView* open(const QString& table, QPoint at)
    {
        auto* view = qobject_cast<DescriptionView*>(
            m_window->showTableProperties(table, m_database->name()));
        // The result is null if no description view came back, so callers assert on it before use.
        // The fixed geometry replaces the first placement and gives the drags known start and drop
        // areas.
        if (view)
            view->setGeometry(QRect(at, QSize(300, 200)));
        return view;
    }
    static void send(QWidget* to, QEvent::Type type, QPoint global)
    {
        // The local position is worked out from the global one at the moment of sending, because
        // the bar can move during a drag. On release the set of held buttons is already empty, as
        // Qt reports it for a real mouse.
        QMouseEvent event(type, to->mapFromGlobal(global), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        // Direct delivery skips the lookup of the widget under the cursor, so the bar gets the
        // moves and the release even when the point is far outside it.
        QApplication::sendEvent(to, &event);
    }
    // Presses the view's title bar, moves the mouse in steps to `to` and lets go there.
    static void drag(DescriptionView* view, QPoint to)
    {
        QWidget* bar = view->titleBarWidget();
        const QPoint from = bar->mapToGlobal(bar->rect().center());
        send(bar, QEvent::MouseButtonPress, from);
        // The fourth step lands exactly on the target. For a distance of (400, 200) the moves are
        // at (100, 50), (200, 100), (300, 150) and (400, 200) from the start.
        for (int step = 1; step <= 4; ++step)
            send(bar, QEvent::MouseMove, from + (to - from) * step / 4);
        send(bar, QEvent::MouseButtonRelease, to);
        // Lets work queued by the drop run before the caller checks the result.
        QApplication::processEvents();
    }
    static QPoint inside(DescriptionView* view, int xPercent, int yPercent)
    {
        // Multiplies before dividing, since integer division first would lose the fraction. For a
        // 300 by 200 rectangle at (20, 20), 90 and 50 percent give (290, 120).
        const QRect r = view->screenRect();
        return r.topLeft() + QPoint(r.width() * xPercent / 100, r.height() * yPercent / 100);
    }
    QList<DescriptionHost*> hosts() const
    {
        // Objects released with deleteLater stay among the children until their deferred delete
        // event is handled. Flushing these events here keeps a dissolved host out of the result.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<DescriptionHost*> out;
        for (DescriptionHost* host : m_window->findChildren<DescriptionHost*>()) {
            if (host->isVisible())
                out.append(host);
        }
        return out;
    }
    QString caption(const char* table) const
    {
        return QStringLiteral("Table - ") + m_database->name() + QLatin1Char('.') +
               QLatin1String(table);
    }
};

TEST_F(DescriptionDocksTest, ANewViewShowsRowsColumnsAndScriptWhereTheFirstPlacementPutsIt)
{
    QStringList fromGui;
    db::SqlMonitor* monitor = session().monitor();
    monitor->setActive(true);
    // Connected before the view opens so that its first statements are seen too. The signal names
    // the sending thread, so the filter works whichever thread the lambda runs on.
    QObject::connect(monitor, &db::SqlMonitor::statementSentOnThread, monitor,
                     [&](const QString& sql, QThread* thread) {
                         if (thread == qApp->thread())
                             fromGui.append(sql);
                     });
    // Calls the window directly instead of open(), which would overwrite the placement under test.
    auto* view = qobject_cast<DescriptionView*>(
        m_window->showTableProperties(QStringLiteral("a"), m_database->name()));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isFloating());
    EXPECT_EQ(view->windowTitle(), caption("a"));
    // The view takes 48 percent of the screen width and half its height less 100, and ends 100
    // pixels from the right and bottom edges. On a 1920 by 1080 screen that is 921 by 440 at (899,
    // 540).
    const QRect screen = view->screen()->geometry();
    const QRect expected(screen.width() - screen.width() * 48 / 100 - 100,
                         screen.height() - (screen.height() / 2 - 100) - 100,
                         screen.width() * 48 / 100, screen.height() / 2 - 100);
    EXPECT_EQ(view->geometry(), expected);

    auto* frame = view->findChild<sqledit::TableWindow*>();
    ASSERT_NE(frame, nullptr);
    auto* pages = frame->findChild<QTabWidget*>();
    QStringList visible;
    for (int i = 0; i < pages->count(); ++i) {
        // Hidden pages stay in the tab widget and still count, so they have to be skipped. The
        // ampersands in the captions are Qt's shortcut marks.
        if (pages->isTabVisible(i))
            visible.append(pages->tabText(i).trimmed());
    }
    EXPECT_EQ(visible, (QStringList{"&Data", "&Columns", "&Script"}));
    EXPECT_EQ(pages->tabText(pages->currentIndex()).trimmed(), QStringLiteral("&Columns"));
    auto* columns = frame->findChild<QWidget*>(QStringLiteral("tbColumns"));
    ASSERT_NE(columns, nullptr);
    EXPECT_FALSE(columns->isVisible());
    QTreeWidget* list =
        frame->findChild<widgets::TreeListFrame*>(QStringLiteral("fraColumns"))->dxtrData();
    // The columns are read in the background; the view's rows and columns came from readers.
    ASSERT_TRUE(
        test::waitUntil([frame] { return !frame->isReading() && !frame->fraData()->isBusy(); }));
    // Checked only after the wait, when the background reading has ended. The count is asserted
    // first because topLevelItem returns null for a missing row.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_TRUE(fromGui.isEmpty()) << fromGui.join(u'\n').toStdString();
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("id"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("PRI"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("MUL"));
}

TEST_F(DescriptionDocksTest, DroppedOnTheMiddleTheViewsBecomePagesOfOneHost)
{
    // The three rectangles don't overlap: a ends at x 319 and b starts at 400, a ends at y 219 and
    // c starts at 300. Each first drop point therefore lies in one view only.
    DescriptionView* a = open(QStringLiteral("a"), {20, 20});
    DescriptionView* b = open(QStringLiteral("b"), {400, 20});
    DescriptionView* c = open(QStringLiteral("c"), {20, 300});
    ASSERT_TRUE(a && b && c);

    drag(b, inside(a, 50, 50));
    ASSERT_EQ(hosts().size(), 1);
    DescriptionHost* host = hosts().first();
    EXPECT_EQ(host->kind(), DescriptionHost::Kind::Pages);
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Object descriptions"));
    // The view that was dropped on comes first, the dropped one after it.
    EXPECT_EQ(host->views(), (QList<DescriptionView*>{a, b}));
    EXPECT_TRUE(host->tabifiedDockWidgets(a).contains(b));

    // Dropped on the middle of a page: one more page of the same host, no host inside it.
    drag(c, inside(b, 50, 50));
    // Compares the pointer, so a new host put in place of the first one would fail as well.
    ASSERT_EQ(hosts(), QList<DescriptionHost*>{host});
    EXPECT_EQ(host->views().size(), 3);

    // Dragged out one by one: with one page left the host goes and the last view floats.
    drag(c, QPoint(700, 500));
    EXPECT_TRUE(c->isFloating());
    EXPECT_EQ(c->host(), nullptr);
    ASSERT_EQ(hosts(), QList<DescriptionHost*>{host});
    const QRect bPlace = b->screenRect();
    drag(b, bPlace.center() + QPoint(400, 300));
    EXPECT_TRUE(hosts().isEmpty());
    // View a was never dragged itself, yet it has to leave the host once b is gone.
    EXPECT_EQ(a->host(), nullptr);
    EXPECT_TRUE(a->isFloating());
    EXPECT_TRUE(a->isVisible());
}

TEST_F(DescriptionDocksTest, DroppedOnASideTheViewsStandSideBySideUntilOneCloses)
{
    DescriptionView* a = open(QStringLiteral("a"), {20, 20});
    DescriptionView* b = open(QStringLiteral("b"), {400, 20});
    DescriptionView* c = open(QStringLiteral("c"), {20, 300});
    ASSERT_TRUE(a && b && c);

    // At 90 percent of the width and half the height the drop counts as the right side, so b has
    // to end up right of a.
    drag(b, inside(a, 90, 50));
    ASSERT_EQ(hosts().size(), 1);
    DescriptionHost* host = hosts().first();
    EXPECT_EQ(host->kind(), DescriptionHost::Kind::SideBySide);
    // Every caption is followed by a space, the last one included.
    EXPECT_EQ(host->windowTitle(),
              caption("a") + QLatin1Char(' ') + caption("b") + QLatin1Char(' '));
    EXPECT_GT(b->screenRect().left(), a->screenRect().right());

    // On the left of a view already in the host: beside it on that side.
    drag(c, inside(a, 10, 50));
    EXPECT_EQ(hosts(), QList<DescriptionHost*>{host});
    EXPECT_LT(c->screenRect().right(), a->screenRect().left());
    EXPECT_EQ(host->views().size(), 3);

    c->titleBarWidget()->findChild<QToolButton*>(QStringLiteral("btnClose"))->click();
    const QString twoLeft = caption("a") + QLatin1Char(' ') + caption("b") + QLatin1Char(' ');
    // The title serves as the sign that the host has dropped c, since the removal need not be
    // finished when click() returns.
    ASSERT_TRUE(test::waitUntil([&] { return host->windowTitle() == twoLeft; }, 5000));
    EXPECT_EQ(host->views().size(), 2);
    // Lets the remaining two views settle into the freed space before the place of a is recorded.
    QApplication::processEvents();

    // Closing the second-to-last view dissolves the host; the last one floats where it was.
    const QRect aPlace = a->screenRect();
    b->titleBarWidget()->findChild<QToolButton*>(QStringLiteral("btnClose"))->click();
    // Each poll goes through hosts(), which also flushes deferred deletes, so the wait can see the
    // host disappear.
    ASSERT_TRUE(test::waitUntil([&] { return hosts().isEmpty(); }));
    EXPECT_TRUE(a->isFloating());
    // Only the top left corner has to stay; the size of the view left over is not checked.
    EXPECT_EQ(a->screenRect().topLeft(), aPlace.topLeft());
}

} // namespace
