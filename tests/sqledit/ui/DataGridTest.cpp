#include "../QtPrinters.h"
#include "TestServer.h"
#include "WidgetTestSupport.h"

#include "session/OptionsStore.h"
#include "session/Session.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "sqledit/QueryTableModel.h"
#include "sqledit/ui/GridFilterDialog.h"
#include "sqledit/ui/GridFormView.h"
#include "sqledit/ui/GridProxyModel.h"
#include "sqledit/ui/DataGridFrame.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;
using namespace calvenor::test;

namespace {

// A data grid frame on a connection of its own to a fresh database with table n: id 1..rows,
// s "row <id>". Settings live in a folder of their own.
class DataGrid : public testing::Test
{
protected:
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        ASSERT_TRUE(m_settings.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        m_db = std::make_unique<TestDatabase>(QStringLiteral("grid"));
        m_conn = connect(m_db->name());
    }

    void makeTable(int rows)
    {
        m_db->execAll({QStringLiteral("CREATE TABLE n (id INT PRIMARY KEY, s VARCHAR(20))"),
                       QStringLiteral("INSERT INTO n SELECT seq, CONCAT('row ', seq) "
                                      "FROM seq_1_to_%1")
                           .arg(rows)});
    }

    // The frame (made now unless made before: it reads its options when created), shown, on
    // table n.
    DataGridFrame& open(bool serverSortAndFilter = true)
    {
        if (!m_frame)
            m_frame = std::make_unique<DataGridFrame>(m_session);
        m_frame->resize(800, 600);
        m_frame->show();
        m_frame->setConnection(m_conn.get());
        m_frame->setSQLText(QStringLiteral("select * from n"));
        EXPECT_TRUE(m_frame->openData());
        if (serverSortAndFilter) {
            m_frame->setServerFilter(true);
            m_frame->setKeyFields(QStringLiteral("id"));
            m_frame->enableServerSort();
            m_frame->setupGridFilter();
            m_frame->setTableName(QStringLiteral("`n`"));
        }
        return *m_frame;
    }

    // The frame on a statement of its own, as the SQL editor shows one.
    DataGridFrame& openSql(const QString& sql)
    {
        if (!m_frame)
            m_frame = std::make_unique<DataGridFrame>(m_session);
        m_frame->resize(800, 600);
        m_frame->show();
        m_frame->setConnection(m_conn.get());
        m_frame->setSQLText(sql);
        EXPECT_TRUE(m_frame->openData());
        m_frame->setKeyFields(QString());
        return *m_frame;
    }

    QTableView& grid() { return *m_frame->cxdbgrData(); }
    QString cell(int row, int column)
    {
        return grid().model()->index(row, column).data().toString();
    }
    QStringList column(int column)
    {
        QStringList out;
        for (int r = 0; r < grid().model()->rowCount(); ++r)
            out.append(cell(r, column));
        return out;
    }
    QString lastStatement()
    {
        const QStringList log = loggedStatements(m_conn->threadId());
        return log.isEmpty() ? QString() : log.last();
    }
    void clickHeader(int section, Qt::KeyboardModifiers mods = {})
    {
        QHeaderView* header = grid().horizontalHeader();
        const QPoint at(header->sectionViewportPosition(section) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, mods, at);
    }
    // Triggers as the user does and waits for background work it started to end.
    void trigger(const char* name)
    {
        m_frame->action(QString::fromLatin1(name))->trigger();
        ASSERT_TRUE(waitUntil([this] { return !m_frame->isBusy(); }));
    }
    // Types text into the cell's editor and leaves it with Enter.
    void typeIntoCell(int row, int column, const QString& text)
    {
        const QModelIndex index = grid().model()->index(row, column);
        grid().setCurrentIndex(index);
        grid().edit(index);
        auto* editor = qobject_cast<QLineEdit*>(grid().indexWidget(index));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the delegate commits and closes from the event loop
        // An edited row is posted in the background.
        ASSERT_TRUE(waitUntil([this] { return !m_frame->isBusy(); }));
    }

    // Types into the cell as a user does: the first key opens the cell's editor, the rest go to
    // the editor, Enter closes it.
    void typeIntoGrid(int row, int column, const QString& text)
    {
        const QModelIndex index = grid().model()->index(row, column);
        grid().setCurrentIndex(index);
        grid().setFocus();
        QTest::keyClicks(&grid(), text.left(1));
        QWidget* editor = grid().indexWidget(index);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_TRUE(waitUntil([this] { return !m_frame->isBusy(); }));
    }
    // The statements of the grid's connection that change rows.
    QStringList writes()
    {
        QStringList out;
        for (const QString& s : loggedStatements(m_conn->threadId())) {
            if (s.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive) ||
                s.startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive) ||
                s.startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive))
                out.append(s);
        }
        return out;
    }

    QTemporaryDir m_settings;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;
    session::Session m_session;
    std::unique_ptr<DataGridFrame> m_frame;
};

} // namespace

TEST_F(DataGrid, PagesFiftyRowsAtATimeAndLastReadsAll)
{
    makeTable(10000);
    DataGridFrame& frame = open();
    ASSERT_TRUE(frame.gridMode());
    EXPECT_EQ(grid().model()->rowCount(), 50);
    EXPECT_EQ(frame.recordLabel()->text(), QStringLiteral("Record  1 / 50"));

    // Scrolling to the end of the rows read asks for the next 50, and again.
    for (int expected : {100, 150}) {
        QScrollBar* bar = grid().verticalScrollBar();
        bar->setValue(bar->maximum());
        ASSERT_TRUE(waitUntil([&] { return grid().model()->rowCount() >= expected; }));
        EXPECT_EQ(grid().model()->rowCount(), expected);
    }
    trigger("actNext");
    EXPECT_EQ(frame.recordLabel()->text(), QStringLiteral("Record  2 / 150"));

    trigger("actLast");
    EXPECT_EQ(grid().model()->rowCount(), 10000);
    EXPECT_EQ(frame.currentRow(), 9999);
    EXPECT_EQ(frame.recordLabel()->text(), QStringLiteral("Record  10000 / 10000"));
    EXPECT_EQ(cell(9999, 1), QStringLiteral("row 10000"));
    trigger("actFirst");
    EXPECT_EQ(frame.currentRow(), 0);
}

// "Last" while the GUI thread is held up: the rows the worker read meanwhile are added a slice
// at a time, with the event loop turning between slices, never all in one go.
TEST_F(DataGrid, LastAddsTheRowsReadInSlicesWithTheEventLoopBetween)
{
    makeTable(100000);
    DataGridFrame& frame = open();
    // Each insertion the views see, and how many turns of the event loop came between the first
    // and the last of them.
    int insertions = 0, turnsBetween = 0;
    QElapsedTimer delivering;
    QObject::connect(grid().model(), &QAbstractItemModel::rowsInserted, [&] {
        if (insertions++ == 0)
            delivering.start();
    });
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (insertions > 0 && grid().model()->rowCount() < 100000)
            ++turnsBetween;
    });
    turn.start(0);
    frame.action(QStringLiteral("actLast"))->trigger();
    QThread::msleep(2000); // the window is busy; the worker reads the whole table meanwhile
    ASSERT_TRUE(waitUntil([&] { return !frame.isBusy(); }));
    const qint64 deliveryMs = delivering.elapsed();
    EXPECT_EQ(grid().model()->rowCount(), 100000);
    EXPECT_EQ(cell(99999, 1), QStringLiteral("row 100000"));
    // The rows read ahead reach the views in slices of at most a thousand, not at once.
    EXPECT_GE(insertions, 100);
    // A slice stops after a short time in one event: a delivery that took longer than a few of
    // those let the event loop turn in between (a fast machine may add them all in one).
    if (deliveryMs > 100) {
        EXPECT_GT(turnsBetween, 0) << deliveryMs << " ms";
    }
}

TEST_F(DataGrid, LastReadsInTheBackgroundAndCancelStopsTheRead)
{
    // Rows that come slowly: the server sleeps a moment for each.
    m_frame = std::make_unique<DataGridFrame>(m_session);
    m_frame->mySqlTable()->setStreamOnReader(true); // closing drops the session, unread rows too
    m_frame->resize(800, 600);
    m_frame->show();
    m_frame->setConnection(m_conn.get());
    m_frame->setSQLText(QStringLiteral("select seq, sleep(0.002) from seq_1_to_10000"));
    ASSERT_TRUE(m_frame->openData());
    EXPECT_EQ(grid().model()->rowCount(), 50);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    m_frame->action(QStringLiteral("actLast"))->trigger();
    ASSERT_TRUE(m_frame->isBusy());
    EXPECT_FALSE(m_frame->action(QStringLiteral("actLast"))->isEnabled());
    EXPECT_FALSE(grid().model()->canFetchMore(QModelIndex()));
    // Rows reach the view while the event loop goes on.
    ASSERT_TRUE(waitUntil([&] { return grid().model()->rowCount() > 50 && ticks > 2; }));
    auto* cancel = m_frame->findChild<QPushButton*>(QStringLiteral("btnCancelJob"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return !m_frame->isBusy(); }));
    const int rows = grid().model()->rowCount();
    EXPECT_LT(rows, 10000);
    EXPECT_EQ(cell(rows - 1, 0), QString::number(rows));
    // The result stays open: the view reads on from where the read stopped.
    EXPECT_TRUE(m_frame->action(QStringLiteral("actLast"))->isEnabled());
    EXPECT_TRUE(grid().model()->canFetchMore(QModelIndex()));
    grid().model()->fetchMore(QModelIndex());
    ASSERT_TRUE(waitUntil([&] { return grid().model()->rowCount() > rows; }));
    EXPECT_EQ(cell(rows, 0), QString::number(rows + 1));
}

TEST_F(DataGrid, HeaderClicksAndFiltersRewriteTheSecondLine)
{
    makeTable(30);
    m_db->exec(QStringLiteral("INSERT INTO n VALUES (31, 'it''s \\\\ x')"));
    open();
    DialogDriver driver;
    QString filterValue;
    driver.on(QStringLiteral("Custom Filter"), [&](QDialog* d) {
        auto* dialog = static_cast<GridFilterDialog*>(d);
        dialog->operatorBox(0)->setCurrentIndex(1); // "equals"
        dialog->valueBox(0)->setEditText(filterValue);
        dialog->accept();
    });

    struct Step
    {
        const char* what;
        std::function<void()> act;
        QString statement; // the statement the grid sends
        QString firstId;   // id of the first row shown
        int rows;          // rows read
    };
    const QString select = QStringLiteral("select * from n\n");
    const QString where = QStringLiteral(" where  (`s` = 'it\\'s \\\\ x')");
    const std::vector<Step> steps = {
        {"click s", [&] { clickHeader(1); }, select + "order by `s` ASC", "31", 31},
        {"click s again", [&] { clickHeader(1); }, select + "order by `s` DESC", "9", 31},
        {"shift-click id", [&] { clickHeader(0, Qt::ShiftModifier); },
         select + "order by `s` DESC, `id` ASC", "9", 31},
        {"filter s",
         [&] {
             filterValue = QStringLiteral("it's \\ x");
             m_frame->showColumnFilter(1);
         },
         select + where, "31", 1},
        {"click id", [&] { clickHeader(0); }, select + where + "order by `id` ASC", "31", 1},
        {"clear filter", [&] { m_frame->clearFilters(); }, "select * from n", "1", 31},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // The filter's value list is read on a reader before its dialog opens.
        test::waitUntil([&] { return lastStatement() == step.statement; });
        EXPECT_EQ(lastStatement(), step.statement);
        EXPECT_EQ(cell(0, 0), step.firstId);
        EXPECT_EQ(grid().model()->rowCount(), step.rows);
    }
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
    // The filter's value list came from the server, read on a reader of the session (a session
    // of this test's database that is not the grid's own).
    const QStringList readers = queryRows(
        m_db->admin(),
        QStringLiteral("SELECT argument FROM mysql.general_log WHERE thread_id <> %1 AND "
                       "thread_id IN (SELECT thread_id FROM mysql.general_log WHERE command_type "
                       "= 'Connect' AND argument LIKE '%% on %2 %%')")
            .arg(m_conn->threadId())
            .arg(m_db->name()));
    EXPECT_TRUE(readers.contains(QStringLiteral("Select DISTINCT `s` From `n`")))
        << readers.join(u'\n').toStdString();
    EXPECT_FALSE(loggedStatements(m_conn->threadId())
                     .contains(QStringLiteral("Select DISTINCT `s` From `n`")));
}

TEST_F(DataGrid, WithoutGridModeSortsAndFiltersTheRowsRead)
{
    makeTable(30);
    session::writeOptionBool(session::opt::FetchAllRecords, true);
    DataGridFrame& frame = open();
    EXPECT_FALSE(frame.gridMode());
    EXPECT_EQ(grid().model()->rowCount(), 30);
    const QString opened = lastStatement();

    clickHeader(1);
    clickHeader(1);
    EXPECT_EQ(column(1).mid(0, 3), (QStringList{"row 9", "row 8", "row 7"}));
    frame.setColumnFilter(
        {QStringLiteral("s"), {{FilterOperator::Like, QStringLiteral("row 1_")}}, true});
    EXPECT_EQ(grid().model()->rowCount(), 10);
    EXPECT_EQ(cell(0, 1), QStringLiteral("row 19"));
    EXPECT_EQ(lastStatement(), opened); // nothing went to the server
}

TEST_F(DataGrid, EditedCellsArePostedAndARefusedPostKeepsTheTypedValue)
{
    makeTable(5);
    m_db->exec(QStringLiteral("ALTER TABLE n ADD UNIQUE (s)"));
    DataGridFrame& frame = open();
    DialogDriver driver;

    typeIntoCell(1, 1, QStringLiteral("it's new"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("it's new"));
    EXPECT_TRUE(driver.errors.isEmpty());
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT s FROM n WHERE id = 2")),
              QStringList{"it's new"});
    EXPECT_EQ(frame.mySqlTable()->state(), db::Query::State::Browse);

    // A duplicate of row 3's value: the server refuses it.
    typeIntoCell(0, 1, QStringLiteral("row 3"));
    ASSERT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(driver.errors[0].contains(QStringLiteral("Duplicate entry")))
        << driver.errors[0].toStdString();
    EXPECT_EQ(cell(0, 1), QStringLiteral("row 3"));
    EXPECT_EQ(frame.mySqlTable()->state(), db::Query::State::Edit);
    EXPECT_TRUE(frame.action(QStringLiteral("actPost"))->isEnabled());
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT s FROM n WHERE id = 1")),
              QStringList{"row 1"});

    // Post again with a value the server takes; then Cancel of a new change restores the row.
    typeIntoCell(0, 1, QStringLiteral("first"));
    trigger("actPost");
    EXPECT_EQ(driver.errors.size(), 1);
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT s FROM n WHERE id = 1")),
              QStringList{"first"});
    trigger("actEdit");
    frame.mySqlTable()->setValue(1, QStringLiteral("dropped"));
    trigger("actCancel");
    EXPECT_EQ(cell(0, 1), QStringLiteral("first"));
}

TEST_F(DataGrid, FormShowsTheCurrentRecordAndEditsIt)
{
    makeTable(5);
    DataGridFrame& frame = open();
    trigger("actNext");
    frame.pacoData()->setCurrentWidget(frame.cxGridCard());
    GridFormView* form = frame.cxGridCard();
    ASSERT_NE(form->editor(1), nullptr);
    EXPECT_EQ(form->editor(1)->text(), QStringLiteral("row 2"));
    trigger("actNext");
    EXPECT_EQ(form->editor(1)->text(), QStringLiteral("row 3"));

    QLineEdit* edit = form->editor(1);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("third"));
    emit edit->editingFinished();
    trigger("actPost");
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT s FROM n WHERE id = 3")),
              QStringList{"third"});
}

TEST_F(DataGrid, RecordCountAsksTheServer)
{
    makeTable(120);
    m_frame = std::make_unique<DataGridFrame>(m_session);
    m_frame->mySqlTable()->setStreamOnReader(true); // as the table window reads
    DataGridFrame& frame = open();
    DialogDriver driver;
    QString shown;
    driver.on(QStringLiteral("MySQL Calvenor"), [&](QDialog* d) {
        shown = d->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        d->accept();
    });
    trigger("actRecordCount");
    EXPECT_EQ(shown, QStringLiteral("Records for table `n` : 120"));
    EXPECT_EQ(frame.recordLabel()->text(), QStringLiteral("Record  1 / 50"));
}

TEST_F(DataGrid, ColumnsGetEditorsByKindAndBlobsNeitherSortNorFilter)
{
    m_db->execAll({QStringLiteral("CREATE TABLE n (id INT PRIMARY KEY, data BLOB, note TEXT, "
                                  "at DATETIME)"),
                   QStringLiteral("INSERT INTO n VALUES (1, x'00ff', 'a\\nb', "
                                  "'2024-02-29 13:14:15')")});
    DataGridFrame& frame = open();
    DialogDriver driver;
    const QString opened = lastStatement();

    clickHeader(1);            // BLOB: no sorting
    frame.showColumnFilter(1); // nor filtering
    frame.showColumnFilter(3); // date-time: no filtering
    EXPECT_EQ(lastStatement(), opened);
    EXPECT_TRUE(driver.titles.isEmpty()) << driver.titles.join(',').toStdString();
    EXPECT_EQ(grid().horizontalHeader()->sortIndicatorSection(), -1);

    QSignalSpy blob(&frame, &DataGridFrame::blobViewRequested);
    grid().setCurrentIndex(grid().model()->index(0, 1));
    grid().edit(grid().model()->index(0, 1));
    auto* button = qobject_cast<QToolButton*>(grid().indexWidget(grid().model()->index(0, 1)));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(blob.size(), 1);
    EXPECT_EQ(blob[0][1].toInt(), 1);

    grid().setCurrentIndex(grid().model()->index(0, 2));
    grid().edit(grid().model()->index(0, 2));
    auto* memo = qobject_cast<QPlainTextEdit*>(grid().indexWidget(grid().model()->index(0, 2)));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb"));
    memo->setPlainText(QStringLiteral("two\nlines"));
    trigger("actPost");

    grid().setCurrentIndex(grid().model()->index(0, 3));
    grid().edit(grid().model()->index(0, 3));
    auto* date = qobject_cast<QDateTimeEdit*>(grid().indexWidget(grid().model()->index(0, 3)));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->dateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
    date->setDateTime(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    trigger("actPost");

    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT hex(data), note, at FROM n")),
              QStringList{"00FF|two\nlines|2025-01-02 03:04:05"});
}

TEST_F(DataGrid, ASortTheServerRefusesIsShownAndLeavesTheGridClosed)
{
    makeTable(10);
    m_frame = std::make_unique<DataGridFrame>(m_session);
    m_frame->setConnection(m_conn.get());
    m_frame->setSQLText(QStringLiteral("select * from n limit 5")); // not a SELECT alone
    ASSERT_TRUE(m_frame->openData());
    m_frame->enableServerSort();
    DialogDriver driver;
    m_frame->setSortColumns({{QStringLiteral("id"), Qt::DescendingOrder}});
    ASSERT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(driver.errors[0].contains(QStringLiteral("syntax")))
        << driver.errors[0].toStdString();
    EXPECT_FALSE(m_frame->mySqlTable()->isActive());
    EXPECT_EQ(grid().model()->rowCount(), 0);
    EXPECT_EQ(m_frame->recordLabel()->text(), QStringLiteral("Record ???"));
}

TEST_F(DataGrid, ColumnsHiddenByCustomizationComeBackWithRestore)
{
    makeTable(3);
    open();
    DialogDriver driver;
    driver.on(QStringLiteral("Customize"), [](QDialog* d) {
        d->findChild<QListWidget*>(QStringLiteral("lstColumns"))
            ->item(0)
            ->setCheckState(Qt::Unchecked);
        d->accept();
    });
    trigger("actColumnsCustomization");
    EXPECT_TRUE(grid().isColumnHidden(0));
    EXPECT_FALSE(grid().isColumnHidden(1));
    trigger("actRestoreColumns");
    EXPECT_FALSE(grid().isColumnHidden(0));
}

TEST_F(DataGrid, DateEditorsLeftAloneKeepNullAndTypedDatesLandAsTyped)
{
    m_db->execAll({QStringLiteral("CREATE TABLE d (id INT PRIMARY KEY, at DATETIME(3) NULL, "
                                  "ts TIMESTAMP NULL DEFAULT NULL)"),
                   QStringLiteral("INSERT INTO d VALUES (1, NULL, NULL), "
                                  "(2, '2024-02-29 13:14:15', NULL)")});
    DataGridFrame& frame = openSql(QStringLiteral("select * from d"));
    DialogDriver driver;

    // Opening the date editors on NULL cells and leaving them as they were changes nothing.
    for (int column : {1, 2}) {
        const QModelIndex index = grid().model()->index(0, column);
        grid().setCurrentIndex(index);
        grid().edit(index);
        auto* date = qobject_cast<QDateTimeEdit*>(grid().indexWidget(index));
        ASSERT_NE(date, nullptr);
        QTest::keyClick(date, Qt::Key_Return);
        QApplication::processEvents();
    }
    trigger("actPost");
    grid().setCurrentIndex(grid().model()->index(1, 1));
    EXPECT_EQ(writes(), QStringList());
    EXPECT_EQ(frame.mySqlTable()->state(), db::Query::State::Browse);

    // Typed dates land as typed, in a NULL cell, a cell with a value and a new row.
    typeIntoGrid(0, 1, QStringLiteral("2024-06-01 10:00:00"));
    typeIntoGrid(1, 2, QStringLiteral("2023-01-02 03:04:05"));
    trigger("actInsert");
    typeIntoGrid(frame.currentRow(), 0, QStringLiteral("3"));
    typeIntoGrid(frame.currentRow(), 1, QStringLiteral("2025-07-08 09:10:11"));
    trigger("actPost");
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT * FROM d ORDER BY id")),
              (QStringList{"1|2024-06-01 10:00:00.000|<null>",
                           "2|2024-02-29 13:14:15.000|2023-01-02 03:04:05",
                           "3|2025-07-08 09:10:11.000|<null>"}));
}

TEST_F(DataGrid, NewRowsArePostedOnlyWhenTheUserPostsOrLeavesThem)
{
    makeTable(3);
    DataGridFrame& frame = open();
    DialogDriver driver;
    const int opened = loggedStatements(m_conn->threadId()).size();
    auto sent = [&] { return loggedStatements(m_conn->threadId()).mid(opened); };

    // Insert above row 2: the new row waits, Post and Cancel are offered, Cancel drops it.
    grid().setCurrentIndex(grid().model()->index(1, 0));
    trigger("actInsert");
    EXPECT_EQ(frame.mySqlTable()->state(), db::Query::State::Insert);
    EXPECT_EQ(grid().model()->rowCount(), 4);
    EXPECT_EQ(frame.currentRow(), 1);
    EXPECT_EQ(cell(1, 0), QString());
    EXPECT_TRUE(frame.action(QStringLiteral("actPost"))->isEnabled());
    EXPECT_TRUE(frame.action(QStringLiteral("actCancel"))->isEnabled());
    trigger("actCancel");
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(frame.mySqlTable()->state(), db::Query::State::Browse);

    // Leaving a new row nothing was typed into drops it too.
    trigger("actInsert");
    grid().setCurrentIndex(grid().model()->index(3, 1));
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(frame.currentRow(), 2);
    EXPECT_EQ(cell(frame.currentRow(), 1), QStringLiteral("row 3"));
    EXPECT_EQ(sent(), QStringList());

    // Typed cells keep the row pending until the user leaves it; then it is posted.
    trigger("actInsert");
    typeIntoGrid(frame.currentRow(), 0, QStringLiteral("7"));
    typeIntoGrid(frame.currentRow(), 1, QStringLiteral("seven"));
    EXPECT_EQ(sent(), QStringList());
    EXPECT_EQ(frame.mySqlTable()->state(), db::Query::State::Insert);
    trigger("actFirst");
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
    EXPECT_EQ(writes(), QStringList{"INSERT INTO `" + m_db->name() +
                                    "`.`n` (`id`, `s`) VALUES (7, 'seven')"});
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT * FROM n ORDER BY id")),
              (QStringList{"1|row 1", "2|row 2", "3|row 3", "7|seven"}));
}

TEST_F(DataGrid, ResultsWhoseRowsAreNotTableRowsAreReadOnly)
{
    m_db->execAll({QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(20))"),
                   QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT)"),
                   QStringLiteral("INSERT INTO customers VALUES (1, 'Eve Adams'), (2, 'Bo')"),
                   QStringLiteral("INSERT INTO orders VALUES (1, 1), (2, 1), (3, 2)")});
    struct Case
    {
        const char* sql;
        bool editable;
    };
    const Case cases[] = {
        {"select c.name, count(o.id) from customers c join orders o on o.customer_id = c.id "
         "group by c.name",
         false},
        {"select name from customers group by name", false},
        {"select distinct name from customers", false},
        {"select name from customers union select name from customers", false},
        {"select id, name, upper(name) from customers", false},
        {"select id, name from customers where id in (select customer_id from orders group by "
         "customer_id)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        DataGridFrame& frame = openSql(QString::fromLatin1(c.sql));
        grid().setCurrentIndex(grid().model()->index(0, 0));
        for (const char* name : {"actInsert", "actDelete", "actEdit"})
            EXPECT_EQ(frame.action(QString::fromLatin1(name))->isEnabled(), c.editable) << name;
        const QModelIndex index = grid().model()->index(0, 0);
        EXPECT_EQ(grid().model()->flags(index).testFlag(Qt::ItemIsEditable), c.editable);
        if (c.editable)
            continue;
        trigger("actDelete");
        grid().edit(index);
        EXPECT_EQ(grid().indexWidget(index), nullptr);
    }
    EXPECT_EQ(writes(), QStringList());
    EXPECT_EQ(queryRows(*m_conn, QStringLiteral("SELECT count(*) FROM customers")),
              QStringList{"2"});
}

TEST_F(DataGrid, APostedRowShowsWhatTheServerStored)
{
    m_db->execAll({QStringLiteral("CREATE TABLE p (id INT AUTO_INCREMENT PRIMARY KEY, "
                                  "price DECIMAL(6,2), note VARCHAR(10) DEFAULT 'dflt', "
                                  "at DATETIME NULL)"),
                   QStringLiteral("INSERT INTO p VALUES (1, 3, 'x', NULL)")});
    DataGridFrame& frame = openSql(QStringLiteral("select * from p"));
    DialogDriver driver;

    typeIntoGrid(0, 1, QStringLiteral("12.5"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("12.50"));
    // A value with milliseconds the column does not keep.
    grid().model()->setData(grid().model()->index(0, 3),
                            QDateTime(QDate(2024, 6, 1), QTime(10, 0, 5, 250)));
    trigger("actPost");
    EXPECT_EQ(cell(0, 3), queryRows(*m_conn, QStringLiteral("SELECT at FROM p WHERE id = 1"))[0]);
    EXPECT_FALSE(cell(0, 3).contains(QLatin1Char('.')));

    trigger("actInsert");
    typeIntoGrid(frame.currentRow(), 1, QStringLiteral("7.5"));
    trigger("actPost");
    const int row = frame.currentRow();
    EXPECT_EQ((QStringList{cell(row, 0), cell(row, 1), cell(row, 2)}),
              (QStringList{"2", "7.50", "dflt"}));
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
    // Read back by the key on the grid's own connection.
    EXPECT_TRUE(loggedStatements(m_conn->threadId())
                    .contains("SELECT `id`, `price`, `note`, `at` FROM `" + m_db->name() +
                              "`.`p` WHERE `id` = 2"));
}

TEST_F(DataGrid, NullIsDrawnUnlikeAnyText)
{
    m_db->execAll({QStringLiteral("CREATE TABLE v (id INT PRIMARY KEY, s VARCHAR(10))"),
                   QStringLiteral("INSERT INTO v VALUES (1, NULL), (2, ''), (3, 'NULL'), "
                                  "(4, '(NULL)'), (5, 'x')")});
    openSql(QStringLiteral("select * from v"));
    grid().setCurrentIndex(grid().model()->index(4, 0)); // the highlighted row is another
    auto drawn = [&](int row) {
        const QRect rect = grid().visualRect(grid().model()->index(row, 1));
        return grid().viewport()->grab(rect).toImage();
    };
    const QImage null = drawn(0);
    for (int row : {1, 2, 3}) {
        SCOPED_TRACE(row);
        EXPECT_NE(drawn(row), null);
    }
    EXPECT_EQ(cell(0, 1), QString()); // the cell's text stays empty for copies and exports
}
