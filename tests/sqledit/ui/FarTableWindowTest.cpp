// A table window on a server 100 ms away: opening, sorting, filtering and Refresh, the Columns,
// foreign-keys and Script tabs and the foreign-key drop-downs read in the background (the window
// answers all along), what it shows is the server's, and Cancel or closing the window stops the
// statement on the server. Neither a row posted while "Last" waits for the server nor closing or
// opening again while the window opens waits for the statement on its way.
#include "FarSessionFixture.h"

#include "db/Query.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"
#include "resources/session/OptionNames.h"
#include "session/OptionsStore.h"
#include "sqledit/GridRowClipboard.h"
#include "sqledit/TableSql.h"
#include "sqledit/ui/BlobViewer.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/ForeignKeyLookups.h"
#include "sqledit/ui/MasterDetailWindow.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "sqledit/ui/TableWindow.h"
#include "widgets/JobProgressBar.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace calvenor;
using namespace calvenor::sqledit;
using calvenor::test::DialogDriver;
using calvenor::test::queryRows;
using calvenor::test::waitUntil;

namespace {

class FarTableWindow : public test::FarSessionFixture
{
protected:
    void SetUp() override
    {
        test::FarSessionFixture::SetUp();
        if (IsSkipped())
            return;
        // The sending thread of every statement of the session, its readers included.
        m_session.connection().monitor()->setActive(true);
        QObject::connect(m_session.connection().monitor(), &db::SqlMonitor::statementSentOnThread,
                         m_session.connection().monitor(),
                         [this](const QString& sql, QThread* thread) {
                             if (thread == qApp->thread())
                                 m_fromGui.append(sql);
                         });
    }

    void TearDown() override
    {
        m_form.reset();
        session::writeOptionBool(session::opt::FetchAllRecords, false);
        test::FarSessionFixture::TearDown();
    }

    TableWindow& window(const QString& table, TableScriptSource script = {})
    {
        m_form = std::make_unique<TableWindow>(m_session, nullptr, std::move(script));
        const QString database = m_database->name();
        m_form->setTable(TableSql(database, table, database));
        m_form->show();
        return *m_form;
    }

    // Column `column` of the rows the window shows.
    QStringList shown(int column) const
    {
        QStringList out;
        QAbstractItemModel* model = m_form->dataView()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out.append(model->index(r, column).data().toString());
        return out;
    }

    // The window's statement runs on the server (seen from the test's own connection).
    bool running(const QString& like)
    {
        return queryRows(m_database->admin(),
                         QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                        "WHERE DB = %1 AND INFO LIKE %2")
                             .arg(m_database->admin().quoteString(m_database->name()),
                                  m_database->admin().quoteString(like))) == QStringList{"1"};
    }

    void showTab(const char* name)
    {
        auto* tabs = m_form->findChild<QTabWidget*>(QStringLiteral("pacoTabs"));
        tabs->setCurrentWidget(m_form->findChild<QWidget*>(QLatin1String(name)));
    }

    // The first column of the list of a tab.
    QStringList listed(const char* frame) const
    {
        QTreeWidget* list = m_form->findChild<QWidget*>(QLatin1String(frame))
                                ->findChild<QTreeWidget*>(QStringLiteral("dxtrData"));
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out.append(list->topLevelItem(i)->text(0));
        return out;
    }

    // The server's CREATE statement of the table, as the Script tab shows it.
    static QString showCreate(db::Connection& connection, const QString& database,
                              const QString& table, bool)
    {
        db::Query create(&connection);
        create.setMacroCheck(false);
        create.setSql(QStringLiteral("SHOW CREATE TABLE ") + db::quoteQualified(database, table));
        create.open();
        return create.text(1);
    }

    void select(const char* frame, const QString& name)
    {
        QTreeWidget* list = m_form->findChild<QWidget*>(QLatin1String(frame))
                                ->findChild<QTreeWidget*>(QStringLiteral("dxtrData"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setSelected(list->topLevelItem(i)->text(0) == name);
    }

    // Lines "name" then one name per line, as another program puts text on the clipboard.
    static QString nameLines(const QString& stem, int count)
    {
        QString text = QStringLiteral("name");
        for (int i = 1; i <= count; ++i)
            text += QStringLiteral("\r\n") + stem + QString::number(i);
        return text;
    }

    QStringList serverNames(const QString& table)
    {
        return queryRows(m_database->admin(),
                         QStringLiteral("SELECT name FROM %1 ORDER BY id").arg(table));
    }

    // Table t: rows 1..1000 (id, name "n<id>", a 300-character text, so that the server sends
    // the rows before a late one at once); view v shows them. While the test holds the lock
    // "late_row", the server makes the row whose id gate.late names (none when 0; read as the
    // row is made) only once the lock is free.
    void createHeldView()
    {
        m_database->execAll({
            QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20), wide TEXT)"),
            QStringLiteral("INSERT INTO t SELECT seq, CONCAT('n', seq), REPEAT('w', 300) "
                           "FROM seq_1_to_1000"),
            QStringLiteral("CREATE TABLE gate (late INT)"),
            QStringLiteral("INSERT INTO gate VALUES (0)"),
            QStringLiteral("CREATE FUNCTION hold_at(id INT) RETURNS INT NOT DETERMINISTIC "
                           "READS SQL DATA RETURN IF(id = (SELECT late FROM gate), "
                           "(GET_LOCK('late_row', 120) + RELEASE_LOCK('late_row')) * 0, 0)"),
            QStringLiteral("CREATE VIEW v AS SELECT id, name, wide FROM t WHERE hold_at(id) = 0"),
        });
    }

    void setLateRow(int late)
    {
        m_database->exec(QStringLiteral("UPDATE gate SET late = %1").arg(late));
    }

    // The late row waits (true) or is made at once (false).
    void holdLateRow(bool hold)
    {
        queryRows(m_database->admin(), hold ? QStringLiteral("SELECT GET_LOCK('late_row', 10)")
                                            : QStringLiteral("SELECT RELEASE_LOCK('late_row')"));
    }

    // A statement waits for the late row now (seen from the test's own connection).
    bool holdingALateRow() { return statementInState(QStringLiteral("User lock")); }

    static QStringList ids(int from, int to)
    {
        QStringList out;
        for (int id = from; id <= to; ++id)
            out.append(QString::number(id));
        return out;
    }

    std::unique_ptr<TableWindow> m_form;
    QStringList m_fromGui;
};

// Answers a message box with a button, noting its text.
DialogDriver::Handler press(QMessageBox::StandardButton button, QStringList* texts = nullptr)
{
    return [button, texts](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        if (texts)
            texts->append(box->text());
        box->button(button)->click();
    };
}

TEST_F(FarTableWindow, OpenSortFilterAndRefreshAnswerWhileTheyReadAndShowTheServersRows)
{
    m_database->execAll({
        QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))"),
        QStringLiteral("INSERT INTO t SELECT seq, CONCAT('n', seq % 3) FROM seq_1_to_120"),
    });
    QStringList ones;
    for (int id = 1; id <= 120; ++id) {
        if (id % 3 == 1)
            ones.append(QString::number(id));
    }
    QStringList all;
    for (int id = 1; id <= 120; ++id)
        all.append(QString::number(id));
    QStringList descending;
    for (int id = 120; id > 70; --id)
        descending.append(QString::number(id));

    TableWindow& form = window(QStringLiteral("t"));
    DataGridFrame* frame = form.fraData();
    const auto idleWith = [&](const QStringList& ids) {
        return [&, ids] { return !frame->isBusy() && shown(0) == ids; };
    };
    const struct
    {
        const char* step;
        std::function<void()> act;
        QStringList ids; // the first column, as shown
    } steps[] = {
        {"open", [&] { form.openData(); }, all.mid(0, 50)},
        {"sort",
         [&] {
             frame->setSortColumns({{QStringLiteral("id"), Qt::DescendingOrder}});
         },
         descending},
        {"filter",
         [&] {
             frame->setColumnFilter(
                 {QStringLiteral("name"), {{FilterOperator::Equal, QStringLiteral("n1")}}, true});
         },
         ones},
        {"refresh", [&] { frame->action(QStringLiteral("actRefresh"))->trigger(); }, ones},
        {"clear the filter", [&] { frame->clearFilters(); }, all.mid(0, 50)},
        {"open reading all rows",
         [&] {
             session::writeOptionBool(session::opt::FetchAllRecords, true);
             form.openData();
         },
         all},
        {"refresh, all rows", [&] { frame->action(QStringLiteral("actRefresh"))->trigger(); }, all},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const Load load = this->load(step.act, idleWith(step.ids));
        EXPECT_ANSWERED_WHILE_LOADING(load);
        EXPECT_EQ(shown(0), step.ids);
    }
    EXPECT_EQ(shown(1).mid(0, 3), (QStringList{"n1", "n2", "n0"}));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    // Every read went to a reader: the user's session sent none of them.
    for (const QString& sql : sentOnMain())
        EXPECT_FALSE(sql.contains(QStringLiteral("`t`"))) << sql.toStdString();
}

TEST_F(FarTableWindow, CancelAndClosingTheWindowStopTheStatementOnTheServer)
{
    m_database->exec(QStringLiteral("CREATE VIEW slow AS SELECT SLEEP(30) AS s"));
    const QString statement = QStringLiteral("select * from `slow`%");

    TableWindow& form = window(QStringLiteral("slow"));
    form.openData();
    ASSERT_TRUE(waitUntil([&] { return running(statement); }));
    EXPECT_TRUE(form.fraData()->isBusy());
    QPushButton* cancel = form.fraData()->progressBar()->cancelButton();
    ASSERT_TRUE(cancel->isVisible());
    cancel->click();
    // Gone long before the sleep would end.
    EXPECT_TRUE(waitUntil([&] { return !running(statement); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return !form.fraData()->isBusy(); }, 10000));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();

    form.openData();
    ASSERT_TRUE(waitUntil([&] { return running(statement); }));
    m_form.reset();
    EXPECT_TRUE(waitUntil([&] { return !running(statement); }, 10000));
}

TEST_F(FarTableWindow, ColumnsForeignKeysAndScriptTabsAnswerWhileTheyRead)
{
    m_database->execAll({
        QStringLiteral("CREATE TABLE p (id INT PRIMARY KEY) ENGINE=InnoDB"),
        QStringLiteral("CREATE TABLE c (id INT PRIMARY KEY, p INT, note TEXT, "
                       "CONSTRAINT `to p` FOREIGN KEY (p) REFERENCES p (id)) ENGINE=InnoDB"),
    });
    TableWindow& form = window(QStringLiteral("c"), &showCreate);
    form.openData();
    ASSERT_TRUE(waitUntil([&] { return !form.fraData()->isBusy(); }));
    const QStringList columns{"id", "p", "note"};
    const QStringList keys{"`to p`"};
    const struct
    {
        const char* step;
        std::function<void()> act;
        std::function<bool()> shows;
    } steps[] = {
        {"columns", [&] { showTab("tabColumns"); },
         [&] { return listed("fraColumns") == columns; }},
        // The keys come from the script, which is read for them.
        {"foreign keys", [&] { showTab("tabForeing"); },
         [&] { return listed("fradxConstraints") == keys; }},
        {"columns again",
         [&] { m_form->findChild<QAction*>(QStringLiteral("actRefreshColumns"))->trigger(); },
         [&] { return listed("fraColumns") == columns; }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const Load load = this->load(step.act, [&] { return !form.isReading() && step.shows(); });
        EXPECT_ANSWERED_WHILE_LOADING(load);
    }
    // Dropping a column and the foreign key: the statements go beside the session, then the
    // tabs read again.
    DialogDriver driver;
    driver.on(QStringLiteral("Confirm"), press(QMessageBox::Yes));
    showTab("tabColumns");
    select("fraColumns", QStringLiteral("note"));
    const Load dropColumn =
        load([&] { m_form->findChild<QAction*>(QStringLiteral("actDropField"))->trigger(); },
             [&] {
                 return !form.isReading() && !form.fraData()->isBusy() &&
                        listed("fraColumns") == QStringList{"id", "p"};
             });
    EXPECT_ANSWERED_WHILE_LOADING(dropColumn);
    EXPECT_EQ(form.dataView()->model()->columnCount(), 2);
    showTab("tabForeing");
    select("fradxConstraints", QStringLiteral("`to p`"));
    const Load dropKey =
        load([&] { m_form->findChild<QAction*>(QStringLiteral("actDropForeingKey"))->trigger(); },
             [&] { return !form.isReading() && listed("fradxConstraints").isEmpty(); });
    EXPECT_ANSWERED_WHILE_LOADING(dropKey);
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    EXPECT_FALSE(queryRows(m_database->admin(), QStringLiteral("SHOW CREATE TABLE c"))
                     .join(QString())
                     .contains(QStringLiteral("FOREIGN KEY")));

    showTab("tabScript");
    EXPECT_FALSE(form.isReading()); // the script is shown as it came
    EXPECT_TRUE(m_form->findChild<QsciScintilla*>(QStringLiteral("fraSQL"))
                    ->text()
                    .contains(QStringLiteral("CREATE TABLE `c`")));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
}

TEST_F(FarTableWindow, ClosingTheWindowStopsTheScriptReadOnTheServer)
{
    m_database->exec(QStringLiteral("CREATE TABLE t (id INT)"));
    // A script that takes its time on the server.
    const QString statement = QStringLiteral("SELECT SLEEP(30) AS slow_script");
    TableWindow& form =
        window(QStringLiteral("t"),
               [statement](db::Connection& connection, const QString&, const QString&, bool) {
                   db::Query slow(&connection);
                   slow.setMacroCheck(false);
                   slow.setSql(statement);
                   slow.open();
                   return slow.text(0);
               });
    showTab("tabScript");
    ASSERT_TRUE(waitUntil([&] { return running(statement); }));
    EXPECT_TRUE(form.isReading());
    m_form.reset();
    EXPECT_TRUE(waitUntil([&] { return !running(statement); }, 10000));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

TEST_F(FarTableWindow, ForeignKeyDropDownsShowLoadingUntilTheReferencedRowsCame)
{
    m_database->execAll({
        QStringLiteral("CREATE TABLE p (id INT PRIMARY KEY, label VARCHAR(10)) ENGINE=InnoDB"),
        QStringLiteral("INSERT INTO p VALUES (1, 'one'), (2, 'two')"),
        QStringLiteral("CREATE TABLE c (id INT PRIMARY KEY, p INT, FOREIGN KEY (p) REFERENCES "
                       "p (id)) ENGINE=InnoDB"),
        QStringLiteral("INSERT INTO c VALUES (10, 2)"),
    });
    // Left on: the options file is shared by the tests that run at the same time, and the
    // others that use the option only ever turn it on.
    session::writeOptionBool(session::opt::ValueListForForeignKeys, true);
    TableWindow& form = window(QStringLiteral("c"));
    QTableView* grid = form.dataView();
    const Load attach = load(
        [&] {
            form.openData();
            form.setupForeignKeyLookups();
        },
        [&] { return !form.fraData()->isBusy() && !form.isReading(); });
    EXPECT_ANSWERED_WHILE_LOADING(attach);
    ASSERT_EQ(form.lookupQueries().size(), 1u);
    ASSERT_NE(qobject_cast<ForeignKeyDelegate*>(grid->itemDelegateForColumn(1)), nullptr);

    const QModelIndex cell = grid->model()->index(0, 1);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto* combo = qobject_cast<ForeignKeyCombo*>(grid->indexWidget(cell));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("2"));

    // A row added meanwhile is in the list when it opens again.
    m_database->exec(QStringLiteral("INSERT INTO p VALUES (3, 'three')"));
    QString shownWhileReading;
    const Load popup = load(
        [&] {
            combo->showPopup();
            shownWhileReading = combo->placeholderText();
        },
        [&] { return !combo->isReading() && combo->view()->isVisible(); });
    EXPECT_ANSWERED_WHILE_LOADING(popup);
    EXPECT_EQ(shownWhileReading, QStringLiteral("Loading..."));
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered.append(combo->itemText(i));
    EXPECT_EQ(offered, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("2"));
    combo->hidePopup();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
}

TEST_F(FarTableWindow, AForeignKeyDropDownClosedDuringItsReadGoesAtOnce)
{
    m_database->execAll({
        QStringLiteral("CREATE TABLE p (id INT PRIMARY KEY, label VARCHAR(10)) ENGINE=InnoDB"),
        QStringLiteral("INSERT INTO p VALUES (1, 'one'), (2, 'two')"),
        QStringLiteral("CREATE TABLE c (id INT PRIMARY KEY, p INT, FOREIGN KEY (p) REFERENCES "
                       "p (id)) ENGINE=InnoDB"),
        QStringLiteral("INSERT INTO c VALUES (10, 2)"),
    });
    session::writeOptionBool(session::opt::ValueListForForeignKeys, true);
    TableWindow& form = window(QStringLiteral("c"));
    QTableView* grid = form.dataView();
    form.openData();
    form.setupForeignKeyLookups();
    ASSERT_TRUE(waitUntil([&] { return !form.fraData()->isBusy() && !form.isReading(); }));
    ASSERT_EQ(form.lookupQueries().size(), 1u);
    const QModelIndex cell = grid->model()->index(0, 1);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QPointer<ForeignKeyCombo> combo = qobject_cast<ForeignKeyCombo*>(grid->indexWidget(cell));
    ASSERT_NE(combo, nullptr);

    // Another session holds the referenced table: the list's read waits on the server.
    m_database->admin().execute(QStringLiteral("LOCK TABLES p WRITE"));
    combo->showPopup();
    ASSERT_TRUE(combo->isReading());
    const auto waiting = [&] {
        return queryRows(m_database->admin(),
                         QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                        "WHERE DB = %1 AND STATE LIKE 'Waiting for table%'")
                             .arg(m_database->admin().quoteString(m_database->name()))) !=
               QStringList{QStringLiteral("0")};
    };
    ASSERT_TRUE(waitUntil(waiting));

    // Escape closes the cell's editor, and the drop-down with it.
    const Load closed = load([&] { QTest::keyClick(combo, Qt::Key_Escape); },
                             [&] { return combo.isNull() && !waiting(); });
    m_database->admin().execute(QStringLiteral("UNLOCK TABLES"));
    EXPECT_ANSWERED_WHILE_LOADING(closed);
    // Nothing of the read comes back to the grid: the cell and the lookup's list are as before.
    QTest::qWait(300);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(grid->indexWidget(cell), nullptr);
    EXPECT_EQ(form.lookupQueries().front()->rowCount(), 2);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
}

TEST_F(FarTableWindow, PastedAndImportedRowsGoInThroughTheSessionWhileTheWindowAnswers)
{
    m_database->execAll({
        QStringLiteral("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20) "
                       "UNIQUE) ENGINE=InnoDB"),
        QStringLiteral("CREATE TABLE src (id INT PRIMARY KEY, name VARCHAR(20))"),
        QStringLiteral("INSERT INTO src VALUES (1, 'bin1'), (2, 'text1'), (3, 'bin2')"),
    });
    TableWindow& form = window(QStringLiteral("t"));
    DataGridFrame* frame = form.fraData();
    form.openData();
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy(); }));
    const qsizetype mainBefore = sentOnMain().size();
    DialogDriver driver;

    // Text of another program: twelve rows.
    QApplication::clipboard()->setText(nameLines(QStringLiteral("text"), 12));
    const Load pasted = load([&] { frame->action(QStringLiteral("actPasteRows"))->trigger(); },
                             [&] { return !frame->isBusy(); });
    EXPECT_ANSWERED_WHILE_LOADING(pasted);
    QStringList expected = nameLines(QStringLiteral("text"), 12).split(QStringLiteral("\r\n"));
    expected.removeFirst();
    EXPECT_EQ(serverNames(QStringLiteral("t")), expected);

    // A CSV file through its dialog: eight rows more.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(nameLines(QStringLiteral("csv"), 8).toUtf8());
    file.close();
    driver.on(QStringLiteral("Import records from CSV "), [path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        files->setDirectory(QFileInfo(path).absolutePath());
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QFileInfo(path).fileName());
        dialog->accept();
    });
    const Load imported = load([&] { frame->action(QStringLiteral("actImportCsv"))->trigger(); },
                               [&] { return !frame->isBusy(); });
    EXPECT_ANSWERED_WHILE_LOADING(imported);
    QStringList csv = nameLines(QStringLiteral("csv"), 8).split(QStringLiteral("\r\n"));
    csv.removeFirst();
    expected += csv;
    EXPECT_EQ(serverNames(QStringLiteral("t")), expected);

    // The grid's own row form, whose middle row the server refuses (its name is taken): the
    // user is asked and goes on with the row after it.
    const auto source = test::connect(m_database->name());
    db::Query rows(source.get());
    rows.setSql(QStringLiteral("select id, name from src order by id"));
    rows.open();
    rows.fetchAllRows();
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(gridrows::MimeType),
                  gridrows::encodeRows(rows, {0, 1, 2}, {QStringLiteral("id")}));
    QApplication::clipboard()->setMimeData(mime);
    QStringList asked;
    driver.on(QStringLiteral("Information"), press(QMessageBox::Yes, &asked));
    driver.on(QStringLiteral("Confirm"), press(QMessageBox::Yes, &asked));
    frame->action(QStringLiteral("actPasteRows"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy() && asked.size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy(); }));
    EXPECT_TRUE(asked.value(1).startsWith(QStringLiteral("Cannot paste record (")))
        << asked.value(1).toStdString();
    expected += QStringList{"bin1", "bin2"};
    EXPECT_EQ(serverNames(QStringLiteral("t")), expected);
    // The grid shows the rows it put in.
    EXPECT_EQ(shown(1).mid(shown(1).size() - 2), (QStringList{"bin1", "bin2"}));

    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    // The inserts ran in the user's session (the refused one too), none from the GUI thread.
    const QStringList onMain = sentOnMain().mid(mainBefore);
    EXPECT_EQ(onMain.filter(QStringLiteral("INSERT"), Qt::CaseInsensitive).size(), 23)
        << onMain.join(u'\n').toStdString();
    EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
}

TEST_F(FarTableWindow, CancelStopsAPasteBetweenRowsAndKeepsThoseInserted)
{
    m_database->exec(QStringLiteral(
        "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
    TableWindow& form = window(QStringLiteral("t"));
    DataGridFrame* frame = form.fraData();
    form.openData();
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy(); }));
    QApplication::clipboard()->setText(nameLines(QStringLiteral("n"), 300));
    DialogDriver driver;
    frame->action(QStringLiteral("actPasteRows"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return serverNames(QStringLiteral("t")).size() >= 3; }));
    QPushButton* cancel = frame->progressBar()->cancelButton();
    ASSERT_TRUE(cancel->isVisible());
    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy(); }, 10000));
    const QStringList names = serverNames(QStringLiteral("t"));
    EXPECT_LT(names.size(), 300);
    EXPECT_EQ(shown(1), names);
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

// Types into a cell's editor as the user does; the editor stays open.
void typeInto(QTableView* grid, int row, int column, const QString& text)
{
    const QModelIndex index = grid->model()->index(row, column);
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(index));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
}

TEST_F(FarTableWindow, EditsNewRowsAndDeletesArePostedInTheSessionWhileTheWindowAnswers)
{
    m_database->execAll({
        QStringLiteral("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20) "
                       "UNIQUE) ENGINE=InnoDB"),
        QStringLiteral("INSERT INTO t (name) VALUES ('a'), ('b'), ('c'), ('d'), ('e')"),
    });
    TableWindow& form = window(QStringLiteral("t"));
    DataGridFrame* frame = form.fraData();
    form.openData();
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy(); }));
    QTableView* grid = form.dataView();
    QAbstractItemModel* model = grid->model();
    const auto state = [&] { return frame->mySqlTable()->state(); };
    const qsizetype mainBefore = sentOnMain().size();
    DialogDriver driver;

    // An edited cell, then a click on another row: the row is posted first, the move follows
    // once the server took it; meanwhile the row cannot be edited again.
    typeInto(grid, 0, 1, QStringLiteral("a2"));
    bool editableWhilePosting = true;
    const Load moved = load(
        [&] {
            grid->setCurrentIndex(model->index(2, 1));
            editableWhilePosting = model->flags(model->index(0, 1)) & Qt::ItemIsEditable;
            EXPECT_FALSE(model->setData(model->index(0, 1), QStringLiteral("again")));
        },
        [&] { return !frame->isBusy() && frame->currentRow() == 2; });
    EXPECT_ANSWERED_WHILE_LOADING(moved);
    EXPECT_FALSE(editableWhilePosting);
    EXPECT_EQ(state(), db::Query::State::Browse);
    EXPECT_EQ(serverNames(QStringLiteral("t")), (QStringList{"a2", "b", "c", "d", "e"}));

    // A new row posted with P&ost shows the id the server gave it.
    frame->action(QStringLiteral("actLast"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy(); }));
    frame->action(QStringLiteral("actInsert"))->trigger();
    const int added = frame->currentRow();
    typeInto(grid, added, 1, QStringLiteral("f"));
    const Load inserted = load([&] { frame->action(QStringLiteral("actPost"))->trigger(); },
                               [&] { return !frame->isBusy(); });
    EXPECT_ANSWERED_WHILE_LOADING(inserted);
    EXPECT_EQ(state(), db::Query::State::Browse);
    EXPECT_EQ(model->index(added, 0).data().toString(),
              queryRows(m_database->admin(), QStringLiteral("SELECT id FROM t WHERE name = 'f'"))
                  .value(0));

    // A name the server refuses (taken): the typed value stays, the row stays pending, the
    // server's message is shown, and First waits for a post that does not come.
    typeInto(grid, 1, 1, QStringLiteral("c"));
    const Load refused = load([&] { frame->action(QStringLiteral("actFirst"))->trigger(); },
                              [&] { return !frame->isBusy() && !driver.errors.isEmpty(); });
    EXPECT_ANSWERED_WHILE_LOADING(refused);
    ASSERT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(driver.errors[0].contains(QStringLiteral("Duplicate entry")))
        << driver.errors[0].toStdString();
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("c"));
    EXPECT_EQ(state(), db::Query::State::Edit);
    EXPECT_EQ(frame->currentRow(), 1);
    frame->action(QStringLiteral("actCancel"))->trigger();
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("b"));

    // Delete (the new row went in above the last one), then two rows cut at once.
    EXPECT_EQ(shown(1), (QStringList{"a2", "b", "c", "d", "f", "e"}));
    grid->setCurrentIndex(model->index(5, 0));
    const Load deleted = load([&] { frame->action(QStringLiteral("actDelete"))->trigger(); },
                              [&] { return !frame->isBusy(); });
    EXPECT_ANSWERED_WHILE_LOADING(deleted);
    EXPECT_EQ(serverNames(QStringLiteral("t")), (QStringList{"a2", "b", "c", "d", "f"}));
    driver.on(QStringLiteral("Confirm"), press(QMessageBox::Yes));
    grid->selectionModel()->select(QItemSelection(model->index(1, 0), model->index(2, 0)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const Load cut = load([&] { frame->action(QStringLiteral("actDeleteRecords"))->trigger(); },
                          [&] { return !frame->isBusy(); });
    EXPECT_ANSWERED_WHILE_LOADING(cut);
    EXPECT_EQ(serverNames(QStringLiteral("t")), (QStringList{"a2", "d", "f"}));
    EXPECT_EQ(shown(1), (QStringList{"a2", "d", "f"}));

    EXPECT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    // The writes went in the user's session, none from the GUI thread.
    const QStringList onMain = sentOnMain().mid(mainBefore);
    for (const char* verb : {"UPDATE", "INSERT", "DELETE"})
        EXPECT_FALSE(onMain.filter(QLatin1String(verb), Qt::CaseInsensitive).isEmpty()) << verb;
    EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
}

TEST_F(FarTableWindow, BlobViewerClearsAndLoadsTheFieldInTheSessionWhileItAnswers)
{
    m_database->execAll({QStringLiteral("CREATE TABLE b (id INT PRIMARY KEY, data BLOB)"),
                         QStringLiteral("INSERT INTO b VALUES (1, 'old'), (2, NULL)")});
    TableWindow& form = window(QStringLiteral("b"));
    DataGridFrame* frame = form.fraData();
    form.openData();
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy(); }));
    const qsizetype mainBefore = sentOnMain().size();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.bin"));
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes.append(char(i * 7 % 256));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const auto stored = [&] {
        return queryRows(m_database->admin(),
                         QStringLiteral("SELECT HEX(data) FROM b WHERE id = 1"))
            .value(0);
    };

    // Load is timed from the file's choice on (the file dialog's own work is not the post's).
    test::GapMeter meter;
    QElapsedTimer sinceChosen;
    DialogDriver driver;
    driver.on(QStringLiteral("Load"), [&, path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        files->setDirectory(QFileInfo(path).absolutePath());
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QFileInfo(path).fileName());
        meter.start();
        sinceChosen.start();
        dialog->accept();
    });
    Load cleared;
    Load loaded;
    QString afterClear;
    bool stayedOpen = false;
    driver.on(QStringLiteral("Blob Viewer"), [&](QDialog* dialog) {
        auto* viewer = qobject_cast<BlobViewer*>(dialog);
        ASSERT_NE(viewer, nullptr);
        cleared = load(
            [&] {
                viewer->findChild<QPushButton*>(QStringLiteral("btnClear"))->click();
                viewer->reject(); // the viewer stays until the server answered
                stayedOpen = viewer->isVisible() && viewer->isWriting();
            },
            [&] { return !viewer->isWriting(); });
        afterClear = stored();
        viewer->findChild<QPushButton*>(QStringLiteral("btnLoad"))->click();
        loaded.loaded = waitUntil([&] { return !viewer->isWriting(); });
        loaded.loadMs = double(sinceChosen.nsecsElapsed()) / 1e6;
        loaded.longestGapMs = meter.stop();
        dialog->reject();
    });
    emit frame->blobViewRequested(0, 1);
    EXPECT_ANSWERED_WHILE_LOADING(cleared);
    EXPECT_ANSWERED_WHILE_LOADING(loaded);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(afterClear, QStringLiteral("<null>"));
    EXPECT_EQ(stored(), QString::fromLatin1(bytes.toHex().toUpper()));
    EXPECT_EQ(frame->mySqlTable()->state(), db::Query::State::Browse);
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
    EXPECT_EQ(sentOnMain().mid(mainBefore).filter(QStringLiteral("UPDATE")).size(), 2);
    EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
}

TEST_F(FarTableWindow, MasterDetailPanelsReadAndFollowTheMasterWhileTheWindowAnswers)
{
    m_database->execAll(
        {QStringLiteral("CREATE TABLE parent (pid INT PRIMARY KEY, name VARCHAR(20))"),
         QStringLiteral("CREATE TABLE child (cid INT PRIMARY KEY, pid INT, label VARCHAR(20))"),
         QStringLiteral("INSERT INTO parent VALUES (1, 'p1'), (2, 'p2'), (3, 'p3')"),
         QStringLiteral("INSERT INTO child VALUES (10, 1, 'a'), (11, 1, 'b'), (20, 2, 'c')")});
    MasterDetailWindow window(m_session);
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !window.isReading(); }));
    MasterDetailPanel* master = window.panel(0);
    MasterDetailPanel* detail = window.panel(1);
    const auto choose = [&](QComboBox* combo, const QString& text) {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        ASSERT_TRUE(waitUntil([&] { return !window.isReading(); }));
    };
    const auto labels = [&](MasterDetailPanel* panel, int column) {
        QStringList out;
        QAbstractItemModel* model = panel->fraDataMaster()->cxdbgrData()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out.append(model->index(r, column).data().toString());
        return out;
    };
    const auto shows = [&](MasterDetailPanel* panel, int column, const QStringList& rows) {
        return [&, panel, column, rows] {
            return !master->fraDataMaster()->isBusy() && !detail->fraDataMaster()->isBusy() &&
                   labels(panel, column) == rows;
        };
    };

    // The first rows each grid shows are not timed: laying a grid out the first time is work
    // of its own beside the one round trip of its read.
    choose(master->coboTable(), QStringLiteral("parent"));
    master->createRelationAction()->trigger();
    ASSERT_TRUE(waitUntil(shows(master, 1, {"p1", "p2", "p3"})));
    choose(master->coboRef(), QStringLiteral("pid"));
    choose(detail->coboTable(), QStringLiteral("child"));
    detail->createRelationAction()->trigger();
    ASSERT_TRUE(waitUntil(shows(detail, 2, {"a", "b"})));

    // Refresh of the master: the detail follows once the master's rows came.
    const Load refreshed =
        load([&] { master->fraDataMaster()->action(QStringLiteral("actRefresh"))->trigger(); },
             shows(detail, 2, {"a", "b"}));
    EXPECT_ANSWERED_WHILE_LOADING(refreshed);

    QAction* next = master->fraDataMaster()->action(QStringLiteral("actNext"));
    const Load followed = load([&] { next->trigger(); }, shows(detail, 2, {"c"}));
    EXPECT_ANSWERED_WHILE_LOADING(followed);
    // Moves faster than the detail reads: it ends on the master's last current row.
    const Load fast = load(
        [&] {
            next->trigger();
            master->fraDataMaster()->action(QStringLiteral("actFirst"))->trigger();
        },
        shows(detail, 2, {"a", "b"}));
    EXPECT_ANSWERED_WHILE_LOADING(fast);
    EXPECT_EQ(master->fraDataMaster()->currentRow(), 0);

    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
    for (const QString& sql : sentOnMain())
        EXPECT_FALSE(sql.contains(QStringLiteral("child"))) << sql.toStdString();
}

// A row edited while "Last" waits for a row the server is slow to make, then left for another
// row: the post goes to the server at once (the table window's rows stream on a reader) or
// once the session's connection is free of the result (the editor's rows stream on it), and the
// window answers all along. The row is written once, the rows shown stay, the rows on their way
// come after them in order, and the session's connection is in order after.
TEST_F(FarTableWindow, ARowPostedDuringLastDoesNotWaitForTheRowsOnTheirWay)
{
    createHeldView();
    holdLateRow(true);
    std::unique_ptr<SqlEditorWindow> editor;
    const struct
    {
        const char* window;
        std::function<DataGridFrame*()> open; // shows the first rows
        bool postsBeforeTheRowComes;          // else once the rest was read
    } cases[] = {
        {"table window",
         [&] {
             TableWindow& form = window(QStringLiteral("v"));
             form.openData();
             return form.fraData();
         },
         true},
        {"SQL editor",
         [&] {
             editor = std::make_unique<SqlEditorWindow>(m_session, nullptr);
             editor->resize(700, 400);
             editor->show();
             editor->fraSQL()->sySQLEdit()->setText(
                 QStringLiteral("SELECT id, name, wide FROM t WHERE hold_at(id) = 0"));
             editor->findChild<QAction*>(QStringLiteral("actRun"))->trigger();
             return editor->fraData();
         },
         false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        ++round;
        const QString name = QStringLiteral("x%1").arg(round);
        setLateRow(300);
        DataGridFrame* frame = c.open();
        QTableView* grid = frame->cxdbgrData();
        QAbstractItemModel* model = grid->model();
        const auto gridIds = [&] {
            QStringList out;
            for (int r = 0; r < model->rowCount(); ++r)
                out.append(model->index(r, 0).data().toString());
            return out;
        };
        ASSERT_TRUE(waitUntil([&] { return !frame->isBusy() && model->rowCount() == 50; }));
        ASSERT_TRUE(frame->mySqlTable()->canModify());
        frame->action(QStringLiteral("actLast"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return holdingALateRow(); }));
        ASSERT_TRUE(frame->isBusy());
        m_fromGui.clear();
        const qsizetype mainBefore = sentOnMain().size();

        // The late row comes 1.5 s after the move.
        typeInto(grid, 1, 1, name);
        bool released = false;
        bool postedBeforeTheRowCame = false;
        const Load posted = load(
            [&] {
                QTimer::singleShot(1500, [&] {
                    postedBeforeTheRowCame = serverNames(QStringLiteral("t")).value(1) == name;
                    holdLateRow(false);
                    released = true;
                });
                grid->setCurrentIndex(model->index(3, 1));
            },
            [&] {
                return released && !frame->isBusy() && frame->currentRow() == 3 &&
                       serverNames(QStringLiteral("t")).value(1) == name;
            });
        EXPECT_ANSWERED_WHILE_LOADING(posted);
        EXPECT_EQ(postedBeforeTheRowCame, c.postsBeforeTheRowComes);
        setLateRow(0);
        holdLateRow(true);
        EXPECT_EQ(frame->mySqlTable()->state(), db::Query::State::Browse);
        EXPECT_EQ(model->index(1, 1).data().toString(), name);
        EXPECT_EQ(gridIds().mid(0, 50), ids(1, 50));

        // The rest comes after the rows shown, in order.
        frame->action(QStringLiteral("actLast"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return !frame->isBusy() && model->rowCount() == 1000; }));
        EXPECT_EQ(gridIds(), ids(1, 1000));
        EXPECT_TRUE(frame->mySqlTable()->isFetchComplete());
        EXPECT_EQ(sentOnMain().mid(mainBefore).filter(QStringLiteral("UPDATE")).size(), 1)
            << sentOnMain().mid(mainBefore).join(u'\n').toStdString();
        EXPECT_EQ(queryRows(m_database->admin(),
                            QStringLiteral("SELECT COUNT(*) FROM t WHERE name = '%1'").arg(name)),
                  QStringList{QStringLiteral("1")});
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
        EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
    }
    // The session's connection is in order: the editor runs again.
    editor->fraSQL()->sySQLEdit()->setText(QStringLiteral("SELECT 8 AS n"));
    editor->findChild<QAction*>(QStringLiteral("actRun"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !editor->isRunning(); }));
    EXPECT_EQ(editor->resultView()->model()->index(0, 0).data().toString(), QStringLiteral("8"));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

// The table window reads its rows while the server holds the statement on a late row: closing
// the window, or opening it again (as after a change of the table), does not wait for the
// statement; it is stopped on the server, and the next open shows the table's rows.
TEST_F(FarTableWindow, AnOpenOnItsWayIsLetGoWhenTheWindowClosesOrOpensAgain)
{
    createHeldView();
    holdLateRow(true);
    DataGridFrame* frame = nullptr;
    const auto shows = [&](const QStringList& rows) {
        return [&, rows] { return !frame->isBusy() && shown(0) == rows; };
    };
    const struct
    {
        const char* step;
        std::function<void()> hold; // starts the open that the server holds
        std::function<void()> act;
        bool closes;
    } steps[] = {
        {"close while it opens", [&] { m_form->openData(); }, [&] { m_form.reset(); }, true},
        {"close while a sort opens",
         [&] {
             frame->setSortColumns({{QStringLiteral("id"), Qt::DescendingOrder}});
         },
         [&] { m_form.reset(); }, true},
        {"close while a refresh opens",
         [&] { frame->action(QStringLiteral("actRefresh"))->trigger(); }, [&] { m_form.reset(); },
         true},
        {"open again while it opens", [&] { m_form->openData(); },
         [&] {
             setLateRow(0);
             m_form->openData();
         },
         false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        setLateRow(0);
        frame = window(QStringLiteral("v")).fraData();
        m_form->openData();
        ASSERT_TRUE(waitUntil(shows(ids(1, 50))));
        setLateRow(1);
        step.hold();
        ASSERT_TRUE(waitUntil([&] { return holdingALateRow(); }));
        ASSERT_TRUE(frame->isBusy());
        m_fromGui.clear();

        const Load done = load(
            step.act, [&] { return !holdingALateRow() && (step.closes || shows(ids(1, 50))()); });
        EXPECT_ANSWERED_WHILE_LOADING(done);
        // Nothing of the open let go reaches the window later.
        QTest::qWait(300);
        if (!step.closes) {
            EXPECT_EQ(shown(0), ids(1, 50));
            EXPECT_EQ(shown(1).value(0), QStringLiteral("n1"));
        }
        m_form.reset();
        // The next open shows the table's rows.
        setLateRow(0);
        frame = window(QStringLiteral("v")).fraData();
        m_form->openData();
        EXPECT_TRUE(waitUntil(shows(ids(1, 50))));
        m_form.reset();
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
        EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(u'\n').toStdString();
    }
}

TEST_F(FarTableWindow, ClosingTheWindowDuringAHeldPostLetsThePostGoOnWithoutWaiting)
{
    m_database->execAll({
        QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"),
        QStringLiteral("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')"),
    });
    TableWindow& form = window(QStringLiteral("t"));
    DataGridFrame* frame = form.fraData();
    form.openData();
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy(); }));
    const qsizetype mainBefore = sentOnMain().size();
    // The test's own connection holds row 1: the post waits for it on the server.
    m_database->exec(QStringLiteral("START TRANSACTION"));
    queryRows(m_database->admin(), QStringLiteral("SELECT id FROM t WHERE id = 1 FOR UPDATE"));
    const auto postWaits = [&] { return statementInState(QStringLiteral("Updating")); };
    QTableView* grid = form.dataView();
    typeInto(grid, 0, 1, QStringLiteral("a2"));
    grid->setCurrentIndex(grid->model()->index(2, 1));
    ASSERT_TRUE(waitUntil(postWaits));
    ASSERT_TRUE(frame->isBusy());

    test::GapMeter meter;
    meter.start();
    m_form.reset();
    QTest::qWait(2 * RoundTripMs);
    // The close neither waits for the server's answer nor kills the post.
    EXPECT_LT(meter.stop(), 2 * RoundTripMs);
    EXPECT_TRUE(postWaits());

    // The post the user made goes in once the row is free, once.
    m_database->exec(QStringLiteral("COMMIT"));
    EXPECT_TRUE(waitUntil([&] {
        return serverNames(QStringLiteral("t")) == QStringList{"a2", "b", "c"};
    }));
    EXPECT_EQ(sentOnMain().mid(mainBefore).filter(QStringLiteral("UPDATE")).size(), 1);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

} // namespace
