// Grids paging through a result that the server sends slowly, 100 ms away: the rows after the
// first ones are read in the background as the view scrolls (the window answers meanwhile), a
// move past the rows read is made once they came, and a statement the session needs meanwhile
// stops the read first and finds the connection in order. What is left of an editor's open
// result when the session sends again (another editor's run, a new run in the same editor, the
// result sets after the first of a CALL) is read in the background too. A table window that
// sorts, filters, refreshes or closes while its rows are on their way does not wait for them; nor
// does an editor that runs again or closes while its grid's rows are on their way, nor a
// master-detail window that opens a detail panel again.
#include "FarSessionFixture.h"
#include "SentByThread.h"

#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Job.h"
#include "session/SessionQueue.h"
#include "sqledit/GridSql.h"
#include "sqledit/TableSql.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/MasterDetailWindow.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "sqledit/ui/TableWindow.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace calvenor;
using namespace calvenor::sqledit;
using calvenor::test::waitUntil;

namespace {

// `count` rows (id, a 300-character text) sent as the server makes them; the row `slowRow` is
// made `seconds` after the rows before it, so the rows after it are not there for a while.
QString slowRows(int count, int slowRow, int seconds)
{
    return QStringLiteral("SELECT seq AS id, REPEAT(CHAR(65 + seq % 26), 300) AS wide, "
                          "SLEEP(IF(seq = %2, %3, 0)) AS pause FROM seq_1_to_%1")
        .arg(count)
        .arg(slowRow)
        .arg(seconds);
}

QStringList ids(int count)
{
    QStringList out;
    for (int id = 1; id <= count; ++id)
        out.append(QString::number(id));
    return out;
}

QStringList column(const QTableView* view, int col)
{
    QStringList out;
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(); ++r)
        out.append(model->index(r, col).data().toString());
    return out;
}

class FarPaging : public test::FarSessionFixture
{
protected:
    void SetUp() override
    {
        test::FarSessionFixture::SetUp();
        if (IsSkipped())
            return;
        m_sent = std::make_unique<test::SentByThread>(m_session.connection().monitor());
    }

    void TearDown() override
    {
        m_table.reset();
        m_second.reset();
        m_editor.reset();
        test::FarSessionFixture::TearDown();
    }

    SqlEditorWindow& editor()
    {
        m_editor = std::make_unique<SqlEditorWindow>(m_session, nullptr);
        m_editor->resize(700, 400);
        m_editor->show();
        return *m_editor;
    }

    SqlEditorWindow& secondEditor()
    {
        m_second = std::make_unique<SqlEditorWindow>(m_session, nullptr);
        m_second->resize(700, 400);
        m_second->show();
        return *m_second;
    }

    static void startRun(SqlEditorWindow& window, const QString& sql)
    {
        window.fraSQL()->sySQLEdit()->setText(sql);
        window.findChild<QAction*>(QStringLiteral("actRun"))->trigger();
    }

    void run(SqlEditorWindow& window, const QString& sql)
    {
        window.fraSQL()->sySQLEdit()->setText(sql);
        window.findChild<QAction*>(QStringLiteral("actRun"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return !window.isRunning(); }));
        ASSERT_TRUE(window.mySqlTable()->isActive());
    }

    // View v: rows 1..1000 (id, a 300-character text); the row whose id gate.late names comes
    // 30 s late (none when 0). The gate is read as the row is made.
    void createGatedView(int late)
    {
        m_database->execAll({
            QStringLiteral("CREATE TABLE gate (late INT)"),
            QStringLiteral("INSERT INTO gate VALUES (%1)").arg(late),
            QStringLiteral("CREATE FUNCTION pause_at(id INT) RETURNS INT NOT DETERMINISTIC "
                           "READS SQL DATA RETURN IF(id = (SELECT late FROM gate), SLEEP(30), 0)"),
            QStringLiteral("CREATE VIEW v AS SELECT seq AS id, REPEAT(CHAR(65 + seq % 26), 300) "
                           "AS wide, pause_at(seq) AS pause FROM seq_1_to_1000"),
        });
    }

    void setLateRow(int late)
    {
        m_database->exec(QStringLiteral("UPDATE gate SET late = %1").arg(late));
    }

    // A statement of the test's database waits for its late row.
    bool waitingForLateRow() { return statementInState(QStringLiteral("User sleep")); }

    // A table window on view v, opened with its first rows shown.
    DataGridFrame* openView()
    {
        m_table = std::make_unique<TableWindow>(m_session, nullptr, TableScriptSource{});
        const QString database = m_database->name();
        m_table->setTable(TableSql(database, QStringLiteral("v"), database));
        m_table->setViewMode();
        m_table->resize(700, 400);
        m_table->show();
        m_table->openData();
        DataGridFrame* frame = m_table->fraData();
        if (!waitUntil([&] { return !frame->isBusy() && shownIds().size() >= 50; }))
            return nullptr;
        return frame;
    }

    QStringList shownIds() const { return column(m_table->dataView(), 0); }

    // The test's database has a table of that name (seen from the test's own connection).
    bool tableExists(const QString& name)
    {
        db::Connection& admin = m_database->admin();
        return db::queryFirstColumn(
                   admin, QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                         "TABLE_SCHEMA = %1 AND TABLE_NAME = %2")
                              .arg(admin.quoteString(m_database->name()),
                                   admin.quoteString(name))) == QStringList{QStringLiteral("1")};
    }

    std::unique_ptr<test::SentByThread> m_sent;
    std::unique_ptr<TableWindow> m_table;
    std::unique_ptr<SqlEditorWindow> m_editor;
    std::unique_ptr<SqlEditorWindow> m_second;
};

TEST_F(FarPaging, TableWindowReadsThePagesInTheBackgroundAsItsScrollBarGoesDown)
{
    m_database->execAll({QStringLiteral("CREATE VIEW v AS ") + slowRows(1000, 400, 2)});
    DataGridFrame* frame = nullptr;
    QTableView* view = nullptr;
    const test::FarSessionFixture::Load opened = load(
        [&] {
            m_table = std::make_unique<TableWindow>(m_session, nullptr, TableScriptSource{});
            const QString database = m_database->name();
            m_table->setTable(TableSql(database, QStringLiteral("v"), database));
            m_table->setViewMode();
            m_table->resize(700, 400);
            m_table->show();
            m_table->openData();
            frame = m_table->fraData();
            view = m_table->dataView();
        },
        [&] { return !frame->isBusy() && view->model()->rowCount() >= 50; });
    ASSERT_TRUE(opened.loaded) << view->model()->rowCount() << " rows, busy " << frame->isBusy()
                               << ", " << m_errors.join(u'\n').toStdString();
    ASSERT_LT(view->model()->rowCount(), 1000);

    // The user drags the scroll bar to its end, again each time rows came.
    QScrollBar* bar = view->verticalScrollBar();
    const test::FarSessionFixture::Load scrolled =
        load([] {},
             [&] {
                 bar->setValue(bar->maximum());
                 return frame->mySqlTable()->isFetchComplete() && !frame->isPaging();
             });
    EXPECT_ANSWERED_WHILE_LOADING(scrolled);
    EXPECT_EQ(column(view, 0), ids(1000));
    EXPECT_EQ(view->model()->index(999, 1).data().toString(), QString(300, QLatin1Char('M')));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    EXPECT_TRUE(m_sent->fromGui.isEmpty()) << m_sent->fromGui.join(u'\n').toStdString();
}

TEST_F(FarPaging, EditorGridPagesInTheBackgroundAndNextPastTheRowsReadWaitsForThem)
{
    SqlEditorWindow& window = editor();
    ASSERT_NO_FATAL_FAILURE(run(window, slowRows(400, 150, 2)));
    DataGridFrame* frame = window.fraData();
    QTableView* view = window.resultView();
    db::Query* query = window.mySqlTable();
    ASSERT_EQ(view->model()->rowCount(), 50);

    // Next on the last row read: the row after it comes from the server first.
    view->setFocus();
    view->setCurrentIndex(view->model()->index(49, 0));
    ASSERT_EQ(query->recNo(), 49);
    frame->action(QStringLiteral("actNext"))->trigger();
    EXPECT_EQ(query->recNo(), 49); // not moved yet: the rows are on their way
    ASSERT_TRUE(waitUntil([&] { return query->recNo() == 50; }));
    EXPECT_EQ(view->currentIndex().row(), 50);

    // Page Down to the end, through the rows the server is slow to send.
    const test::FarSessionFixture::Load scrolled =
        load([] {},
             [&] {
                 QTest::keyClick(view, Qt::Key_PageDown);
                 return query->isFetchComplete() && !frame->isPaging();
             });
    EXPECT_ANSWERED_WHILE_LOADING(scrolled);
    EXPECT_EQ(column(view, 0), ids(400));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    EXPECT_TRUE(m_sent->fromGui.isEmpty()) << m_sent->fromGui.join(u'\n').toStdString();
}

TEST_F(FarPaging, AStatementOfTheSessionStopsThePageReadOfTheEditorGridFirst)
{
    SqlEditorWindow& window = editor();
    ASSERT_NO_FATAL_FAILURE(run(window, slowRows(300, 120, 2)));
    DataGridFrame* frame = window.fraData();
    QTableView* view = window.resultView();
    QScrollBar* bar = view->verticalScrollBar();
    // Scrolled until the page that waits for the slow row is on its way.
    ASSERT_TRUE(waitUntil([&] {
        bar->setValue(bar->maximum());
        return frame->isPaging() && view->model()->rowCount() >= 100;
    }));

    // Work of the session's queue on the connection the rows stream on.
    QString error;
    const QStringList answer = queryThroughQueue(QStringLiteral("SELECT 7"), error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(answer, QStringList{QStringLiteral("7")});
    ASSERT_TRUE(waitUntil([&] { return !frame->isPaging(); }));
    EXPECT_TRUE(window.mySqlTable()->isFetchComplete());
    EXPECT_EQ(column(view, 0), ids(300));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

// The session sends again while an editor's result still has rows on their way (row 150 is made
// 2 s late): the rest of that result is read on a worker, never on the GUI thread, and the
// editor's grid ends with every row, in order, as after any read of the rest.
TEST_F(FarPaging, TheRestOfAnOpenEditorResultIsReadInTheBackgroundWhenTheSessionSendsAgain)
{
    m_database->execAll({QStringLiteral("CREATE TABLE gone (id INT)")});
    SqlEditorWindow& first = editor();
    SqlEditorWindow& other = secondEditor();
    db::Connection& admin = m_database->admin();
    const QString tableGone =
        QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = %1 "
                       "AND TABLE_NAME = 'gone'")
            .arg(admin.quoteString(m_database->name()));

    struct Case
    {
        const char* what;
        SqlEditorWindow* window; // where the next statement runs
        QString sql;
    };
    const Case cases[] = {
        {"another editor drops a table", &other, QStringLiteral("DROP TABLE gone")},
        {"the same editor runs again", &first, QStringLiteral("SELECT 'again' AS word")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(run(first, slowRows(400, 150, 2)));
        ASSERT_EQ(first.resultView()->model()->rowCount(), 50);
        m_sent->fromGui.clear();
        const test::FarSessionFixture::Load ran =
            load([&] { startRun(*c.window, c.sql); },
                 [&] { return !c.window->isRunning() && !m_session.queue().isBusy(); });
        EXPECT_ANSWERED_WHILE_LOADING(ran);
        EXPECT_GT(ran.loadMs, 1000) << "the late row came before the run";
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
        EXPECT_TRUE(m_sent->fromGui.isEmpty()) << m_sent->fromGui.join(u'\n').toStdString();
        if (c.window == &first) {
            EXPECT_EQ(column(first.resultView(), 0), QStringList{QStringLiteral("again")});
        } else {
            // The drop reached the server; the first editor's grid holds its whole result.
            EXPECT_EQ(db::queryFirstColumn(admin, tableGone), QStringList{QStringLiteral("0")});
            EXPECT_TRUE(first.mySqlTable()->isFetchComplete());
            EXPECT_EQ(column(first.resultView(), 0), ids(400));
        }
    }
}

// A CALL whose later statements the server runs 2 s after the first result set ended: "Last"
// reads the first one to its end and what follows it in the background, an error there is shown
// as any error of the session, and the session answers the next run.
TEST_F(FarPaging, LastOnACallReadsWhatFollowsTheFirstResultSetInTheBackground)
{
    struct Case
    {
        const char* what;
        QString after; // the procedure's statements after its first SELECT
        QString error; // a part of the error shown, if one is
    };
    const Case cases[] = {
        {"a second result set", QStringLiteral("DO SLEEP(2); SELECT 'second' AS word;"), {}},
        {"a failing statement", QStringLiteral("DO SLEEP(2); SELECT * FROM no_such_table;"),
         QStringLiteral("no_such_table")},
    };
    SqlEditorWindow& window = editor();
    DataGridFrame* frame = window.fraData();
    db::Query* query = window.mySqlTable();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString procedure = QStringLiteral("sets_%1").arg(++n);
        m_database->execAll({QStringLiteral("CREATE PROCEDURE %1() BEGIN "
                                            "SELECT seq AS id FROM seq_1_to_300; %2 END")
                                 .arg(procedure, c.after)});
        ASSERT_NO_FATAL_FAILURE(run(window, QStringLiteral("CALL %1()").arg(procedure)));
        ASSERT_EQ(window.resultView()->model()->rowCount(), 50);
        m_errors.clear();
        m_sent->fromGui.clear();

        test::DialogDriver driver; // the grid's own error dialog
        const test::FarSessionFixture::Load last = load(
            [&] { frame->action(QStringLiteral("actLast"))->trigger(); },
            [&] { return query->isFetchComplete() && !frame->isBusy() && !frame->isPaging(); });
        EXPECT_ANSWERED_WHILE_LOADING(last);
        EXPECT_GT(last.loadMs, 1000) << "the statements after the first came before it ended";
        EXPECT_EQ(column(window.resultView(), 0), ids(300));
        const QStringList shown = m_errors + driver.errors;
        if (c.error.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
        } else {
            ASSERT_FALSE(shown.isEmpty());
            for (const QString& error : shown)
                EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        }
        m_errors.clear();

        ASSERT_NO_FATAL_FAILURE(run(window, QStringLiteral("SELECT 8 AS n")));
        EXPECT_EQ(column(window.resultView(), 0), QStringList{QStringLiteral("8")});
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
        EXPECT_TRUE(m_sent->fromGui.isEmpty()) << m_sent->fromGui.join(u'\n').toStdString();
    }
}

// The editor's grid reads "Last" or its next page while the server makes row `late` 3 s late,
// and the user runs a statement, runs a script or closes the editor: the GUI thread does not wait
// for the rows on their way. The new run shows its own result and nothing of the old read; the
// rows read for the grid before the script ran come back in order; a statement queued behind the
// closed editor's result gets its turn; and the session answers the next run.
TEST_F(FarPaging, AnEditorRunsAgainOrClosesWithoutWaitingForItsGridsRowsOnTheirWay)
{
    SqlEditorWindow& other = secondEditor();
    SqlEditorWindow* first = nullptr;
    const struct
    {
        const char* step;
        bool last; // "Last" (else the next page, as the view scrolls)
        int late;
        std::function<void()> act;
        std::function<bool()> done;
        std::function<void()> check;
    } steps[] = {
        {"Execute during Last", true, 150,
         [&] { startRun(*first, QStringLiteral("SELECT 'again' AS word")); },
         [&] { return !first->isRunning() && !m_session.queue().isBusy(); },
         [&] { EXPECT_EQ(column(first->resultView(), 0), QStringList{QStringLiteral("again")}); }},
        {"Execute script during a page read", false, 60,
         [&] {
             first->fraSQL()->sySQLEdit()->setText(QStringLiteral("CREATE TABLE made (id INT);"));
             first->findChild<QAction*>(QStringLiteral("actRunScript"))->trigger();
         },
         [&] { return !first->isRunning() && !m_session.queue().isBusy(); },
         [&] {
             EXPECT_TRUE(tableExists(QStringLiteral("made")));
             EXPECT_TRUE(first->mySqlTable()->isFetchComplete());
             EXPECT_EQ(column(first->resultView(), 0), ids(400));
         }},
        {"close during Last", true, 150,
         [&] {
             first->fraSQL()->sySQLEdit()->setModified(false);
             m_editor.release()->close(); // the window deletes itself
             first = nullptr;
             startRun(other, QStringLiteral("SELECT 9 AS n"));
         },
         [&] { return !other.isRunning() && !m_session.queue().isBusy(); },
         [&] { EXPECT_EQ(column(other.resultView(), 0), QStringList{QStringLiteral("9")}); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        first = &editor();
        ASSERT_NO_FATAL_FAILURE(run(*first, slowRows(400, step.late, 3)));
        ASSERT_EQ(first->resultView()->model()->rowCount(), 50);
        DataGridFrame* frame = first->fraData();
        if (step.last) {
            frame->action(QStringLiteral("actLast"))->trigger();
        } else {
            QScrollBar* bar = first->resultView()->verticalScrollBar();
            bar->setValue(bar->maximum());
        }
        ASSERT_TRUE(waitUntil([&] { return waitingForLateRow(); }));
        ASSERT_TRUE(step.last ? frame->isBusy() : frame->isPaging());
        m_sent->fromGui.clear();

        const Load done = load(step.act, step.done);
        EXPECT_ANSWERED_WHILE_LOADING(done);
        EXPECT_GT(done.loadMs, 1000) << "the late row came before the step";
        step.check();
        // The old read is over and nothing of it came later.
        ASSERT_TRUE(waitUntil([&] { return !waitingForLateRow(); }));
        QTest::qWait(200);
        step.check();
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
        EXPECT_TRUE(m_sent->fromGui.isEmpty()) << m_sent->fromGui.join(u'\n').toStdString();

        // The session's connection is in order.
        SqlEditorWindow& next = first ? *first : other;
        ASSERT_NO_FATAL_FAILURE(run(next, QStringLiteral("SELECT 8 AS n")));
        EXPECT_EQ(column(next.resultView(), 0), QStringList{QStringLiteral("8")});
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    }
}

// An editor closed (or destroyed with the main window) while its run waits on the server: a
// statement whose third row comes 30 s late, a script whose second statement sleeps 30 s. The
// window goes at once; the statement is killed, the run ends on its worker, nothing of it reaches
// the session's messages and the script's statements after it never run. The run a second editor
// queued meanwhile gets the connection in order with its own rows, and so does the next one.
TEST_F(FarPaging, AnEditorClosedDuringItsRunGoesAtOnceAndLeavesTheConnectionInOrder)
{
    m_database->execAll({QStringLiteral("CREATE TABLE t (id INT)")});
    SqlEditorWindow& other = secondEditor();
    const struct
    {
        const char* what;
        const char* action;
        QString sql;
        bool closeEvent; // closed by the user (else destroyed)
    } cases[] = {
        {"Execute, closed", "actRun",
         QStringLiteral("SELECT seq AS id, SLEEP(IF(seq = 3, 30, 0)) AS pause FROM seq_1_to_200"),
         true},
        {"Execute script, destroyed", "actRunScript",
         QStringLiteral("INSERT INTO t VALUES (1);\nDO SLEEP(30);\n"
                        "CREATE TABLE after_sleep (id INT);\n"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SqlEditorWindow& first = editor();
        first.fraSQL()->sySQLEdit()->setText(c.sql);
        first.fraSQL()->sySQLEdit()->setModified(false);
        first.findChild<QAction*>(QLatin1String(c.action))->trigger();
        ASSERT_TRUE(waitUntil([&] { return waitingForLateRow(); }));
        startRun(other, QStringLiteral("SELECT 'next' AS word")); // waits for the connection
        ASSERT_TRUE(first.isRunning());
        ASSERT_TRUE(other.isRunning());
        m_sent->fromGui.clear();

        test::GapMeter meter;
        meter.start();
        if (c.closeEvent)
            m_editor.release()->close(); // the window deletes itself
        else
            m_editor.reset();
        // The kill (a new connection through the proxy and KILL QUERY) and the end of the run
        // come while the event loop runs.
        ASSERT_TRUE(waitUntil([&] { return !other.isRunning() && !m_session.queue().isBusy(); }));
        // Waiting for the run took about four round trips (the kill's connection, KILL QUERY, the
        // statement's end); the bound leaves room for a loaded machine.
        EXPECT_LT(meter.stop(), 2.0 * RoundTripMs);
        EXPECT_EQ(column(other.resultView(), 0), QStringList{QStringLiteral("next")});
        EXPECT_FALSE(waitingForLateRow());
        EXPECT_FALSE(tableExists(QStringLiteral("after_sleep")));
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
        EXPECT_TRUE(m_sent->fromGui.isEmpty()) << m_sent->fromGui.join(u'\n').toStdString();

        ASSERT_NO_FATAL_FAILURE(run(other, QStringLiteral("SELECT 8 AS n")));
        EXPECT_EQ(column(other.resultView(), 0), QStringList{QStringLiteral("8")});
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    }
    // The scripts' statements before the sleep ran.
    EXPECT_EQ(db::queryFirstColumn(m_database->admin(),
                                   QStringLiteral("SELECT COUNT(*) FROM ") +
                                       db::quoteQualified(m_database->name(), QStringLiteral("t"))),
              QStringList{QStringLiteral("1")});
}

// The detail panel of a master-detail window reads its next page while the server makes one of
// its rows 30 s late; the user opens the panel on another table: the panel shows it at once, the
// late statement is stopped on the server, and the detail's reader is free for the next read.
TEST_F(FarPaging, AMasterDetailPanelOpenedAgainLetsTheRowsOnTheirWayGo)
{
    createGatedView(0);
    m_database->execAll({
        QStringLiteral("CREATE TABLE parent (pid INT PRIMARY KEY)"),
        QStringLiteral("INSERT INTO parent VALUES (1)"),
        QStringLiteral("CREATE VIEW vd AS SELECT 1 AS pid, seq AS id, REPEAT('x', 300) AS wide, "
                       "pause_at(seq) AS pause FROM seq_1_to_1000"),
        QStringLiteral("CREATE TABLE child (cid INT PRIMARY KEY, pid INT, label VARCHAR(20))"),
        QStringLiteral("INSERT INTO child VALUES (10, 1, 'a'), (11, 1, 'b')"),
    });
    MasterDetailWindow window(m_session);
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !window.isReading(); }));
    MasterDetailPanel* master = window.panel(0);
    MasterDetailPanel* detail = window.panel(1);
    DataGridFrame* frame = detail->fraDataMaster();
    QTableView* view = frame->cxdbgrData();
    const auto choose = [&](QComboBox* combo, const QString& text) {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        ASSERT_TRUE(waitUntil([&] { return !window.isReading(); }));
    };
    choose(master->coboTable(), QStringLiteral("parent"));
    master->createRelationAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !master->fraDataMaster()->isBusy(); }));
    choose(master->coboRef(), QStringLiteral("pid"));
    choose(detail->coboTable(), QStringLiteral("vd"));
    setLateRow(60);
    detail->createRelationAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy() && view->model()->rowCount() >= 50; }));
    ASSERT_EQ(view->model()->index(0, 1).data().toString(), QStringLiteral("1"));

    window.pacoMasterDetail()->setCurrentWidget(detail); // the user looks at the detail
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] {
        bar->setValue(bar->maximum());
        return frame->isPaging() && waitingForLateRow();
    })) << view->model()->rowCount();
    setLateRow(0);
    m_sent->fromGui.clear();

    const Load reopened = load(
        [&] {
            choose(detail->coboTable(), QStringLiteral("child"));
            detail->createRelationAction()->trigger();
        },
        [&] {
            return !frame->isBusy() && !frame->isPaging() &&
                   column(view, 2) == QStringList{QStringLiteral("a"), QStringLiteral("b")};
        });
    EXPECT_ANSWERED_WHILE_LOADING(reopened);
    EXPECT_TRUE(waitUntil([&] { return !waitingForLateRow(); }));
    EXPECT_EQ(column(view, 2), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    EXPECT_TRUE(m_sent->fromGui.isEmpty()) << m_sent->fromGui.join(u'\n').toStdString();
}

TEST_F(FarPaging, ATableWindowLetsTheRowsOnTheirWayGoWhenItSortsFiltersRefreshesOrCloses)
{
    createGatedView(0);
    const QStringList descending = [] {
        QStringList out;
        for (int id = 1000; id > 950; --id)
            out.append(QString::number(id));
        return out;
    }();
    DataGridFrame* frame = nullptr;
    const struct
    {
        const char* step;
        bool last; // the rows on their way: "Last" (else the next page, as the view scrolls)
        int late;  // the row the server is slow to make
        std::function<void()> act;
        QStringList ids; // shown after the step; none: the window is closed
    } steps[] = {
        {"sort during Last", true, 400,
         [&] {
             frame->setSortColumns({{QStringLiteral("id"), Qt::DescendingOrder}});
         },
         descending},
        {"filter during Last",
         true,
         400,
         [&] {
             frame->setColumnFilter(
                 {QStringLiteral("id"), {{FilterOperator::Equal, QStringLiteral("7")}}, true});
         },
         {QStringLiteral("7")}},
        {"refresh during a page", false, 60,
         [&] { frame->action(QStringLiteral("actRefresh"))->trigger(); }, ids(50)},
        {"close during Last", true, 400, [&] { m_table.reset(); }, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        setLateRow(step.late);
        frame = openView();
        ASSERT_NE(frame, nullptr);
        if (step.last) {
            frame->action(QStringLiteral("actLast"))->trigger();
        } else {
            QScrollBar* bar = m_table->dataView()->verticalScrollBar();
            bar->setValue(bar->maximum());
        }
        ASSERT_TRUE(waitUntil([&] { return waitingForLateRow(); }));
        ASSERT_TRUE(step.last ? frame->isBusy() : frame->isPaging());
        setLateRow(0); // the statement that follows is quick

        const Load done = load(step.act, [&] {
            if (step.ids.isEmpty())
                return !waitingForLateRow();
            return !frame->isBusy() && !frame->isPaging() && shownIds().mid(0, 50) == step.ids;
        });
        EXPECT_ANSWERED_WHILE_LOADING(done);
        if (!step.ids.isEmpty()) {
            EXPECT_EQ(shownIds().mid(0, 50), step.ids);
            // The statement left behind is stopped on the server.
            EXPECT_TRUE(waitUntil([&] { return !waitingForLateRow(); }));
        }
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
        m_table.reset();
    }
    EXPECT_TRUE(m_sent->fromGui.isEmpty()) << m_sent->fromGui.join(u'\n').toStdString();
}

TEST_F(FarPaging, RowsLetGoOfOneAfterTheOtherLeaveTheReadersFree)
{
    createGatedView(400);
    DataGridFrame* frame = openView();
    ASSERT_NE(frame, nullptr);
    // More filters during "Last" than the session lends readers at once; each filtered result
    // has the late row too, so the next round lets go of its rows again.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        frame->action(QStringLiteral("actLast"))->trigger();
        ASSERT_TRUE(frame->isBusy());
        ASSERT_TRUE(waitUntil([&] { return waitingForLateRow(); }));
        const QString below = QString::number(900 + round);
        frame->setColumnFilter({QStringLiteral("id"), {{FilterOperator::Less, below}}, true});
        ASSERT_TRUE(waitUntil([&] { return !frame->isBusy() && shownIds() == ids(50); }));
    }
    setLateRow(0);
    frame->clearFilters();
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy() && shownIds() == ids(50); }));
    frame->action(QStringLiteral("actLast"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy(); }));
    EXPECT_EQ(shownIds(), ids(1000));
    EXPECT_TRUE(waitUntil([&] { return !waitingForLateRow(); }));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

} // namespace
