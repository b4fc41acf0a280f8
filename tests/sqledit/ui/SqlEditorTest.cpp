/*
 * Drives the SQL editor, and the table, history and variables windows beside it, against a live
 * database by triggering actions, pressing keys and answering dialogs, then reads the outcome from
 * the widgets. The fixture gives the tests a table t with three rows; openEditor opens a window
 * through the menu action and run triggers an editor action and waits for its job, since
 * statements run in the background. Effects in the database are checked over the admin connection,
 * and the server's log, filtered by the session's thread id, tells what the editor's own
 * connection sent. Dialogs are met by a DialogDriver, which has to exist, with its handlers set,
 * before the action that opens one. It also collects dialog titles and error texts, so those
 * counts grow through a test and are not per run.
 */
#include "MainWindowFixture.h"

#include "session/OptionsStore.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
#include "db/MemTable.h"
#include "db/Query.h"
#include "db/SqlMonitor.h"
#include "session/SqlHistory.h"
#include "sqledit/ParameterHistory.h"
#include "sqledit/QueryTableModel.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "sqledit/ui/SqlHistoryDialog.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "sqledit/ui/TableWindow.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/GridSql.h"
#include "widgets/JobProgressBar.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace calvenor;
using namespace calvenor::sqledit;
using namespace calvenor::session;
using calvenor::test::DialogDriver;
using calvenor::test::queryRows;
using calvenor::test::waitUntil;

namespace {

// True if neither group nor others may read or write the file. QFile::permissions gives an empty
// set for a missing file, so that case counts as false rather than as a file closed to others.
// Execute bits are not looked at.
bool ownerOnly(const QString& path)
{
    const QFile::Permissions p = QFile::permissions(path);
    return p != QFile::Permissions() &&
           !(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

class SqlEditor : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        // Has to come before the base SetUp, so that code resolving the user data folder there
        // already gets the temporary one and not the real one of whoever runs the tests.
        qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
        MainWindowFixture::SetUp();
        // A skip raised in the base SetUp returns from that function only. Without this test the
        // code below would go on to use m_database in a test that is already skipped.
        if (IsSkipped())
            return;
        m_database->execAll(
            {QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))"),
             QStringLiteral("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')")});
    }

    // findChild matches the object name exactly and gives null for an unknown one, so the names
    // passed here keep the spelling of the action, as in actSQLHsitory.
    QAction* mainAction(const char* name)
    {
        return m_window->findChild<QAction*>(QString::fromLatin1(name));
    }

    // A new editor, opened as the user opens one, with text typed into it.
    SqlEditorWindow* openEditor(const QString& text)
    {
        mainAction("actSqlEditor")->trigger();
        QMdiSubWindow* sub = m_window->documentArea()->activeSubWindow();
        // Null when no subwindow is active or the active one holds something other than an editor;
        // most tests assert on the result before using it.
        auto* editor = sub ? qobject_cast<SqlEditorWindow*>(sub->widget()) : nullptr;
        if (editor)
            editor->fraSQL()->sySQLEdit()->setText(text);
        return editor;
    }

    // Runs as the user does and waits for the run's job to end.
    static void run(SqlEditorWindow* editor, const char* action)
    {
        // The action only starts the job, so grid and panels hold the new result only after
        // isRunning() has turned false. The ASSERT below leaves this function alone: after a
        // timeout the calling test goes on with its own checks.
        editor->findChild<QAction*>(QString::fromLatin1(action))->trigger();
        ASSERT_TRUE(test::waitUntil([editor] { return !editor->isRunning(); }));
    }

    // One string for each row, with the display texts of its cells joined by a bar: the row (1,
    // 'a') becomes "1|a". The model is fetched from the view on each call, so a model replaced by
    // a later run is picked up; a result without rows gives an empty list.
    static QStringList gridRows(SqlEditorWindow* editor)
    {
        QStringList rows;
        QAbstractItemModel* model = editor->resultView()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells.append(model->index(r, c).data().toString());
            rows.append(cells.join(QLatin1Char('|')));
        }
        return rows;
    }

    QString outputLog()
    {
        return m_window->findChild<QsciScintilla*>(QStringLiteral("fraSQL"))->text();
    }

    // googletest builds a new fixture object for each test, so history files and saved files of
    // one test are not there in the next; the folder is deleted along with the object.
    QTemporaryDir m_data;
};

// The run actions' icons look enabled while they are: drawn in colour, greyed only when off.
TEST_F(SqlEditor, RunIconsLookEnabledWhileTheyAre)
{
    SqlEditorWindow* editor = openEditor(QStringLiteral("select 1"));
    ASSERT_NE(editor, nullptr);
    // The mean colour saturation (0-255) of the pixels an icon paints.
    const auto saturation = [](const QIcon& icon, QIcon::Mode mode) {
        const QImage image = icon.pixmap(QSize(24, 24), 1.0, mode).toImage();
        long sum = 0;
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Pixels less than half opaque are left out, because the transparent background
                // and faint edges would pull the mean towards values nobody sees.
                if (c.alpha() < 128)
                    continue;
                sum += c.hsvSaturation();
                ++painted;
            }
        }
        // An icon that paints nothing counts as 0, which avoids a division by zero and makes the
        // check for the enabled icon fail.
        return painted ? int(sum / painted) : 0;
    };
    for (const char* name : {"actRun", "actRunSelec", "actRunScript", "actRunCurrentSQL"}) {
        SCOPED_TRACE(name);
        QAction* act = editor->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(act, nullptr);
        EXPECT_TRUE(act->isEnabled());
        // A grey has saturation 0 and a pure colour 255. The limits 100 and 40 lie well apart, so
        // small differences in how a style greys an icon do not matter.
        EXPECT_GT(saturation(act->icon(), QIcon::Normal), 100);
        EXPECT_LT(saturation(act->icon(), QIcon::Disabled), 40);
    }
}

TEST_F(SqlEditor, RunShowsTheRowsInTheGridAndEveryStatementInTheOutputPane)
{
    // The pane is switched on before the first run, because that run's statement is looked up in
    // it further down.
    mainAction("actOutPut")->trigger();
    SqlEditorWindow* editor = openEditor(QStringLiteral("select id, name from t order by id"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->findChild<QAction*>(QStringLiteral("actRun"))->isEnabled());
    run(editor, "actRun");
    EXPECT_EQ(gridRows(editor), (QStringList{"1|a", "2|b", "3|c"}));
    // The panels are addressed by index: 1 holds the record position, 2 the row count and 3 the
    // time.
    EXPECT_EQ(editor->panelText(2), QStringLiteral("Rows Count  : 3"));
    // The time differs from run to run, so only the text around the number is compared.
    EXPECT_TRUE(editor->panelText(3).startsWith(QStringLiteral("SQL Executed : ")));
    EXPECT_TRUE(editor->panelText(3).endsWith(QStringLiteral(" secs")));
    EXPECT_EQ(editor->panelText(1), QStringLiteral("Record  1 / 3"));

    // The selection alone; a password never reaches the pane.
    editor->fraSQL()->sySQLEdit()->setText(
        QStringLiteral("select name from t where id = 2\nselect password('hidden1') as p"));
    editor->fraSQL()->sySQLEdit()->setSelection(0, 0, 0, 31);
    run(editor, "actRunSelec");
    EXPECT_EQ(gridRows(editor), QStringList{"b"});
    editor->fraSQL()->sySQLEdit()->setSelection(1, 0, 1, 33);
    run(editor, "actRunSelec");
    EXPECT_EQ(editor->panelText(2), QStringLiteral("Rows Count  : 1"));

    const QString log = outputLog();
    EXPECT_TRUE(log.contains(QStringLiteral("select id, name from t order by id")));
    // The later statement is found at the smaller offset, since the pane puts the newest statement
    // on top.
    EXPECT_LT(log.indexOf(QStringLiteral("select name from t where id = 2")),
              log.indexOf(QStringLiteral("select id, name from t order by id")));
    // The function name has to be there although its argument is not: the statement is logged with
    // the password masked, not left out.
    EXPECT_TRUE(log.contains(QStringLiteral("password(")));
    EXPECT_FALSE(log.contains(QStringLiteral("hidden1"))) << log.toStdString();

    // A statement the server refuses: its error shown once, the panels still updated.
    DialogDriver driver;
    editor->fraSQL()->sySQLEdit()->setText(QStringLiteral("select * from nowhere"));
    run(editor, "actRun");
    ASSERT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(driver.errors[0].contains(QStringLiteral("nowhere")));
    // The run before this one left a count of 1. The failed run must replace it with 0, and with
    // no current record the position shows question marks.
    EXPECT_EQ(editor->panelText(2), QStringLiteral("Rows Count  : 0"));
    EXPECT_EQ(editor->panelText(1), QStringLiteral("Record ???"));
}

TEST_F(SqlEditor, ScriptGoesOnAfterAFailureMarksItsLineAndShowsTheErrorsOnce)
{
    DialogDriver driver;
    SqlEditorWindow* editor = openEditor(QStringLiteral("insert into t values (10, 'ten');\n"
                                                        "-- the table is missing\n"
                                                        "select * from missing_table;\n"
                                                        "insert into t values (11, 'eleven');\n"
                                                        "delete from missing_too;\n"));
    ASSERT_NE(editor, nullptr);
    run(editor, "actRunScript");
    // Two of the four statements fail, yet one box is expected, which lists both of them with the
    // server's messages.
    ASSERT_EQ(driver.errors.size(), 1) << driver.titles.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(driver.errors[0].contains(QStringLiteral("select * from missing_table")));
    EXPECT_TRUE(driver.errors[0].contains(QStringLiteral("delete from missing_too")));
    EXPECT_TRUE(driver.errors[0].contains(QStringLiteral("doesn't exist")));
    EXPECT_EQ(editor->fraSQL()->errorLine(), 3);
    // Row 10 was inserted before the first failure and row 11 after it, so both together show that
    // the script neither stopped nor was undone.
    EXPECT_EQ(queryRows(m_database->admin(), QStringLiteral("SELECT id FROM t WHERE id > 9")),
              (QStringList{"10", "11"}));
    // The paused state belongs to the script run alone; if it outlasted the run, it would change
    // how errors of later statements in this session are handled.
    EXPECT_FALSE(session().isErrorHandlerPaused());

    // A new run starts at the top and clears the mark first.
    m_database->exec(QStringLiteral("CREATE TABLE missing_table (x INT)"));
    m_database->exec(QStringLiteral("CREATE TABLE missing_too (x INT)"));
    // id is the primary key, so without this the second run would fail on the duplicate keys 10
    // and 11 and not come through without errors.
    m_database->exec(QStringLiteral("DELETE FROM t WHERE id > 9"));
    run(editor, "actRunScript");
    // The list keeps the error of the first run, so a size of 1 means that the second run added
    // none.
    EXPECT_EQ(driver.errors.size(), 1);
    EXPECT_EQ(editor->fraSQL()->errorLine(), -1);
    EXPECT_EQ(queryRows(m_database->admin(), QStringLiteral("SELECT id FROM t WHERE id > 9")),
              (QStringList{"10", "11"}));
}

TEST_F(SqlEditor, MacroValuesComeFromTheParameterManagerAndAreRemembered)
{
    DialogDriver driver;
    QStringList askedNames;
    // Handlers are found by the dialog's title. Setting another one for the same title, as is done
    // twice below, changes the answer for the next opening.
    driver.on(QStringLiteral("Parameter Manager"), [&](QDialog* dialog) {
        askedNames.append(dialog->findChild<QLineEdit*>(QStringLiteral("edName"))->text());
        dialog->findChild<QLineEdit*>(QStringLiteral("edValue"))->setText(QStringLiteral("b"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    SqlEditorWindow* editor = openEditor(QStringLiteral("select id from t where name = &who"));
    ASSERT_NE(editor, nullptr);
    run(editor, "actRun");
    EXPECT_EQ(askedNames, QStringList{"who"});
    // The statement has no quotes around &who. That row 2 comes back shows the value went in as a
    // string literal, name = 'b'; a bare b would have been read as a column name.
    EXPECT_EQ(gridRows(editor), QStringList{"2"});

    const QString file = ParameterHistory::fileNameOf(QString());
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(ownerOnly(file));
    db::MemTable stored;
    // The table needs its field definitions before load, which then fills it from the file. It is
    // separate from the one the window uses, so the checks see what was really stored.
    stored.setFields(ParameterHistory::fieldDefs());
    stored.load(file);
    ASSERT_EQ(stored.rowCount(), 1);
    EXPECT_EQ(stored.value(0, u"VarName").toString(), QStringLiteral("who"));
    EXPECT_EQ(stored.value(0, u"VarValue").toString(), QStringLiteral("b"));
    EXPECT_EQ(stored.value(0, u"VarType").toString(), QStringLiteral("String"));

    // The remembered value, found under another letter case, without typing it again.
    driver.on(QStringLiteral("Parameter Manager"), [&](QDialog* dialog) {
        auto* grid = dialog->findChild<QTableWidget*>(QStringLiteral("dxDBGrid1"));
        EXPECT_EQ(grid->rowCount(), 1);
        // No value is entered this time; the box alone makes the dialog take the stored one.
        dialog->findChild<QCheckBox*>(QStringLiteral("cbUseOldParam"))->setChecked(true);
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    editor->fraSQL()->sySQLEdit()->setText(QStringLiteral("select id from t where name = &WHO"));
    run(editor, "actRun");
    EXPECT_EQ(gridRows(editor), QStringList{"2"});

    // Cancel stops the run: nothing reaches the server and the last result stays.
    driver.on(QStringLiteral("Parameter Manager"), [](QDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    const QString statement = QStringLiteral("delete from t where id = &which");
    editor->fraSQL()->sySQLEdit()->setText(statement);
    run(editor, "actRun");
    // Titles add up over the whole test: one Parameter Manager for each of the three runs and no
    // other dialog.
    EXPECT_EQ(driver.titles.size(), 3);
    EXPECT_EQ(gridRows(editor), QStringList{"2"});
    EXPECT_EQ(queryRows(m_database->admin(), QStringLiteral("SELECT COUNT(*) FROM t")),
              QStringList{"3"});
    // The row count alone would not prove it, since a delete that matches no row leaves 3 as well.
    // The log of the session's thread shows whether the statement was sent at all.
    for (const QString& sent : test::loggedStatements(session().threadId()))
        EXPECT_FALSE(sent.startsWith(QStringLiteral("delete from t"))) << sent.toStdString();
    EXPECT_TRUE(driver.errors.isEmpty());
}

TEST_F(SqlEditor, RowsCountOfAChangingStatementAndTheTimeOfTheStatementAlone)
{
    DialogDriver driver;
    SqlEditorWindow* editor = openEditor(QStringLiteral("update t set name = 'z' where id < 3"));
    ASSERT_NE(editor, nullptr);
    run(editor, "actRun");
    EXPECT_EQ(editor->panelText(2), QStringLiteral("Rows Count  : 2"));
    EXPECT_EQ(queryRows(m_database->admin(), QStringLiteral("SELECT name FROM t ORDER BY id")),
              (QStringList{"z", "z", "c"}));
    run(editor, "actRun"); // the same values again: nothing changes
    // The update still matches two rows, but the count is of rows changed, so it drops from 2 to
    // 0.
    EXPECT_EQ(editor->panelText(2), QStringLiteral("Rows Count  : 0"));

    // The Parameter Manager cannot open (its file is a folder): the error box is shown, no
    // statement runs, and no time is counted for it.
    ASSERT_TRUE(QDir().mkpath(ParameterHistory::fileNameOf(QString())));
    editor->fraSQL()->sySQLEdit()->setText(QStringLiteral("delete from t where id = &which"));
    run(editor, "actRun");
    ASSERT_EQ(driver.errors.size(), 1);
    // Exactly 0, so the panel does not keep the time of the two updates before.
    EXPECT_EQ(editor->panelText(3), QStringLiteral("SQL Executed : 0 secs"));
    EXPECT_EQ(editor->panelText(2), QStringLiteral("Rows Count  : 0"));
    EXPECT_EQ(queryRows(m_database->admin(), QStringLiteral("SELECT COUNT(*) FROM t")),
              QStringList{"3"});
}

TEST_F(SqlEditor, RunKeysWorkWhileTheEditorHasTheFocus)
{
    // One key press and what has to follow from it. An empty grid means that the shown rows are
    // not compared for that case.
    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int caretLine;
        QString sent;     // the statement the server must have received
        QStringList grid; // the rows shown afterwards
    };
    const Case cases[] = {
        {"Shift+Enter runs the block around the caret",
         Qt::Key_Return,
         Qt::ShiftModifier,
         QStringLiteral("select name from t where id = 1\n\nselect name from t\nwhere id = 2\n\n"
                        "select 3"),
         3,
         QStringLiteral("select name from t\n\rwhere id = 2"),
         {"b"}},
        {"F9 runs the text",
         Qt::Key_F9,
         Qt::NoModifier,
         QStringLiteral("select name from t where id = 3"),
         0,
         QStringLiteral("select name from t where id = 3"),
         {"c"}},
        {"F7 runs the script",
         Qt::Key_F7,
         Qt::NoModifier,
         QStringLiteral("insert into t values (7, 'g');\nselect name from t where id = 7"),
         1,
         QStringLiteral("insert into t values (7, 'g')"),
         {}},
    };
    SqlEditorWindow* editor = openEditor(QString());
    ASSERT_NE(editor, nullptr);
    QsciScintilla* text = editor->fraSQL()->sySQLEdit();
    // hasFocus() is true only inside the active window, so the main window is made active before
    // the editor is given the focus.
    QApplication::setActiveWindow(m_window.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text->setText(c.text);
        text->setCursorPosition(c.caretLine, 1);
        text->setFocus();
        ASSERT_TRUE(text->hasFocus());
        QTest::keyClick(text, c.key, c.modifiers);
        ASSERT_TRUE(waitUntil([editor] { return !editor->isRunning(); }));
        EXPECT_EQ(text->text(), c.text); // the key typed nothing
        EXPECT_TRUE(test::loggedStatements(session().threadId()).contains(c.sent));
        if (!c.grid.isEmpty()) {
            EXPECT_EQ(gridRows(editor), c.grid);
        }
    }
    EXPECT_EQ(queryRows(m_database->admin(), QStringLiteral("SELECT name FROM t WHERE id = 7")),
              QStringList{"g"});
}

TEST_F(SqlEditor, HistoryKeepsEachRunButExplainAndSurvivesANewWindow)
{
    // Tracing is switched on before the history is set up, and both come before the first run,
    // which is expected to be recorded.
    session::writeOptionBool(session::opt::SQLTrace, true);
    m_window->setupSQLHistory();
    SqlEditorWindow* editor = openEditor(QStringLiteral("select 1 as a"));
    ASSERT_NE(editor, nullptr);
    run(editor, "actRun");
    editor->fraSQL()->sySQLEdit()->setText(QStringLiteral("select * from t"));
    run(editor, "actExplain");
    editor->fraSQL()->sySQLEdit()->setText(QStringLiteral("  select 2 as b  "));
    run(editor, "actRun");

    const QString file = SqlHistory::fileNameOf(QString());
    EXPECT_TRUE(ownerOnly(file));
    // This table and this history are new and took no part in the runs, so the rows the dialog
    // shows have to come from what the runs stored.
    db::MemTable table;
    SqlHistory history;
    history.setTable(&table);
    table.setFields(SqlHistory::fieldDefs());
    SqlHistoryDialog dialog(m_window->session(), m_window.get());
    dialog.setHistoryTable(&table, &history);
    auto* grid = dialog.findChild<QTableWidget*>(QStringLiteral("dxDBGrid1"));
    // Three runs were made and two are listed, because the explain run is not kept.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("select 1 as a"));
    EXPECT_EQ(grid->item(1, 1)->text(), session().userName());
    // The dialog opens on the newest entry, and the blanks around the typed statement are gone
    // from it.
    EXPECT_EQ(dialog.sqlText(), QStringLiteral("select 2 as b"));

    // "SQL History" hands the chosen statement to the focused editor, or to the clipboard.
    DialogDriver driver;
    // The handler holds this variable by reference, so assigning another button name below changes
    // what it picks at the next opening.
    const char* choice = "rbSQLEditor";
    driver.on(QStringLiteral("SQL history"), [&](QDialog* shown) {
        auto* rows = shown->findChild<QTableWidget*>(QStringLiteral("dxDBGrid1"));
        rows->setCurrentCell(0, 0);
        shown->findChild<QRadioButton*>(QString::fromLatin1(choice))->setChecked(true);
        shown->findChild<QPushButton*>(QStringLiteral("btnCopy"))->click();
    });
    SqlEditorWindow* target = openEditor(QStringLiteral("-- was here"));
    QsciScintilla* text = target->fraSQL()->sySQLEdit();
    // The chosen statement replaces the selection. With everything selected nothing of "-- was
    // here" may remain, which the exact comparison below checks.
    text->selectAll();
    // Two editors are open by now, and the focus decides which of them gets the statement.
    text->setFocus();
    QApplication::setActiveWindow(m_window.get());
    mainAction("actSQLHsitory")->trigger();
    EXPECT_EQ(text->text(), QStringLiteral("select 1 as a"));
    choice = "rbClipboard";
    mainAction("actSQLHsitory")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select 1 as a"));
    EXPECT_EQ(driver.titles.size(), 2);
}

TEST_F(SqlEditor, OutputPaneIsClearedAndSavedToTheSameFileAgain)
{
    DialogDriver driver;
    const QString path = m_data.filePath(QStringLiteral("out.txt"));
    // fileNameEdit is the object name of the name box in Qt's own file dialog, so the handler
    // relies on that dialog being shown and not the platform's native one.
    driver.on(QStringLiteral("Save Out Put"), [&](QDialog* dialog) {
        // The name typed into the dialog's file name box, then Save.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        dialog->accept();
    });
    mainAction("actOutPut")->trigger();
    // Sent straight through the session with no editor involved: the pane shows statements of the
    // session, not just those run from an editor window.
    executeSQL(m_window->session(), QStringLiteral("SELECT 'kept'"));
    auto* save = m_window->findChild<QPushButton*>(QStringLiteral("spbuSave"));
    save->click();
    ASSERT_EQ(m_window->outputFileName(), path);
    executeSQL(m_window->session(), QStringLiteral("SELECT 'later'"));
    save->click(); // no second question
    // One title after two saves: the second used the remembered name. The file then holds both
    // statements, so the text shown since the first save is written as well.
    EXPECT_EQ(driver.titles, QStringList{"Save Out Put"});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(saved.contains(QStringLiteral("SELECT 'kept'")));
    EXPECT_TRUE(saved.contains(QStringLiteral("SELECT 'later'")));

    m_window->findChild<QPushButton*>(QStringLiteral("spbuClear"))->click();
    EXPECT_TRUE(outputLog().isEmpty());
}

TEST_F(SqlEditor, FormatCodePaintsTheLineThatDoesNotParse)
{
    SqlEditorWindow* editor = openEditor(QStringLiteral("select a\nfrom t\nwhere a = 'open\n"));
    ASSERT_NE(editor, nullptr);
    editor->fraSQL()->sySQLEdit()->setFocus();
    mainAction("actFormat")->trigger();
    EXPECT_EQ(editor->fraSQL()->errorLine(), 3);
    editor->fraSQL()->sySQLEdit()->setText(QStringLiteral("select a from t;"));
    mainAction("actFormat")->trigger();
    // -1 stands for no marked line.
    EXPECT_EQ(editor->fraSQL()->errorLine(), -1);
}

TEST_F(SqlEditor, ClosingAModifiedEditorAsksToSaveIt)
{
    DialogDriver driver;
    // Captured by reference in the handler below, so the same handler presses Cancel the first
    // time and Yes the second.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    QString asked;
    SqlEditorWindow* editor = openEditor(QStringLiteral("select 42"));
    ASSERT_NE(editor, nullptr);
    QMdiSubWindow* sub = m_window->documentArea()->activeSubWindow();
    const QString path = m_data.filePath(QStringLiteral("kept.sql"));
    editor->setEditorFileName(path); // the caption too, which the question carries
    driver.on(path, [&](QDialog* dialog) {
        auto* box = static_cast<QMessageBox*>(dialog);
        asked = box->text();
        box->button(answer)->click();
    });

    // close() returns false when the window refuses the close event, which is how the cancelled
    // question keeps the editor open.
    EXPECT_FALSE(sub->close()); // Cancel keeps the window and its text
    EXPECT_EQ(asked, QStringLiteral("Save editor to  '") + path + QStringLiteral("'?"));
    EXPECT_EQ(m_window->documentArea()->subWindowList().size(), 1);

    answer = QMessageBox::Yes;
    EXPECT_TRUE(sub->close());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so saving adds no line break at the end.
    EXPECT_EQ(file.readAll(), QByteArray("select 42"));
    // Two questions and nothing else: the editor already has a file name, so saving asks for none.
    EXPECT_EQ(driver.titles.size(), 2);
}

TEST_F(SqlEditor, AHistoryThatCannotBeWrittenNeverStopsAStatement)
{
    DialogDriver driver;
    session::writeOptionBool(session::opt::SQLTrace, true);
    m_window->setupSQLHistory();
    // A plain file where the history's folder should be: nothing can be written below it.
    const QString blocker = m_data.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    m_window->session().sqlHistory().setDirectory(blocker);

    SqlEditorWindow* editor = openEditor(QStringLiteral("select id from t where id = 3"));
    ASSERT_NE(editor, nullptr);
    run(editor, "actRun");
    EXPECT_EQ(gridRows(editor), QStringList{"3"});
    run(editor, "actRun");
    EXPECT_EQ(gridRows(editor), QStringList{"3"});
    // Both runs deliver their row although neither can be recorded. The box appears for the first
    // failure and is not repeated for the second.
    ASSERT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(driver.errors[0].startsWith(QStringLiteral("The SQL history could not be")));
}

TEST_F(SqlEditor, ColumnInsightAfterAKnownTableNameFollowedByADot)
{
    SqlEditorWindow* editor = openEditor(QString());
    ASSERT_NE(editor, nullptr);
    SqlTextFrame* frame = editor->fraSQL();
    QsciScintilla* text = frame->sySQLEdit();
    // The names come in the background.
    ASSERT_TRUE(waitUntil([&] { return !m_window->session().tableNames().isEmpty(); }));
    ASSERT_EQ(m_window->session().tableNames(), QStringList{"t"});
    // Where the columns are asked for.
    QStringList described;
    // The monitor is made active before the connection below, because its signal is what tells on
    // which thread a DESC was sent.
    session().monitor()->setActive(true);
    // With frame as context the lambda runs in the thread of the window even if the signal comes
    // from another one, so the sending thread is taken from the argument and not asked for inside
    // the lambda.
    QObject::connect(session().monitor(), &db::SqlMonitor::statementSentOnThread, frame,
                     [&described](const QString& sql, QThread* thread) {
                         if (sql.startsWith(QLatin1String("DESC")))
                             described.append(thread == qApp->thread() ? "GUI" : "worker");
                     });

    // Text to type and the column list expected from it, each item being the type, a tab and the
    // name. No items means that no column list may come up.
    struct Case
    {
        const char* typed;
        QStringList items;
    };
    const Case cases[] = {
        {"select t.", {"int(11)\tid", "varchar(20)\tname"}},
        {"select T.", {}},  // letter case differs: no list
        {"select tt.", {}}, // not a table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        text->clear();
        frame->showCompletion(); // the table list, so a stale column list is not mistaken
        text->setFocus();
        QTest::keyClicks(text, QString::fromLatin1(c.typed));
        // Calls the timer's slot directly, so the test does not depend on the delay; reading the
        // columns still happens in the background and is waited for.
        frame->tmrCodeInsightTimer();
        ASSERT_TRUE(waitUntil([&] { return !frame->isReadingColumns(); }));
        if (c.items.isEmpty()) {
            // Without a matching table the request stays pending and the items are still the table
            // list that showCompletion put there.
            EXPECT_TRUE(frame->codeInsightPending());
            EXPECT_EQ(frame->completionItems(), QStringList{QStringLiteral("Table\tt")});
        } else {
            EXPECT_FALSE(frame->codeInsightPending());
            EXPECT_EQ(frame->completionItems(), c.items);
            // A single entry: the columns were read once, and not on the GUI thread.
            EXPECT_EQ(described, QStringList{"worker"}); // read on a reader, in the background
            EXPECT_FALSE(
                test::loggedStatements(session().threadId()).contains(QStringLiteral("DESC `t`")));
            // Index 1 is "varchar(20)\tname". Only the part behind the tab is inserted, after the
            // dot already typed.
            frame->chooseCompletion(1);
            EXPECT_EQ(text->text(), QStringLiteral("select t.name"));
        }
    }
    // Ctrl+Space after a column list shows the tables again.
    frame->showCompletion();
    EXPECT_EQ(frame->completionItems(), QStringList{QStringLiteral("Table\tt")});
}

// Ctrl+Space lists the tables whose names go on from the word being typed (letter case aside),
// in a box of ten lines and at most 260 pixels; typing narrows it, and the chosen name takes the
// word's place with the caret behind it, a name with letters beyond ASCII too.
TEST_F(SqlEditor, TheCompletionListIsLimitedToTheTypedWord)
{
    m_database->execAll({QStringLiteral("CREATE TABLE `tab_\u00fc\u8868` (id INT)"),
                         QStringLiteral("CREATE TABLE tally (id INT)"),
                         QStringLiteral("CREATE TABLE other (id INT)")});
    SqlEditorWindow* editor = openEditor(QString());
    ASSERT_NE(editor, nullptr);
    QsciScintilla* text = editor->fraSQL()->sySQLEdit();
    // Three tables were created after the session had opened, so the names are read again; with t
    // there are four.
    m_window->session().loadTableNames();
    ASSERT_TRUE(waitUntil([&] { return m_window->session().tableNames().size() == 4; }));
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    text->setFocus();
    // Collects the names from the visible lists below the editor, dropping what stands before the
    // tab. Sorting makes the comparison independent of the order in the box.
    auto listed = [text] {
        QStringList names;
        for (auto* list : text->findChildren<QListWidget*>()) {
            for (int i = 0; list->isVisible() && i < list->count(); ++i)
                names.append(list->item(i)->text().section(QLatin1Char('\t'), 1));
        }
        names.sort();
        return names;
    };
    // Six characters but nine bytes in UTF-8, and Scintilla counts positions in bytes. A caret
    // placed by the number of characters would end up inside the name.
    const QString name = QStringLiteral("tab_\u00fc\u8868");

    QTest::keyClicks(text, QStringLiteral("select T"));
    QTest::keyClick(text, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return text->isListActive(); }));
    // The capital T finds the lower case names; "other" is missing because a name has to begin
    // with the word, not merely contain it.
    EXPECT_EQ(listed(), (QStringList{"t", name, "tally"}));
    EXPECT_EQ(text->SendScintilla(QsciScintillaBase::SCI_AUTOCGETMAXHEIGHT), 10);
    // Scintilla gives this limit in characters, so it is multiplied by the font's average
    // character width to compare it with pixels. A value of 0 would mean no limit, hence the check
    // that it is above 0.
    const long widthInCharacters = text->SendScintilla(QsciScintillaBase::SCI_AUTOCGETMAXWIDTH);
    EXPECT_GT(widthInCharacters, 0);
    EXPECT_LE(widthInCharacters *
                  QFontMetrics(text->lexer() ? text->lexer()->defaultFont() : text->font())
                      .averageCharWidth(),
              260);
    // The word is now "Ta", which drops t; the b below makes it "Tab" and drops tally.
    QTest::keyClick(text, Qt::Key_A);
    EXPECT_TRUE(waitUntil([&] {
        return listed() == QStringList{name, "tally"};
    })) << listed().join(',').toStdString();
    QTest::keyClick(text, Qt::Key_B);
    EXPECT_TRUE(waitUntil([&] { return listed() == QStringList{name}; }))
        << listed().join(',').toStdString();
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_FALSE(text->isListActive());
    // Typed behind the inserted name to show where the caret stands. The capital T is gone as
    // well, since the whole word was replaced and not just completed.
    QTest::keyClicks(text, QStringLiteral(" x"));
    EXPECT_EQ(text->text(), QStringLiteral("select ") + name + QStringLiteral(" x"));

    // A word no name goes on from opens no list.
    text->clear();
    QTest::keyClicks(text, QStringLiteral("select zz"));
    QTest::keyClick(text, Qt::Key_Space, Qt::ControlModifier);
    // There is no event to wait for when nothing should happen, so a list that comes up late gets
    // a moment to appear.
    QTest::qWait(50);
    EXPECT_FALSE(text->isListActive());
}

TEST_F(SqlEditor, CancelStopsTheRunningStatementWhileTheWindowGoesOn)
{
    DialogDriver driver;
    SqlEditorWindow* editor = openEditor(QStringLiteral("select sleep(30)"));
    ASSERT_NE(editor, nullptr);
    // Counted by a timer of the GUI thread, which fires only while the event loop runs. A run that
    // blocked the window would stop the count.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    // The comparison is with the whole statement text, so this query, which merely contains it,
    // does not count itself.
    const QString running = QStringLiteral(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO = 'select sleep(30)'");

    QAction* runAction = editor->findChild<QAction*>(QStringLiteral("actRun"));
    // Triggered directly, because run() would wait for the end of the statement that is to be
    // cancelled.
    runAction->trigger();
    ASSERT_TRUE(editor->isRunning());
    EXPECT_FALSE(runAction->isEnabled());
    // Cancelling makes sense only once the server is executing the statement, so the process list
    // is watched until it appears there.
    ASSERT_TRUE(
        waitUntil([&] { return queryRows(m_database->admin(), running) == QStringList{"1"}; }));
    const int ticksBefore = ticks;
    ASSERT_TRUE(waitUntil([&] { return ticks > ticksBefore + 2; })); // the event loop goes on

    QPushButton* cancel = editor->progressBar()->cancelButton();
    EXPECT_TRUE(cancel->isVisibleTo(editor));
    cancel->click();
    // Far sooner than the statement's 30 seconds.
    ASSERT_TRUE(waitUntil([editor] { return !editor->isRunning(); }, 5000));
    // The statement has ended at the server too; the window has not just stopped waiting for it.
    EXPECT_EQ(queryRows(m_database->admin(), running), QStringList{"0"});
    EXPECT_FALSE(cancel->isVisibleTo(editor));
    EXPECT_TRUE(runAction->isEnabled());
    // The window shows how the server answered: a killed SLEEP returns 1 on some servers, on
    // others the statement ends with "Query execution was interrupted".
    const bool result = gridRows(editor) == QStringList{"1"} &&
                        editor->panelText(2) == QStringLiteral("Rows Count  : 1");
    const bool error = driver.errors.size() == 1 &&
                       driver.errors[0].contains(QStringLiteral("interrupted")) &&
                       editor->panelText(2) == QStringLiteral("Rows Count  : 0");
    EXPECT_TRUE(result || error) << driver.errors.join(QLatin1Char('\n')).toStdString();

    // The connection serves the next run.
    editor->fraSQL()->sySQLEdit()->setText(QStringLiteral("select name from t where id = 3"));
    run(editor, "actRun");
    EXPECT_EQ(gridRows(editor), QStringList{"c"});
}

} // namespace

// The user changes sql_mode in an editor while a table window is open on a reader connection:
// the filter value is written for the mode the session has now, and the reader that runs it
// reads it in that mode too, whichever way the mode changed.
TEST_F(SqlEditor, TableWindowFilterFollowsTheSqlModeSetOrRemovedInTheEditor)
{
    // Backslash and quote together are written differently in the two modes. Written for
    // NO_BACKSLASH_ESCAPES the literal begins 'x\'' OR; read with escapes on, \' is a quote and
    // the next quote ends the string, so OR 1=1) takes effect and all four rows match instead of
    // one. The database name at the end helps to find the statements in the log.
    const QString breaker = QStringLiteral("x\\' OR 1=1) -- ") + m_database->name();
    // The part before the database name already takes 15 characters, so the original 20 could be
    // too short for the value.
    m_database->exec(QStringLiteral("ALTER TABLE t MODIFY name VARCHAR(100)"));
    m_database->exec(QStringLiteral("INSERT INTO t VALUES (4, ") +
                     m_database->admin().quoteString(breaker) + QLatin1Char(')'));
    TableWindow* form =
        openTableWindow(m_window->tableWindowContext(), m_database->name(), QStringLiteral("t"));
    ASSERT_NE(form, nullptr);
    QAbstractItemModel* model = form->dataView()->model();
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 4; }));

    SqlEditorWindow* editor = openEditor(QString());
    // On, off and on again, so the mode changes in both directions while the table window stays
    // open. The empty string removes all modes.
    for (const char* mode : {"NO_BACKSLASH_ESCAPES", "", "NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        editor->fraSQL()->sySQLEdit()->setText(
            QStringLiteral("SET SESSION sql_mode = '%1'").arg(mode));
        run(editor, "actRun");
        form->fraData()->setColumnFilter(
            {QStringLiteral("name"), {{FilterOperator::Equal, breaker}}, true});
        ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 1; }))
            << model->rowCount() << " rows";
        EXPECT_EQ(model->index(0, 1).data().toString(), breaker);
        // Going back to four rows before the next round keeps the next wait for one row from being
        // met by the result of this one.
        form->fraData()->clearFilters();
        ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 4; }));
    }
    // The filter went to the server each time.
    const QStringList log = queryRows(
        m_database->admin(),
        QStringLiteral("SELECT argument FROM mysql.general_log WHERE argument LIKE "
                       "'select%where%") +
            m_database->name() + QStringLiteral("%' AND argument NOT LIKE '%general_log%'"));
    // One filtered select for each of the three modes: none was answered from rows already loaded.
    EXPECT_EQ(log.size(), 3) << log.join(u'\n').toStdString();
}

// Session-scope values set in an editor are what the Variables window shows: its statement
// runs in the user's session, not on a reader.
TEST_F(SqlEditor, VariablesWindowShowsTheValuesTheEditorSetInTheSession)
{
    SqlEditorWindow* editor = openEditor(QStringLiteral("SET SESSION wait_timeout = 1234"));
    run(editor, "actRun");
    DialogDriver driver;
    QString value;
    // The title is compared as it is written, with the leading blank and the double blank before
    // the dash.
    driver.on(QStringLiteral(" Database Var  - ") + m_database->name(), [&](QDialog* dialog) {
        auto* grid = dialog->findChild<QTableView*>();
        // The rows arrive after the dialog has opened, so the handler waits for a filled model
        // before it searches. If the variable is not found, value stays empty and the comparison
        // below fails.
        test::waitUntil([grid] { return grid->model() && grid->model()->rowCount() > 10; });
        QAbstractItemModel* model = grid->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString() == QStringLiteral("wait_timeout"))
                value = model->index(r, 1).data().toString();
        }
        // Closes the dialog from within the handler; value is compared right after the trigger, so
        // the action has to be finished by then.
        dialog->reject();
    });
    mainAction("actVar")->trigger();
    EXPECT_EQ(value, QStringLiteral("1234")) << driver.errors.join(u'\n').toStdString();
    // The log of the session's own thread id shows that the statement used the user's connection,
    // which a matching value alone would only suggest.
    EXPECT_TRUE(
        test::loggedStatements(session().threadId()).contains(QStringLiteral("SHOW VARIABLES")));
}
