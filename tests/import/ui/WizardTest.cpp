/*
 * Drives the import wizard through its own controls, mostly from a table window's Import Data
 * action, and compares what arrives in a live database. A dialog blocks the code that opens it, so
 * its handler is registered with m_driver first and the steps run inside that handler. Helpers
 * take the wizard from the source page over the formats page to Execute and wait for background
 * reads in between. WizardWindowTest shows the dialog without blocking, to check its own rules.
 * TypedValuesWizard repeats its imports under several locale settings and compares them with rows
 * loaded by SQL.
 */
#include "../BiffBuilder.h"
#include "../TestPrint.h"
#include "GapMeter.h"
#include "MainWindowFixture.h"

#include "import/ImportWizardRun.h"
#include "import/ui/FixedWidthViewer.h"
#include "import/ui/ImportProgressDialog.h"
#include "import/ui/ImportWizard.h"
#include "import/ui/ImportWizardDialog.h"
#include "import/ui/InfoPanel.h"
#include "import/ui/XlsSourcePage.h"

#include "export/xls/XlsExporter.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/TableWindow.h"
#include "db/Query.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QtEndian>

#include <functional>
#include <utility>

using namespace calvenor;
using namespace calvenor::importer;
namespace biff = calvenor::importer::test;
using calvenor::test::DialogDriver;
using calvenor::test::queryRows;
using calvenor::test::waitUntil;

namespace {

// A table window on `people`; "Import Data" walks the import wizard as a user does.
class ImportWizardTest : public calvenor::test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A skip in the base class only returns from the base SetUp, so it has to be asked for
        // here before m_database is used.
        if (IsSkipped())
            return;
        registerImportWizard();
        // InnoDB is named because the tests on stopping and aborting rely on uncommitted rows
        // being rolled back, which needs a transactional engine.
        m_database->execAll({
            QStringLiteral("CREATE TABLE people (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL, "
                           "amount DECIMAL(8,2), born DATE) ENGINE=InnoDB"),
        });
        // Cancel asks before it closes the wizard. importData() ends an open wizard through Cancel
        // and counts on this Yes; a test that needs another answer registers its own handler for
        // the title.
        m_driver.on(QStringLiteral("Question"), [](QDialog* d) {
            static_cast<QMessageBox*>(d)->button(QMessageBox::Yes)->click();
        });
    }

    // Returns the full path. The file is closed when f goes out of scope, so its content is on
    // disk before the caller hands the path to the wizard. Writing the same name again replaces
    // the content.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    // The table window of `people`, once its rows came.
    sqledit::TableWindow* openPeople()
    {
        sqledit::TableWindow* form = sqledit::openTableWindow(
            m_window->tableWindowContext(), m_database->name(), QStringLiteral("people"));
        if (form) {
            // EXPECT and not ASSERT, because ASSERT returns without a value and so does not
            // compile in a function that returns the window.
            EXPECT_TRUE(calvenor::test::waitUntil([form] { return !form->fraData()->isBusy(); }));
        }
        return form;
    }

    // Triggers "Import Data" of the table window and drives the wizard while it is open.
    void importData(sqledit::TableWindow* form,
                    const std::function<void(ImportWizardDialog&)>& walk,
                    const QString& table = QStringLiteral("people"))
    {
        QAction* action = form->findChild<QAction*>(QStringLiteral("actImportData"));
        ASSERT_TRUE(action);
        ASSERT_TRUE(action->isEnabled());
        // Set at the end of the handler, so that a wizard that never opened, or opened under
        // another title, fails the test instead of passing without a single check.
        bool walked = false;
        // The wizard opens on its first source, Excel, with the grid's file name (people.xls).
        m_driver.on(QStringLiteral("Import data wizard - Import from %1.xls").arg(table),
                    [&](QDialog* dialog) {
                        // This runs while trigger() below is still waiting for the dialog, which
                        // is why the references captured from this function are valid. An ASSERT
                        // that fails inside walk returns from walk only; the code after it still
                        // closes the wizard.
                        auto* wizard = qobject_cast<ImportWizardDialog*>(dialog);
                        ASSERT_TRUE(wizard);
                        walk(*wizard);
                        walked = true;
                        // A wizard left open would keep trigger() from returning. Cancel brings up
                        // the question that SetUp answers with Yes. A walk that has already closed
                        // the wizard skips this.
                        if (wizard->isVisible())
                            wizard->findChild<QPushButton*>(QStringLiteral("bCancel"))->click();
                    });
        action->trigger();
        EXPECT_TRUE(walked);
    }

    // Answers a file dialog with a full path typed into its file name box.
    static DialogDriver::Handler typeFileName(const QString& path)
    {
        // The path is captured by value, because the handler runs later, when the file dialog
        // opens and the caller's string may be gone.
        return [path](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_TRUE(files);
            // The directory is set first and only the bare name typed, so the result does not
            // depend on the folder the dialog opened in. The box is found by the object name it
            // has in Qt's own file dialog.
            files->setDirectory(QFileInfo(path).absolutePath());
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QFileInfo(path).fileName());
            dialog->accept();
            // accept() may leave the dialog open, for instance when it does not take the name as
            // it stands. done() then closes it, since an open dialog would block the code under
            // test.
            if (dialog->isVisible())
                dialog->done(QDialog::Accepted);
        };
    }

    // click() on a disabled button does nothing and reports nothing, so the state is checked
    // first; otherwise a missing step would show up only much later. As in the other helpers, a
    // failed ASSERT leaves the helper and not the calling walk.
    static void click(ImportWizardDialog& w, const char* name)
    {
        auto* b = w.findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_TRUE(b) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }

    // The first page for a file of a source; Next to the source page.
    static void firstPage(ImportWizardDialog& w, const char* source, const QString& file)
    {
        // The source is chosen before the name is set, so that the name is entered for the source
        // it belongs to. After Next the page may still be reading its file, and its lists are not
        // usable until loaded() returns true.
        click(w, source);
        w.findChild<QLineEdit*>(QStringLiteral("edtFileName"))->setText(file);
        click(w, "bNext");
        ASSERT_EQ(w.model().step(), 1);
        ASSERT_TRUE(loaded(w));
    }

    // Waits while a page reads its source in the background (and the Excel page puts the
    // preview into its grids).
    static bool loaded(ImportWizardDialog& w)
    {
        // Two stages have to end: the read in the background and, for a workbook, the filling of
        // the grids that follows it. For other sources there may be no Excel page, and excel is
        // then null.
        const XlsSourcePage* excel = w.findChild<XlsSourcePage*>();
        return waitUntil([&] { return !w.isLoading() && !(excel && excel->isFilling()); });
    }

    // The CSV source with this separator; Next to its page.
    static void csvFirstPage(ImportWizardDialog& w, const QString& file, QChar separator)
    {
        click(w, "rbtCSV");
        auto* comma = w.findChild<QComboBox*>(QStringLiteral("cbComma"));
        // Setting the text from code does not emit editingFinished, which Qt sends only when a
        // user leaves the box or presses Enter. It is emitted by hand so that the wizard takes the
        // separator before the page reads the file.
        comma->setEditText(separator);
        emit comma->lineEdit()->editingFinished();
        firstPage(w, "rbtCSV", file);
    }

    // Maps CSV column c (from 1) to the field of row r by clicking the preview grid.
    static void mapCsv(ImportWizardDialog& w, int row, int column)
    {
        // row counts the fields from 0 and column the file's columns from 1, so mapCsv(w, 2, 1)
        // gives the third field the first column. The field has to be current before the click,
        // because the click assigns to the current field.
        auto* fields = w.findChild<QTreeWidget*>(QStringLiteral("lvCSVFields"));
        fields->setCurrentItem(fields->topLevelItem(row));
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("sgrCSV"));
        // The click goes to the viewport, since that is the widget that receives a table's mouse
        // events, and visualRect() is given in its coordinates.
        const QRect cell = grid->visualRect(grid->model()->index(1, column - 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Maps destination columns to source fields on a field map page ("DBF", "Access").
    static void mapFields(ImportWizardDialog& w, const QString& page,
                          const QList<std::pair<const char*, const char*>>& pairs)
    {
        // The object names follow one pattern, so "DBF" leads to lstDBFDataSet, lstDBF and
        // bDBFAdd. A new field map page can use this helper if its controls are named the same
        // way.
        auto* columns = w.findChild<QTreeWidget*>(QStringLiteral("lst%1DataSet").arg(page));
        auto* source = w.findChild<QTreeWidget*>(QStringLiteral("lst%1").arg(page));
        ASSERT_TRUE(columns && source);
        for (const auto& [column, field] : pairs) {
            const QList<QTreeWidgetItem*> c =
                columns->findItems(QLatin1String(column), Qt::MatchExactly);
            const QList<QTreeWidgetItem*> f =
                source->findItems(QLatin1String(field), Qt::MatchExactly);
            // Exactly one hit is demanded because first() needs one and because a mapped column
            // leaves the list: a column named twice in pairs is no longer found the second time.
            ASSERT_EQ(c.size(), 1) << column;
            ASSERT_EQ(f.size(), 1) << field;
            columns->setCurrentItem(c.first());
            source->setCurrentItem(f.first());
            // The temporary byte array lives until the end of the whole statement, so the pointer
            // handed to click() is valid during the call.
            click(w, QStringLiteral("b%1Add").arg(page).toLatin1().constData());
        }
    }

    // The session on a gbk connection with ANSI_QUOTES and NO_BACKSLASH_ESCAPES: what the
    // import writes must not lean on utf8 or on backslashes.
    void useGbkWithoutBackslashEscapes()
    {
        // Call this before a table window is opened, so that the window works on the new
        // connection. In gbk the second byte of a character can be 5C, the backslash, which is
        // what makes this session a hard case for quoting.
        db::ConnectionParams params = calvenor::test::serverParams();
        params.database = m_database->name();
        params.charset = QStringLiteral("gbk");
        ASSERT_TRUE(calvenor::test::connectWindow(*m_window, params));
        // sql_mode belongs to the session, so it has to be set after the reconnect above; the new
        // connection would not know a mode set earlier.
        session().execute(
            QStringLiteral("SET SESSION sql_mode = 'ANSI_QUOTES,NO_BACKSLASH_ESCAPES'"));
    }

    // Opens the table window of `table` and walks the import wizard on it.
    void importInto(const QString& table, const std::function<void(ImportWizardDialog&)>& walk)
    {
        // The window is closed again at the end, so a test can import into the same table several
        // times and each time starts with a fresh window.
        sqledit::TableWindow* form =
            sqledit::openTableWindow(m_window->tableWindowContext(), m_database->name(), table);
        ASSERT_TRUE(form);
        ASSERT_TRUE(waitUntil([form] { return !form->fraData()->isBusy(); }));
        importData(form, walk, table);
        form->close();
    }

    // Types a setting into a box of the Formats page, as a user leaves it.
    static void setFormat(ImportWizardDialog& w, const char* name, const QString& text)
    {
        // As with the separator box, setText() alone counts as typing in progress. editingFinished
        // is what a user causes by leaving the box, and the model takes the value then.
        auto* e = w.findChild<QLineEdit*>(QLatin1String(name));
        e->setText(text);
        emit e->editingFinished();
    }

    static void setFormats(ImportWizardDialog& w)
    {
        // These match the text files of the tests: a point in 12.50 and dates such as 1990-01-31.
        // In this notation mm in a date is the month.
        setFormat(w, "edtDecimalSeparator", QStringLiteral("."));
        setFormat(w, "edtDateSeparator", QStringLiteral("-"));
        setFormat(w, "edtShortDateFormat", QStringLiteral("yyyy-mm-dd"));
    }

    // What the progress window of a finished run shows: its counts and the refused rows'
    // reasons, one a line.
    struct Shown
    {
        // The texts as the window shows them, not numbers, so they are compared with strings such
        // as "2".
        QString inserted, updated, deleted, errors;
        QStringList reasons;
    };

    // Chooses the import mode on the last page, and the key columns it finds rows by.
    static void chooseMode(ImportWizardDialog& w, const QString& mode, const QStringList& keys)
    {
        // The mode is found by the button's visible text. A text that fits no button clicks
        // nothing, which is why callers check the model's mode or the resulting counts.
        for (QRadioButton* b :
             w.findChild<QWidget*>(QStringLiteral("rgImportMode"))->findChildren<QRadioButton*>()) {
            if (b->text() == mode)
                b->click();
        }
        // Modes that need no key leave the lists alone.
        if (keys.isEmpty())
            return;
        // Rows already selected would go over together with the wanted ones, so the selection is
        // cleared first. The selected rows move in the order of the list, so keys has to be given
        // in the order of the table's columns for the comparison at the end to hold.
        auto* available = w.findChild<QListWidget*>(QStringLiteral("lvAvailableColumns"));
        available->clearSelection();
        for (const QString& key : keys)
            available->findItems(key, Qt::MatchExactly).value(0)->setSelected(true);
        w.findChild<QPushButton*>(QStringLiteral("bOneToRirght"))->click();
        ASSERT_EQ(w.model().keyColumns, keys);
    }

    // Runs Execute, waits for the run's end and presses the progress window's OK; what the
    // window showed before goes to shown.
    static void execute(ImportWizardDialog& w, Shown* shown = nullptr)
    {
        // Works from any page on which Execute is enabled, so a walk may leave out the last page
        // and run with its values as they stand.
        click(w, "bOk");
        // A run that has ended and a progress window that has caught up are two events. The second
        // wait is needed before the window's texts are read, because they follow the run.
        ASSERT_TRUE(waitUntil([&] { return !w.lastRun() || !w.lastRun()->isRunning(); }));
        ASSERT_TRUE(
            waitUntil([&] { return w.progressDialog() && w.progressDialog()->isFinished(); }));
        if (shown) {
            ImportProgressDialog* p = w.progressDialog();
            shown->errors = p->valueText("Errors");
            // The reasons arrive later than the counts, so they are waited for, but only if rows
            // were refused: for a clean run the text stays empty and the wait would last its full
            // ten seconds.
            if (shown->errors != QLatin1String("0")) {
                EXPECT_TRUE(waitUntil([&] { return !p->errorReasonsText().isEmpty(); }, 10000));
            }
            shown->inserted = p->valueText("Inserted");
            shown->updated = p->valueText("Updated");
            shown->deleted = p->valueText("Deleted");
            shown->reasons = p->errorReasonsText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        // The button is OK by now, as the run is finished. The texts were copied to shown before,
        // so nothing has to be read from the window after it is dismissed.
        w.progressDialog()->button()->click();
        ASSERT_TRUE(waitUntil([&] { return !w.isRunning(); }));
    }

    // Reads through the database's admin connection and not through the session that imports, so
    // rows that the import never committed do not appear. Columns are joined with "|", and a NULL
    // shows as <null>.
    QStringList people()
    {
        return queryRows(m_database->admin(),
                         QStringLiteral("SELECT id, name, amount, born FROM people ORDER BY id"));
    }

    // The directory and its files are removed with the fixture, so paths from write() are good for
    // one test only.
    QTemporaryDir m_dir;
    DialogDriver m_driver;
};

// The result shared by the CSV, fixed-width and Excel tests, whose sources hold the same people.
// Amounts show two decimals because the column is DECIMAL(8,2), and the empty date of the second
// person becomes NULL.
const QStringList ThreePeople = {QStringLiteral("1|Ann|12.50|1990-01-31"),
                                 QStringLiteral("2|Bob, Jr.|3.00|<null>"),
                                 QStringLiteral("3|Zoë|0.75|2001-12-24")};

} // namespace

TEST_F(ImportWizardTest, CsvFileThroughTheWizardLandsInTheTableAndTheGrid)
{
    // The second line has a quoted comma and an empty last field. With the semicolon as separator
    // the comma is plain text, and the quotes must not end up in the name.
    const QString csv =
        write(QStringLiteral("people.csv"), "id;name;amount;born\r\n1;Ann;12.50;1990-01-31\r\n"
                                            "2;\"Bob, Jr.\";3.00;\r\n3;Zoë;0.75;2001-12-24\r\n");
    sqledit::TableWindow* form = openPeople();
    importData(form, [&](ImportWizardDialog& w) {
        EXPECT_EQ(w.windowTitle().left(18), QStringLiteral("Import data wizard"));
        // Every source has its reader.
        EXPECT_TRUE(w.findChild<QRadioButton*>(QStringLiteral("rbtXLS"))->isEnabled());
        EXPECT_TRUE(w.findChild<QRadioButton*>(QStringLiteral("rbtAccess"))->isEnabled());
        csvFirstPage(w, csv, QLatin1Char(';'));
        EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("sgrCSV"))->columnCount(), 4);
        // The columns stand in table order, so field row c - 1 takes file column c. Four calls map
        // id, name, amount and born.
        for (int c = 1; c <= 4; ++c)
            mapCsv(w, c - 1, c);
        // The first line holds the titles. Without the skip it would go in as a record whose id is
        // the word id.
        auto* skip = w.findChild<QLineEdit*>(QStringLiteral("edtCSVSkipLines"));
        skip->setText(QStringLiteral("1"));
        click(w, "bNext");
        // Several pages have a label named laStep, so the search starts at the page and not at the
        // dialog.
        EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("tsFormats"))
                      ->findChild<QLabel*>(QStringLiteral("laStep"))
                      ->text(),
                  QStringLiteral("Step 2 of 3"));
        setFormats(w);
        click(w, "bNext");
        EXPECT_EQ(w.model().step(), 3);
        execute(w);
        EXPECT_EQ(w.lastRun()->inserted(), 3);
    });
    EXPECT_EQ(people(), ThreePeople);
    // The grid was refreshed (in the background): it shows the new rows.
    auto* grid = form->findChild<QTableView*>(QStringLiteral("cxdbgrData"));
    ASSERT_TRUE(grid);
    // openPeople() waited for the first, empty load. The reload after the import is a second one
    // and has to be waited for separately before the rows are counted.
    EXPECT_TRUE(waitUntil([form] { return !form->fraData()->isBusy(); }));
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_TRUE(m_driver.errors.isEmpty()) << m_driver.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ImportWizardTest, FixedWidthFileWithBreaksSetInTheViewer)
{
    // Fields are 4, 10, 5 and 10 characters wide, which puts the breaks at 0, 4, 14, 19 and 29.
    // The ë in the third line takes two bytes but one place; if positions were counted in bytes,
    // amount and date of that line would be read one place off.
    const QString txt =
        write(QStringLiteral("people.txt"), "0001Ann       12.501990-01-31\n"
                                            "0002Bob, Jr.   3.00          \n"
                                            "0003Zo\xC3\xAB        0.752001-12-24\n");
    sqledit::TableWindow* form = openPeople();
    importData(form, [&](ImportWizardDialog& w) {
        firstPage(w, "rbtTXT", txt);
        FixedWidthViewer* viewer = w.viewer();
        ASSERT_EQ(viewer->lines().size(), 3);
        // The viewer scrolls, so mouse events go to its viewport, and arrowX() gives the x of a
        // character position there.
        QWidget* port = viewer->viewport();
        // Column breaks by double clicks at the characters' left edges.
        for (int p : {0, 4, 14, 19, 29})
            QTest::mouseDClick(port, Qt::LeftButton, {}, QPoint(viewer->arrowX(p) + 1, 40));
        EXPECT_EQ(viewer->arrows(), (QList<int>{0, 4, 14, 19, 29}));
        // Each field takes the column clicked between two breaks.
        auto* fields = w.findChild<QTreeWidget*>(QStringLiteral("lvTXTFields"));
        // The left breaks of the four columns. The click lands one character and two pixels to the
        // right of the break, inside the column and clear of the break line itself.
        const int columnsAt[] = {0, 4, 14, 19};
        for (int row = 0; row < 4; ++row) {
            fields->setCurrentItem(fields->topLevelItem(row));
            QTest::mouseClick(port, Qt::LeftButton, {},
                              QPoint(viewer->arrowX(columnsAt[row] + 1) + 2, 40));
        }
        // An entry is written start;width. The amount between the breaks 14 and 19 thus becomes
        // 14;5.
        EXPECT_EQ(w.model().buildMap(),
                  (QStringList{QStringLiteral("id=0;4"), QStringLiteral("name=4;10"),
                               QStringLiteral("amount=14;5"), QStringLiteral("born=19;10")}));
        EXPECT_EQ(fields->topLevelItem(1)->text(1), QStringLiteral("4"));
        EXPECT_EQ(fields->topLevelItem(1)->text(2), QStringLiteral("10"));
        click(w, "bNext");
        setFormats(w);
        // Execute from the formats page with the last page's values as they stand.
        execute(w);
    });
    EXPECT_EQ(people(), ThreePeople);
}

struct BadRowCase
{
    // Also used as the test's name in the output, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool errorLog;
    bool stopOnError;
    int commitEvery;      // 0: commit when done
    const char* rows;     // ids in the table afterwards
    bool logNamesTheLine; // the log file names line 3 and the server's message
    // GoogleTest finds this function by argument lookup and prints the name of the case; otherwise
    // it would dump the bytes of the struct.
    friend void PrintTo(const BadRowCase& c, std::ostream* os) { *os << c.name; }
};

// Joins the wizard fixture to the parameter, so each case gets a database table and a directory of
// its own.
class ImportWizardBadRow : public ImportWizardTest, public testing::WithParamInterface<BadRowCase>
{
};

TEST_P(ImportWizardBadRow, DoesWhatTheLastPageSays)
{
    const BadRowCase& c = GetParam();
    // Line 3 repeats id 1: the server refuses it.
    const QString csv = write(QStringLiteral("bad.csv"), "1,a\n2,b\n1,dup\n4,d\n5,e\n");
    const QString log = m_dir.filePath(QStringLiteral("errors.log"));
    sqledit::TableWindow* form = openPeople();
    importData(form, [&](ImportWizardDialog& w) {
        csvFirstPage(w, csv, QLatin1Char(','));
        mapCsv(w, 0, 1);
        mapCsv(w, 1, 2);
        click(w, "bNext");
        click(w, "bNext");
        // Clicks only when the box differs from the wanted state, because a click toggles: on a
        // box that already fits it would undo the setting.
        auto check = [&w](const char* name, bool on) {
            auto* box = w.findChild<QCheckBox*>(QLatin1String(name));
            if (box->isChecked() != on)
                box->click();
        };
        check("chEnableErrorLog", c.errorLog);
        w.findChild<QLineEdit*>(QStringLiteral("edErrorLogFileName"))->setText(log);
        check("chStopOnError", c.stopOnError);
        check("chCommitAfterDone", c.commitEvery == 0);
        // The record count matters only when the run does not commit at its end, so it is typed
        // just for those cases.
        if (c.commitEvery > 0)
            w.findChild<QLineEdit*>(QStringLiteral("edtCommitRecCount"))
                ->setText(QString::number(c.commitEvery));
        execute(w);
    });
    EXPECT_EQ(queryRows(m_database->admin(), QStringLiteral("SELECT id FROM people ORDER BY id"))
                  .join(QLatin1Char(',')),
              QLatin1String(c.rows));
    QFile file(log);
    const bool hasLog = file.open(QIODevice::ReadOnly);
    // The file may exist only when the log is on: a name is typed into the box in each case, and
    // the name alone must not create a file.
    EXPECT_EQ(hasLog, c.errorLog);
    if (c.logNamesTheLine) {
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("Line 3: ")) &&
                    text.contains(QStringLiteral("Duplicate entry")))
            << text.toStdString();
    }
}

// The order of the values is name, errorLog, stopOnError, commitEvery, rows, logNamesTheLine. The
// last one can be true only together with errorLog.
INSTANTIATE_TEST_SUITE_P(
    Settings, ImportWizardBadRow,
    testing::Values(BadRowCase{"skip", false, false, 0, "1,2,4,5", false},
                    BadRowCase{"log", true, false, 0, "1,2,4,5", true},
                    BadRowCase{"stop", true, true, 0, "", true},
                    BadRowCase{"stopKeepsCommitted", false, true, 2, "1,2", false}),
    [](const testing::TestParamInfo<BadRowCase>& info) { return std::string(info.param.name); });

// A day that no calendar has is refused: the progress window says why for each refused row
// although the error log is off; and while it shows the finished run, closing every window (what
// quitting the program does) is not refused.
TEST_F(ImportWizardTest, RefusedRowsShowTheirReasonAndAFinishedRunLetsTheProgramQuit)
{
    // Both dates are refused for the day: January has no 32nd, and February 2024, although a leap
    // month, ends with the 29th.
    const QString csv = write(QStringLiteral("iso.csv"), "1,2024-01-32\n2,2024-02-30\n");
    sqledit::TableWindow* form = openPeople();
    QString reasons;
    importData(form, [&](ImportWizardDialog& w) {
        csvFirstPage(w, csv, QLatin1Char(','));
        mapCsv(w, 0, 1);
        // Field row 3 is born, and the file has it in its second column. The amount is left
        // unmapped.
        mapCsv(w, 3, 2);
        EXPECT_FALSE(w.findChild<QCheckBox*>(QStringLiteral("chEnableErrorLog"))->isChecked());
        // Execute is pressed on the source page itself, so the formats are those the wizard
        // started with. execute() is not used because it would dismiss the progress window that
        // this test needs open.
        click(w, "bOk");
        ASSERT_TRUE(
            waitUntil([&] { return w.progressDialog() && w.progressDialog()->isFinished(); }));
        EXPECT_TRUE(
            waitUntil([&] { return !w.progressDialog()->errorReasonsText().isEmpty(); }, 10000));
        EXPECT_EQ(w.progressDialog()->valueText("Errors"), QStringLiteral("2"));
        // Copied before the windows are closed, since the progress window may be gone afterwards.
        reasons = w.progressDialog()->errorReasonsText();
        QApplication::closeAllWindows();
        EXPECT_FALSE(w.isVisible());
        // Either no progress window or a hidden one is accepted; what counts is that it does not
        // hold back the closing.
        EXPECT_FALSE(w.progressDialog() && w.progressDialog()->isVisible());
    });
    const QStringList lines = reasons.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << reasons.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("2024-01-32"))) << reasons.toStdString();
    EXPECT_TRUE(people().isEmpty());
}

// With "Close wizard after import" ticked, a run that refused rows leaves its progress window
// open with the count and the reasons, which point at the Formats page; its OK closes both.
TEST_F(ImportWizardTest, CloseAfterImportKeepsTheCountAndReasonsOfRefusedRows)
{
    // Only the first date is unreadable, so the run has one refused and one good row. That is the
    // case in which closing at once would hide the reason from the user.
    const QString csv = write(QStringLiteral("some.csv"), "1,Ann,someday\n2,Bob,2024-01-03\n");
    sqledit::TableWindow* form = openPeople();
    importData(form, [&](ImportWizardDialog& w) {
        csvFirstPage(w, csv, QLatin1Char(','));
        mapCsv(w, 0, 1);
        mapCsv(w, 1, 2);
        mapCsv(w, 3, 3);
        click(w, "bNext");
        click(w, "bNext");
        auto* close = w.findChild<QCheckBox*>(QStringLiteral("chCloseAfterImport"));
        if (!close->isChecked())
            close->click();
        // Pressed directly, because execute() would also press the progress window's OK, and the
        // window staying open is what is checked here.
        click(w, "bOk");
        ASSERT_TRUE(waitUntil([&] { return w.lastRun() && !w.lastRun()->isRunning(); }));
        ASSERT_TRUE(
            waitUntil([&] { return w.progressDialog() && w.progressDialog()->isFinished(); }));
        // An automatic close would come from the event loop after the run has ended. The pause
        // gives it time to happen, so that the checks for visible windows below mean something.
        QTest::qWait(300);
        ASSERT_TRUE(w.progressDialog());
        EXPECT_TRUE(w.progressDialog()->isVisible());
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.progressDialog()->valueText("Errors"), QStringLiteral("1"));
        const QString reasons = w.progressDialog()->errorReasonsText();
        EXPECT_TRUE(reasons.contains(QStringLiteral("Line 1: Value \"someday\"")) &&
                    reasons.contains(QStringLiteral("Formats page")))
            << reasons.toStdString();
        w.progressDialog()->button()->click();
        // OK on the progress window has to close the wizard as well, as the ticked box asks.
        // Closing may take a turn of the event loop, hence the wait.
        EXPECT_TRUE(waitUntil([&] { return !w.isVisible(); }));
    });
    EXPECT_EQ(people(), QStringList{QStringLiteral("2|Bob|<null>|2024-01-03")});
}

TEST_F(ImportWizardTest, AbortAsksOnceAndKeepsOnlyWhatWasCommitted)
{
    // So many rows that the run is still going when the button is pressed; a short file would be
    // finished first.
    QByteArray rows;
    for (int i = 1; i <= 200000; ++i)
        rows += QByteArray::number(i) + ",n" + QByteArray::number(i) + "\n";
    const QString csv = write(QStringLiteral("many.csv"), rows);
    int asked = 0;
    m_driver.on(QStringLiteral("Are you sure..."), [&](QDialog* d) {
        ++asked;
        static_cast<QMessageBox*>(d)->button(QMessageBox::Yes)->click();
    });
    // 0 stands for one commit at the end, 1000 for a commit after each thousand rows. An aborted
    // run has to leave an empty table in the first case and full thousands in the second.
    for (const int commitEvery : {0, 1000}) {
        m_database->exec(QStringLiteral("TRUNCATE people"));
        asked = 0;
        // Starts at -1, which no row count can equal, so a walk that ends early cannot pass for an
        // import that committed nothing.
        int committed = -1;
        sqledit::TableWindow* form = openPeople();
        importData(form, [&](ImportWizardDialog& w) {
            csvFirstPage(w, csv, QLatin1Char(','));
            mapCsv(w, 0, 1);
            mapCsv(w, 1, 2);
            click(w, "bNext");
            click(w, "bNext");
            auto* done = w.findChild<QCheckBox*>(QStringLiteral("chCommitAfterDone"));
            if (done->isChecked() != (commitEvery == 0))
                done->click();
            if (commitEvery)
                w.findChild<QLineEdit*>(QStringLiteral("edtCommitRecCount"))
                    ->setText(QString::number(commitEvery));
            click(w, "bOk");
            // Cancel once rows have arrived.
            ASSERT_TRUE(waitUntil([&] {
                return w.progressDialog() && w.progressDialog()->valueText("Processed").toInt() > 0;
            }));
            // While the run goes on this button is Cancel and brings up the question; after the
            // end the same button is OK. The press further down therefore closes the window and
            // asks nothing, which the count of one question confirms.
            w.progressDialog()->button()->click();
            ASSERT_TRUE(waitUntil([&] { return !w.lastRun()->isRunning(); }));
            ASSERT_TRUE(waitUntil([&] { return w.progressDialog()->isFinished(); }));
            EXPECT_EQ(w.progressDialog()->valueText("Status"), QStringLiteral("Aborted"));
            committed = w.lastRun()->committed();
            EXPECT_TRUE(w.lastRun()->canceled());
            w.progressDialog()->button()->click();
            ASSERT_TRUE(waitUntil([&] { return !w.isRunning(); }));
        });
        EXPECT_EQ(asked, 1);
        const int kept =
            queryRows(m_database->admin(), QStringLiteral("SELECT COUNT(*) FROM people"))
                .value(0)
                .toInt();
        // The full count would mean that the cancel came too late. The next check compares the
        // server's count with the number the run itself reports.
        EXPECT_LT(kept, 200000);
        EXPECT_EQ(kept, committed);
        if (commitEvery == 0)
            EXPECT_EQ(kept, 0); // nothing was committed before the end
        else
            EXPECT_EQ(kept % commitEvery, 0);
        form->close();
    }
}

TEST_F(ImportWizardTest, TemplateSavedAndLoadedGivesTheSameSettings)
{
    const QString csv = write(QStringLiteral("t.csv"), "1;a;2.5\n");
    const QString path = m_dir.filePath(QStringLiteral("people.imp"));
    sqledit::TableWindow* form = openPeople();
    ImportWizardModel* saved = nullptr;
    std::unique_ptr<ImportWizardSettings> keepSettings;
    // A copy of the whole model, because the dialog and its own model are gone when the second
    // wizard is compared with it.
    std::unique_ptr<ImportWizardModel> before;
    importData(form, [&](ImportWizardDialog& w) {
        click(w, "rbtCSV");
        firstPage(w, "rbtCSV", csv);
        // The columns are mapped crosswise, id from column 3 and amount from column 1, so the
        // saved map differs from one filled in table order and cannot be mistaken for a default.
        mapCsv(w, 0, 3);
        mapCsv(w, 2, 1);
        click(w, "bNext");
        w.findChild<QLineEdit*>(QStringLiteral("edtLongDateFormat"))
            ->setText(QStringLiteral("d mmmm yyyy"));
        click(w, "bNext");
        w.findChild<QCheckBox*>(QStringLiteral("chEnableErrorLog"))->click();
        w.findChild<QLineEdit*>(QStringLiteral("edtCommitRecCount"))->setText(QStringLiteral("25"));
        // "Save template" on the last page, the name typed without its extension.
        auto* save = w.findChild<QPushButton*>(QStringLiteral("btnSaveTemplate"));
        ASSERT_TRUE(save->isVisibleTo(&w));
        // Registered before the click, because the click does not return until the file dialog is
        // closed. The typed name has no extension, and the check after the click expects the saved
        // file to end in .imp.
        m_driver.on(QStringLiteral("Save As"),
                    typeFileName(m_dir.filePath(QStringLiteral("people"))));
        save->click();
        ASSERT_TRUE(QFileInfo::exists(path));
        keepSettings = std::make_unique<ImportWizardSettings>(w.model().settings());
        before = std::make_unique<ImportWizardModel>(w.model());
    });
    ASSERT_TRUE(before);
    saved = before.get();
    // A new wizard, so the values compared below can come only from the template file.
    importData(form, [&](ImportWizardDialog& w) {
        // "Load template" on the first page.
        auto* load = w.findChild<QPushButton*>(QStringLiteral("btnLoadTemplate"));
        ASSERT_TRUE(load->isVisibleTo(&w));
        m_driver.on(QStringLiteral("Open"), typeFileName(path));
        load->click();
        // Taken after the load, so the comparison sees what the template set: source type, file
        // name, separator, map, both kinds of formats and the options of the last page.
        const ImportWizardModel& m = w.model();
        EXPECT_EQ(m.importType(), saved->importType());
        EXPECT_EQ(m.sourceFileName(), saved->sourceFileName());
        EXPECT_EQ(m.comma(), saved->comma());
        EXPECT_EQ(m.buildMap(), saved->buildMap());
        EXPECT_EQ(m.baseFormats, saved->baseFormats);
        EXPECT_EQ(m.dataFormats, saved->dataFormats);
        EXPECT_EQ(m.errorLog, true);
        EXPECT_EQ(m.commitRecCount, 25);
        // The controls show the loaded values.
        EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("edtLongDateFormat"))->text(),
                  QStringLiteral("d mmmm yyyy"));
        EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("chEnableErrorLog"))->isChecked());
        EXPECT_TRUE(w.findChild<QRadioButton*>(QStringLiteral("rbtCSV"))->isChecked());
    });
}

// --- the window's own rules, on a wizard opened directly ---------------------------------------

namespace {

// Opens the dialog without the table window. The wizard object is in the test's hands, so its
// settings can be set before the dialog is made and read while it is open.
class WizardWindowTest : public ImportWizardTest
{
protected:
    void SetUp() override
    {
        ImportWizardTest::SetUp();
        if (IsSkipped())
            return;
        m_query = std::make_unique<db::Query>(&m_database->admin());
        // Macro handling is off, so the statement goes to the server as it is written.
        m_query->setMacroCheck(false);
        m_query->setSql(QStringLiteral("SELECT * FROM people"));
        m_query->open();
        m_wizard.setDataSet(m_query.get());
        // The name has no extension, as when the wizard is opened from a grid.
        m_wizard.settings.fileName = m_dir.filePath(QStringLiteral("people"));
    }

    void TearDown() override
    {
        // The query works on a connection of the fixture's database, so it is destroyed before the
        // base class takes the database down.
        m_query.reset();
        ImportWizardTest::TearDown();
    }

    std::unique_ptr<ImportWizardDialog> open()
    {
        // show() returns at once, unlike a dialog run by the Import Data action, so the test can
        // work on the window line by line. The dialog works on m_wizard, which outlives it because
        // m_wizard is a member and the dialog a local of the test.
        auto dialog = std::make_unique<ImportWizardDialog>(m_wizard);
        dialog->show();
        return dialog;
    }

    std::unique_ptr<db::Query> m_query;
    ImportWizard m_wizard;
};

} // namespace

TEST_F(WizardWindowTest, CancelAsksFirstAndSavesTheTemplateWhenAsked)
{
    const QString path = m_dir.filePath(QStringLiteral("auto.imp"));
    m_wizard.settings.templateFileName = path;
    auto w = open();
    w->findChild<QCheckBox*>(QStringLiteral("chAutoSaveTemplate"))->click();
    EXPECT_TRUE(m_wizard.settings.autoSaveTemplate); // written through
    // Closing by the frame neither asks nor saves.
    m_driver.titles.clear();
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(m_driver.titles.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    w->show();
    // Captured by reference, so the one handler says No at the first Cancel and Yes at the second.
    bool answerYes = false;
    m_driver.on(QStringLiteral("Question"), [&](QDialog* d) {
        static_cast<QMessageBox*>(d)
            ->button(answerYes ? QMessageBox::Yes : QMessageBox::No)
            ->click();
    });
    w->findChild<QPushButton*>(QStringLiteral("bCancel"))->click();
    // No keeps the wizard open and writes no template, although saving automatically is ticked.
    // Only a confirmed Cancel does both: it closes and saves.
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(QFile::exists(path));
    answerYes = true;
    w->findChild<QPushButton*>(QStringLiteral("bCancel"))->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(WizardWindowTest, AnAutomaticTemplateStillOpensOnTheFirstPage)
{
    const QString csv = write(QStringLiteral("x.csv"), "1,a\n");
    // The template asks for the last page with GoToLastPage=1, and its map is complete. Loaded as
    // the wizard opens, it still stays on step 0; loadTemplate() on an open wizard does jump with
    // the same setting, as a later test shows.
    const QString path =
        write(QStringLiteral("t.imp"),
              ("[FIRST_STEP]\r\nImportType=4\r\nGoToLastPage=1\r\nFileName=" + csv.toUtf8() +
               "\r\n[CSV_OPTIONS]\r\nDelimiter=,\r\n"
               "[CSV_MAP]\r\nid=1\r\n"));
    m_wizard.settings.autoLoadTemplate = true;
    m_wizard.settings.templateFileName = path;
    {
        auto w = open();
        EXPECT_EQ(w->model().step(), 0);
        EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("tsImportType"))->isVisible());
        EXPECT_TRUE(w->findChild<QRadioButton*>(QStringLiteral("rbtCSV"))->isChecked());
        EXPECT_EQ(w->model().buildMap(), QStringList{QStringLiteral("id=1")});
        // From the first page Next and, once the map is ready, Execute are open.
        EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("bNext"))->isEnabled());
        // The map is already there, but Execute opens only once Next has led to the source page.
        EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("bOk"))->isEnabled());
        w->findChild<QPushButton*>(QStringLiteral("bNext"))->click();
        EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("bOk"))->isEnabled());
    }
    // A template that does not exist is reported and otherwise ignored: the wizard opens on its
    // first page as if none had been named.
    m_wizard.settings.templateFileName = m_dir.filePath(QStringLiteral("missing.imp"));
    auto w = open();
    EXPECT_EQ(
        m_driver.errors,
        QStringList{
            QStringLiteral("File %1 does not exist").arg(m_wizard.settings.templateFileName)});
    EXPECT_EQ(w->model().step(), 0);
}

TEST_F(WizardWindowTest, FormatsAndLastPageControls)
{
    auto w = open();
    auto* decimal = w->findChild<QLineEdit*>(QStringLiteral("edtDecimalSeparator"));
    // A separator can be typed as a character code: #59 is the semicolon. The box then shows the
    // character itself, so the code is not decoded a second time.
    decimal->setText(QStringLiteral("#59"));
    emit decimal->editingFinished();
    EXPECT_EQ(w->model().baseFormats.decimalSeparator, QLatin1Char(';'));
    EXPECT_EQ(decimal->text(), QStringLiteral(";"));
    decimal->clear();
    emit decimal->editingFinished();
    EXPECT_EQ(w->model().baseFormats.decimalSeparator, QLatin1Char(';')); // empty keeps it

    // Field tuning: a generator step shuts the other settings.
    auto* fields = w->findChild<QTreeWidget*>(QStringLiteral("lstFormatFields"));
    // Row 1 is the column name, hence dataFormats[1] in the checks below.
    fields->setCurrentItem(fields->topLevelItem(1));
    // No editingFinished is needed here: this box acts on each change of its text, and a step
    // other than 0 shuts the other settings at once.
    w->findChild<QLineEdit*>(QStringLiteral("edtGeneratorStep"))->setText(QStringLiteral("2"));
    EXPECT_FALSE(w->findChild<QLineEdit*>(QStringLiteral("edtConstantValue"))->isEnabled());
    EXPECT_FALSE(w->findChild<QComboBox*>(QStringLiteral("cmbCharCase"))->isEnabled());
    EXPECT_EQ(w->model().dataFormats[1].generatorStep, 2);
    w->findChild<QLineEdit*>(QStringLiteral("edtGeneratorValue"))->setText(QStringLiteral("abc"));
    // Text that is no number leaves the start value at 0 and shows no error.
    EXPECT_EQ(w->model().dataFormats[1].generatorValue, 0);

    // A replacement through the editor.
    m_driver.on(QStringLiteral("Replacement"), [](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("edTextToFind"))->setText(QStringLiteral("a"));
        d->findChild<QLineEdit*>(QStringLiteral("edReplaceWith"))->setText(QStringLiteral("b"));
        d->findChild<QPushButton*>(QStringLiteral("bOk"))->click();
    });
    w->findChild<QToolButton*>(QStringLiteral("tbtAddReplacement"))->click();
    // ASSERT, because the next check reads the first item of the replacement list.
    ASSERT_EQ(w->model().dataFormats[1].replacements.size(), 1);
    EXPECT_EQ(
        w->findChild<QTreeWidget*>(QStringLiteral("lvReplacements"))->topLevelItem(0)->text(2),
        QStringLiteral("No"));

    // Record count: text that is no number puts the number back; 0 means all records.
    auto* count = w->findChild<QLineEdit*>(QStringLiteral("edtImportRecCount"));
    count->setText(QStringLiteral("50"));
    // Record count and "all records" exclude each other: 50 unticks the box, and 0 further down
    // ticks it again.
    EXPECT_FALSE(w->findChild<QCheckBox*>(QStringLiteral("chImportAllRecords"))->isChecked());
    count->setText(QStringLiteral("x"));
    EXPECT_EQ(count->text(), QStringLiteral("50"));
    count->setText(QStringLiteral("0"));
    EXPECT_TRUE(w->findChild<QCheckBox*>(QStringLiteral("chImportAllRecords"))->isChecked());

    // The error log's controls follow its box.
    auto* log = w->findChild<QCheckBox*>(QStringLiteral("chEnableErrorLog"));
    EXPECT_FALSE(w->findChild<QCheckBox*>(QStringLiteral("chShowErrorLog"))->isEnabled());
    log->click();
    EXPECT_TRUE(w->findChild<QCheckBox*>(QStringLiteral("chShowErrorLog"))->isEnabled());

    // Key columns: the selected available rows go over in their order.
    auto* available = w->findChild<QListWidget*>(QStringLiteral("lvAvailableColumns"));
    available->clearSelection();
    // Rows 0, 2 and 3 are id, amount and born. Leaving out row 1 shows that a selection with a gap
    // moves whole and that name alone stays behind.
    for (int i : {0, 2, 3})
        available->item(i)->setSelected(true);
    w->findChild<QPushButton*>(QStringLiteral("bOneToRirght"))->click();
    EXPECT_EQ(w->model().keyColumns, (QStringList{QStringLiteral("id"), QStringLiteral("amount"),
                                                  QStringLiteral("born")}));
    EXPECT_EQ(w->model().availableColumns, QStringList{QStringLiteral("name")});
    w->findChild<QPushButton*>(QStringLiteral("bAllToLeft"))->click();
    EXPECT_TRUE(w->model().keyColumns.isEmpty());
}

TEST_F(ImportWizardTest, TheFileEncodingKeepsAccentsAndABadFileImportsNothing)
{
    // The bytes EB and E9 are ë and é in windows-1252. In UTF-8 each would start a longer
    // sequence, and the line break after it cannot continue one.
    const QString csv = write(QStringLiteral("cp.csv"), "1,Zo\xEB\n2,Ren\xE9\n");
    // The order matters: the UTF-8 pass leaves the table empty, so the second pass needs no
    // clearing and finds no ids in its way.
    for (const char* encoding : {"UTF-8", "windows-1252"}) {
        m_driver.errors.clear();
        sqledit::TableWindow* form = openPeople();
        importData(form, [&](ImportWizardDialog& w) {
            click(w, "rbtCSV");
            auto* comma = w.findChild<QComboBox*>(QStringLiteral("cbComma"));
            comma->setEditText(QStringLiteral(","));
            emit comma->lineEdit()->editingFinished();
            auto* combo = w.findChild<QComboBox*>(QStringLiteral("cbEncoding"));
            // The encoding is chosen before Next, because the source page reads the file as soon
            // as it is shown.
            combo->setCurrentIndex(combo->findText(QLatin1String(encoding)));
            firstPage(w, "rbtCSV", csv);
            mapCsv(w, 0, 1);
            mapCsv(w, 1, 2);
            execute(w);
        });
        if (QLatin1String(encoding) == QLatin1String("UTF-8")) {
            // One error for the whole file, and no rows, not even those before a bad line: half an
            // import with broken letters would be harder to repair than none.
            EXPECT_EQ(m_driver.errors,
                      QStringList{QStringLiteral("Line 1 is not valid UTF-8 text")});
            EXPECT_TRUE(people().isEmpty());
        } else {
            EXPECT_TRUE(m_driver.errors.isEmpty());
            EXPECT_EQ(queryRows(m_database->admin(),
                                QStringLiteral("SELECT name FROM people ORDER BY id")),
                      (QStringList{QStringLiteral("Zoë"), QStringLiteral("René")}));
        }
        form->close();
    }
}

// The fixed-width page shows the file in the encoding chosen on the first page.
TEST_F(ImportWizardTest, TheFixedWidthViewerReadsTheChosenEncoding)
{
    // Each line has one accented letter as a single byte, so a viewer that read the file as UTF-8
    // could not show these lines.
    const QString txt = write(QStringLiteral("cp.txt"), "0001caf\xE9\n0002na\xEFve\n");
    sqledit::TableWindow* form = openPeople();
    importData(form, [&](ImportWizardDialog& w) {
        click(w, "rbtTXT");
        auto* combo = w.findChild<QComboBox*>(QStringLiteral("cbEncoding"));
        combo->setCurrentIndex(combo->findText(QStringLiteral("windows-1252")));
        firstPage(w, "rbtTXT", txt);
        EXPECT_EQ(w.viewer()->lines(),
                  (QStringList{QStringLiteral("0001café"), QStringLiteral("0002naïve")}));
        // Closing by the frame asks nothing, and importData() then finds the wizard hidden and
        // leaves Cancel alone.
        w.close();
    });
    form->close();
}

TEST_F(WizardWindowTest, ExecuteChecksTheSourcesBeforeTheDestination)
{
    // A wizard of its own with no data set and no dialog, since m_wizard already has both its
    // query and its settings.
    ImportWizard wizard;
    auto message = [&wizard] {
        try {
            wizard.checkExecute();
        } catch (const ImportError& e) {
            return e.message();
        }
        return QString();
    };
    // With neither a source nor a destination the message is about the sources. Once those are set
    // the missing data set is reported, and a user-defined destination needs no data set at all.
    wizard.settings.allowedImports = AllowedImports();
    EXPECT_EQ(message(), QStringLiteral("Property AllowedImports can not contain empty set"));
    wizard.settings.allowedImports = AllowedImports::all();
    EXPECT_EQ(message(), QStringLiteral("DataSet is not defined"));
    wizard.settings.importDestination = DestinationKind::UserDefined;
    EXPECT_TRUE(message().isEmpty());
    EXPECT_EQ(wizard.settings.addType, AddType::Insert);
    // A query that goes away leaves the wizard without a destination.
    {
        // The query dies at the end of this block while the wizard still refers to it. The wizard
        // has to forget it by itself; otherwise dataSet() would return a dangling pointer.
        db::Query gone(&m_database->admin());
        wizard.setDataSet(&gone);
    }
    EXPECT_EQ(wizard.dataSet(), nullptr);
}

TEST_F(WizardWindowTest, TemplatesFillTheSourcePagesAndMayJumpToTheLastStep)
{
    const QString csv = write(QStringLiteral("x.csv"), "1;a\n");
    const QString txt = write(QStringLiteral("x.txt"), "0001Ann\n");
    // The separator is written as the code #59, and the combo box shows it as a semicolon after
    // loading.
    const QString csvTemplate =
        write(QStringLiteral("c.imp"),
              "[FIRST_STEP]\r\nImportType=4\r\nGoToLastPage=1\r\nFileName=" + csv.toUtf8() +
                  "\r\n[CSV_OPTIONS]\r\nDelimiter=#59\r\n[CSV_MAP]\r\nid=1\r\n");
    // The destination column is written NAME although the table has name, so columns of a template
    // are found without regard to case.
    const QString txtTemplate =
        write(QStringLiteral("t.imp"),
              "[FIRST_STEP]\r\nImportType=3\r\nGoToLastPage=1\r\nFileName=" + txt.toUtf8() +
                  "\r\n[TXT_MAP]\r\nid=0;4\r\nNAME=4;3\r\n");
    {
        // Loaded by the Load button's way: the map is ready, so the wizard goes to its last step.
        auto w = open();
        w->loadTemplate(csvTemplate);
        EXPECT_EQ(w->model().step(), 3);
        EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("tsCommitOptions"))->isVisible());
        EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cbComma"))->currentText(),
                  QStringLiteral(";"));
    }
    // A fixed-width template's map waits for the page, which then sets the viewer's breaks.
    auto w = open();
    w->loadTemplate(txtTemplate);
    // The template asks for the last page here too, but the wizard stays on the first one, because
    // the map takes effect only when the viewer's page is opened.
    EXPECT_EQ(w->model().step(), 0);
    w->findChild<QPushButton*>(QStringLiteral("bNext"))->click();
    ASSERT_EQ(w->model().step(), 1);
    // The breaks come from the map: 0;4 runs from 0 to 4 and 4;3 from 4 to 7. The shared edge at 4
    // appears once.
    EXPECT_EQ(w->viewer()->arrows(), (QList<int>{0, 4, 7}));
    auto* fields = w->findChild<QTreeWidget*>(QStringLiteral("lvTXTFields"));
    EXPECT_EQ(fields->topLevelItem(1)->text(1), QStringLiteral("4"));
    EXPECT_EQ(fields->topLevelItem(1)->text(2), QStringLiteral("3"));
    EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("bOk"))->isEnabled());
}

namespace {

// The descriptor keeps the type in byte 11, so a name may take at most ten bytes and still be
// followed by a zero. Lengths and decimals are stored in one byte each.
struct DbaseField
{
    const char* name;
    char type;
    int length;
    int decimals;
};

// A dBASE III table in the code page its language byte names; each record gives its fields'
// bytes, numbers set right in their widths and the rest left.
QByteArray dbaseTable(const QList<DbaseField>& fields, const QList<QList<QByteArray>>& records,
                      char language = '\x03')
{
    // Starts at 1 for the deletion mark in front of each record. The fields N(5), C(20), N(8) and
    // D(8) thus give 1 + 5 + 20 + 8 + 8 = 42.
    int recordLength = 1;
    for (const DbaseField& f : fields)
        recordLength += f.length;
    QByteArray out(32, '\0');
    out[0] = '\x03';
    // The fixed head holds the record count at byte 4, the header length at 8 and the record
    // length at 10, lowest byte first. With four fields the header is 32 + 128 + 1 = 161 bytes,
    // the 1 being the end mark written after the descriptors.
    qToLittleEndian<quint32>(quint32(records.size()), out.data() + 4);
    qToLittleEndian<quint16>(quint16(32 + 32 * fields.size() + 1), out.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), out.data() + 10);
    out[29] = language;
    for (const DbaseField& f : fields) {
        QByteArray d(32, '\0');
        // Overwrites as many bytes as the name has, so the descriptor keeps its 32 bytes and the
        // zeros behind the name end it.
        d.replace(0, qstrlen(f.name), f.name);
        d[11] = f.type;
        d[16] = char(f.length);
        d[17] = char(f.decimals);
        out += d;
    }
    out += '\x0D';
    for (const QList<QByteArray>& r : records) {
        // A blank marks a live record; a star in its place marks a deleted one.
        out += ' ';
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const DbaseField& f = fields[i];
            const QByteArray v = r.value(i);
            // Padding fills a short value but does not cut a long one. A value wider than its
            // field would shift the rest of the file, so values have to fit. A record with fewer
            // values than fields gets blanks for the missing ones.
            out += f.type == 'N' || f.type == 'F' ? v.rightJustified(f.length, ' ')
                                                  : v.leftJustified(f.length, ' ');
        }
    }
    out += '\x1A';
    return out;
}

// A dBase III table in Windows-1252: ID N(5), NAME C(20), AMOUNT N(8,2), BORN D; the second
// record is deleted.
QByteArray peopleDbf()
{
    QByteArray out = dbaseTable(
        {{"ID", 'N', 5, 0}, {"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8, 0}},
        {{"1", "Ann", "12.50", "19990131"},
         {"9", "Gone", "1.00", "20000101"},
         {"2", "Bob, Jr.", "3.00", ""},
         {"3", "Zo\xEB", "0.75", "20011224"}});
    // The header takes 161 bytes and each record 42, so byte 203 is the deletion mark of the
    // second record. Both sums repeat the field list above and have to change with it.
    out[32 + 32 * 4 + 1 + (1 + 5 + 20 + 8 + 8)] = '*'; // the second record is deleted
    return out;
}

} // namespace

TEST_F(ImportWizardTest, DbfTableThroughItsPageSkippingDeletedRecords)
{
    const QString dbf = write(QStringLiteral("people.dbf"), peopleDbf());
    sqledit::TableWindow* form = openPeople();
    importData(form, [&](ImportWizardDialog& w) {
        ASSERT_TRUE(w.findChild<QRadioButton*>(QStringLiteral("rbtDBF"))->isEnabled());
        firstPage(w, "rbtDBF", dbf);
        auto* page = w.findChild<QWidget*>(QStringLiteral("tsDBFOptions"));
        ASSERT_TRUE(page);
        // The page is in the tree whether or not it is shown, so the test asks its stack which
        // page is current.
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        ASSERT_TRUE(stack);
        EXPECT_EQ(stack->currentWidget(), page);
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("laStep"))->text(),
                  QStringLiteral("Step 1 of 3"));
        auto* source = w.findChild<QTreeWidget*>(QStringLiteral("lstDBF"));
        auto* columns = w.findChild<QTreeWidget*>(QStringLiteral("lstDBFDataSet"));
        auto* map = w.findChild<QTreeWidget*>(QStringLiteral("lstDBFMap"));
        ASSERT_EQ(source->topLevelItemCount(), 4);
        EXPECT_EQ(source->headerItem()->text(0), QStringLiteral("people.dbf"));
        EXPECT_EQ(source->topLevelItem(1)->text(0), QStringLiteral("NAME"));
        // An empty map: Clear and Next are disabled.
        EXPECT_FALSE(w.findChild<QToolButton*>(QStringLiteral("bDBFClear"))->isEnabled());
        EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("bNext"))->isEnabled());
        // Add maps the selected column to the selected field; Remove puts the column last.
        click(w, "bDBFAdd");
        // The first column and the first field are selected when the page opens, so Add without
        // any selection by the user pairs id with ID.
        ASSERT_EQ(map->topLevelItemCount(), 1);
        EXPECT_EQ(map->topLevelItem(0)->text(0), QStringLiteral("id"));
        EXPECT_EQ(map->topLevelItem(0)->text(2), QStringLiteral("ID"));
        click(w, "bDBFRemove");
        EXPECT_EQ(columns->topLevelItem(columns->topLevelItemCount() - 1)->text(0),
                  QStringLiteral("id"));
        // Run after id was removed to the end of the list, so the automatic fill has to find its
        // pairs by name, without regard to case, and not by position. Mapped columns leave the
        // left list, hence the count of 0.
        click(w, "bDBFAutoFill");
        EXPECT_EQ(map->topLevelItemCount(), 4);
        EXPECT_EQ(columns->topLevelItemCount(), 0);
        // Skipping deleted records is on by default. Four records are in the file and three
        // arrive, without the one named Gone.
        EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("chDBFSkipDeleted"))->isChecked());
        click(w, "bNext");
        setFormats(w);
        click(w, "bNext");
        execute(w);
        EXPECT_EQ(w.lastRun()->inserted(), 3);
    });
    // Not ThreePeople: the first date in this table is 1999-01-31.
    EXPECT_EQ(people(), QStringList({QStringLiteral("1|Ann|12.50|1999-01-31"),
                                     QStringLiteral("2|Bob, Jr.|3.00|<null>"),
                                     QStringLiteral("3|Zoë|0.75|2001-12-24")}));
    EXPECT_TRUE(m_driver.errors.isEmpty()) << m_driver.errors.join(QLatin1Char('\n')).toStdString();
}

// --- Excel ----------------------------------------------------------------------------------

namespace {

// The directory comes from the build as a string literal and is joined to the path by the
// preprocessor.
QString xlsFixture(const char* name)
{
    return QStringLiteral(CALVENOR_FIXTURES_DIR "/import/xls/") + QLatin1String(name);
}

} // namespace

TEST_F(ImportWizardTest, ExcelWorkbookThroughItsPageWithRangesFromTheEditor)
{
    sqledit::TableWindow* form = openPeople();
    importData(form, [&](ImportWizardDialog& w) {
        ASSERT_TRUE(w.findChild<QRadioButton*>(QStringLiteral("rbtXLS"))->isEnabled());
        // The preview computes formula cells; one tab per worksheet.
        firstPage(w, "rbtXLS", xlsFixture("formulas.xls"));
        auto* page = w.findChild<XlsSourcePage*>(QStringLiteral("tsExcelOptions"));
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("laStep_04"))->text(),
                  QStringLiteral("Step 1 of 3"));
        // The same tab widget stays in use when another file is read, so tabs can be kept across
        // Back and Next. The grids inside belong to one file, which is why sheet is fetched anew
        // below.
        QTabWidget* tabs = page->sheetTabs();
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Data"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Notes"));
        QTableWidget* grid = page->previewGrid(0);
        // Rows and columns count from 0, so column 3 is D. A cell without content may have no
        // item, which counts as empty text.
        auto shown = [grid](int row, int column) {
            QTableWidgetItem* item = grid->item(row, column);
            return item ? item->text() : QString();
        };
        EXPECT_EQ(shown(0, 3), QStringLiteral("5"));
        EXPECT_EQ(shown(5, 3), QStringLiteral("abcd"));
        EXPECT_EQ(shown(20, 3), QStringLiteral("false"));
        // A function the reader does not know gives a text that names it, so the preview fills and
        // the read does not fail.
        EXPECT_EQ(shown(31, 3), QStringLiteral("[Unknown func VLOOKUP]"));
        EXPECT_EQ(shown(0, 1), QStringLiteral("ab"));
        // The preview has a fixed size of 256 by 256, whatever the sheet uses.
        EXPECT_EQ(grid->rowCount(), 256);
        EXPECT_EQ(grid->columnCount(), 256);
        // Next needs at least one range, and a newly read workbook has none.
        EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("bNext"))->isEnabled());

        // Another file: a new preview, no ranges.
        click(w, "bBack");
        w.findChild<QLineEdit*>(QStringLiteral("edtFileName"))->setText(xlsFixture("people.xls"));
        click(w, "bNext");
        ASSERT_EQ(w.model().step(), 1);
        ASSERT_TRUE(loaded(w));
        ASSERT_EQ(tabs->count(), 1);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("people"));
        QTreeWidget* fields = page->fieldList();
        QTreeWidget* ranges = page->rangeList();
        ASSERT_EQ(fields->topLevelItemCount(), 4);
        EXPECT_EQ(fields->topLevelItem(3)->text(0), QStringLiteral("born"));

        // Whole columns for every field, the title row skipped.
        click(w, "tbtXLSAutoFillCols");
        // A whole column is written with its letter as the start and COLFINISH as the end, with
        // the sheet name in brackets. The fields get the columns from A on in the order of the
        // list.
        EXPECT_EQ(w.model().buildMap(), QStringList({QStringLiteral("id=[people]A-COLFINISH;"),
                                                     QStringLiteral("name=[people]B-COLFINISH;"),
                                                     QStringLiteral("amount=[people]C-COLFINISH;"),
                                                     QStringLiteral("born=[people]D-COLFINISH;")}));
        w.findChild<QLineEdit*>(QStringLiteral("edXLSSkipRows"))->setText(QStringLiteral("1"));
        EXPECT_EQ(w.model().excelSkipRows, 1);
        EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("bNext"))->isEnabled());

        // The born field's range is replaced by one made in the range editor: D2 to D4.
        fields->setCurrentItem(fields->topLevelItem(3));
        // The range list shows the ranges of the current field only, so one entry is expected for
        // born although four fields have ranges.
        ASSERT_EQ(ranges->topLevelItemCount(), 1);
        click(w, "tbtXLSDelRange");
        EXPECT_EQ(ranges->topLevelItemCount(), 0);
        // Registered before the Add button is clicked, because the editor blocks that click. The
        // radio buttons are pressed before their boxes are filled, since each box belongs to its
        // choice.
        m_driver.on(QStringLiteral("Range"), [](QDialog* d) {
            // A new range starts as column A of the shown sheet.
            EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("edColRowCell"))->text(),
                      QStringLiteral("A"));
            EXPECT_TRUE(d->findChild<QRadioButton*>(QStringLiteral("rbSheetName"))->isChecked());
            d->findChild<QLineEdit*>(QStringLiteral("edColRowCell"))->setText(QStringLiteral("D"));
            d->findChild<QRadioButton*>(QStringLiteral("rbStartColRow"))->click();
            d->findChild<QLineEdit*>(QStringLiteral("edStartColRow"))->setText(QStringLiteral("2"));
            d->findChild<QRadioButton*>(QStringLiteral("rbFinishColRow"))->click();
            d->findChild<QLineEdit*>(QStringLiteral("edFinishColRow"))
                ->setText(QStringLiteral("4"));
            d->findChild<QPushButton*>(QStringLiteral("bOk"))->click();
        });
        click(w, "tbtXLSAddRange");
        ASSERT_EQ(ranges->topLevelItemCount(), 1);
        // Column D with start 2 and finish 4 is stored as two cells of that column, D2-D4.
        EXPECT_EQ(ranges->topLevelItem(0)->text(0), QStringLiteral("[people]D2-D4;"));

        // The name field's cells picked on the preview with Ctrl held, replacing its range.
        fields->setCurrentItem(fields->topLevelItem(1));
        // The selected range is the one that the picked cells replace. Without a selection there
        // would be nothing to show that the old whole-column range gives way.
        ASSERT_TRUE(ranges->topLevelItem(0)->isSelected());
        QTableWidget* sheet = page->previewGrid(0);
        // Takes row and column from 1, as the sheet names them, so pick(2, 2) is the cell B2.
        auto pick = [sheet](int row, int column) {
            const QRect cell = sheet->visualRect(sheet->model()->index(row - 1, column - 1));
            QTest::mouseClick(sheet->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              cell.center());
        };
        // Reads the list shown while picking, which is separate from the field's ranges until the
        // picking is accepted.
        auto picked = [page] {
            QStringList out;
            for (int i = 0; i < page->selectionList()->topLevelItemCount(); ++i)
                out.append(page->selectionList()->topLevelItem(i)->text(0));
            return out;
        };
        pick(2, 2);
        // The first click with Ctrl held starts the picking: the selection list takes the place of
        // the range list until Return or Escape.
        EXPECT_TRUE(page->selecting());
        EXPECT_TRUE(page->selectionList()->isVisible());
        EXPECT_FALSE(ranges->isVisible());
        pick(3, 2);
        EXPECT_EQ(picked(), QStringList(QStringLiteral("[people]B2-B3;")));
        // A second click on B2 takes it out again and B3 remains. Adding B2 and B4 then closes the
        // gap, and the three cells are written as the one range B2-B4.
        pick(2, 2);
        EXPECT_EQ(picked(), QStringList(QStringLiteral("[people]B3;")));
        pick(2, 2);
        pick(4, 2);
        EXPECT_EQ(picked(), QStringList(QStringLiteral("[people]B2-B4;")));
        // A column title with Ctrl held toggles the whole column.
        QHeaderView* titles = sheet->horizontalHeader();
        // Section 2 is column C. The point lies five pixels inside the section, away from its
        // edge, where a press would begin to resize the column.
        const QPoint columnC(titles->sectionViewportPosition(2) + 5, titles->height() / 2);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::ControlModifier, columnC);
        EXPECT_EQ(picked(), QStringList({QStringLiteral("[people]B2-B4;"),
                                         QStringLiteral("[people]C-COLFINISH;")}));
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::ControlModifier, columnC);
        EXPECT_EQ(picked(), QStringList(QStringLiteral("[people]B2-B4;")));
        // Return takes the picked cells over. The one entry checked next shows that they replaced
        // B-COLFINISH and were not added to it.
        QTest::keyClick(sheet, Qt::Key_Return);
        EXPECT_FALSE(page->selecting());
        EXPECT_TRUE(ranges->isVisible());
        ASSERT_EQ(ranges->topLevelItemCount(), 1);
        EXPECT_EQ(ranges->topLevelItem(0)->text(0), QStringLiteral("[people]B2-B4;"));

        // Shift picks the cells from the current one; moving back shrinks them. Escape leaves
        // picking without touching the ranges.
        pick(2, 3);
        EXPECT_TRUE(page->selecting());
        auto extend = [sheet](int row, int column) {
            const QRect cell = sheet->visualRect(sheet->model()->index(row - 1, column - 1));
            QTest::mouseClick(sheet->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell.center());
        };
        // The current cell is C2 from the click before. Shift with C5 gives C2-C5, and Shift with
        // C4 shortens that to C2-C4 because the range is always measured from C2.
        extend(5, 3);
        EXPECT_EQ(picked(), QStringList(QStringLiteral("[people]C2-C5;")));
        extend(4, 3);
        EXPECT_EQ(picked(), QStringList(QStringLiteral("[people]C2-C4;")));
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_FALSE(page->selecting());
        // name is still the current field, and its single range is the one from before the
        // picking, so Escape has thrown C2-C4 away.
        EXPECT_EQ(ranges->topLevelItemCount(), 1);

        click(w, "bNext");
        ASSERT_EQ(w.model().step(), 2);
        setFormats(w);
        click(w, "bNext");
        execute(w);
        EXPECT_EQ(w.lastRun()->inserted(), 3);
    });
    // Two kinds of ranges meet here: whole columns with one skipped row, and B2-B4 and D2-D4 with
    // fixed cells. Both have to begin at sheet row 2, or names and dates would slip against ids
    // and amounts.
    EXPECT_EQ(people(), ThreePeople);
    EXPECT_TRUE(m_driver.errors.isEmpty()) << m_driver.errors.join(QLatin1Char('\n')).toStdString();
}

// --- XML data packets and Access databases ---------------------------------------------------

TEST_F(ImportWizardTest, XmlPacketThroughItsPageTagByTag)
{
    // The file leaves out BORN in its second row, which has to become NULL, and writes & and
    // quotes as references, which must not reach the table undecoded.
    const QString xml = write(
        QStringLiteral("people.xml"),
        "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA>"
        "<FIELDS><FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"NAME\" "
        "fieldtype=\"string\"/><FIELD attrname=\"AMOUNT\" fieldtype=\"fixed\"/><FIELD "
        "attrname=\"BORN\" fieldtype=\"date\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW ID=\"1\" NAME=\"Ann &amp; Co\" AMOUNT=\"12.50\" BORN=\"1990-01-31\"/>"
        "<ROW ID=\"2\" NAME=\"&quot;Bob&quot;\" AMOUNT=\"3.00\"/>"
        "<ROW ID=\"3\" NAME=\"Zoë\" AMOUNT=\"0.75\" BORN=\"2001-12-24\"/></ROWDATA></DATAPACKET>");
    sqledit::TableWindow* form = openPeople();
    importData(form, [&](ImportWizardDialog& w) {
        ASSERT_TRUE(w.findChild<QRadioButton*>(QStringLiteral("rbtXML"))->isEnabled());
        firstPage(w, "rbtXML", xml);
        auto* page = w.findChild<QWidget*>(QStringLiteral("tsXMLOptions"));
        ASSERT_TRUE(page);
        EXPECT_EQ(qobject_cast<QStackedWidget*>(page->parentWidget())->currentWidget(), page);
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("laStep"))->text(),
                  QStringLiteral("Step 1 of 3"));
        auto* source = w.findChild<QTreeWidget*>(QStringLiteral("lvXML"));
        ASSERT_EQ(source->topLevelItemCount(), 4);
        EXPECT_EQ(source->headerItem()->text(0), QStringLiteral("people.xml"));
        EXPECT_EQ(source->topLevelItem(3)->text(0), QStringLiteral("BORN"));
        EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("bNext"))->isEnabled());
        click(w, "bXMLAutoFill");
        EXPECT_EQ(w.findChild<QTreeWidget*>(QStringLiteral("lvXMLMap"))->topLevelItemCount(), 4);
        auto* onFly = w.findChild<QCheckBox*>(QStringLiteral("chXMLWriteOnFly"));
        EXPECT_FALSE(onFly->isChecked());
        // Off by default and switched on here, so this run hands rows on while it reads. The
        // reader's own tests compare the two modes with each other.
        onFly->click();
        EXPECT_TRUE(w.model().xmlWriteOnFly);
        click(w, "bNext");
        setFormats(w);
        click(w, "bNext");
        execute(w);
        EXPECT_EQ(w.lastRun()->inserted(), 3);
    });
    EXPECT_EQ(people(), QStringList({QStringLiteral("1|Ann & Co|12.50|1990-01-31"),
                                     QStringLiteral("2|\"Bob\"|3.00|<null>"),
                                     QStringLiteral("3|Zoë|0.75|2001-12-24")}));
    EXPECT_TRUE(m_driver.errors.isEmpty()) << m_driver.errors.join(QLatin1Char('\n')).toStdString();
}

// The processes of this program still running the Access reader helper.
int accessHelpers()
{
    // Looks through /proc, so it works on Linux only. It counts direct children of this process;
    // helpers of another test program running at the same time have another parent and are left
    // out.
    int n = 0;
    const QDir proc(QStringLiteral("/proc"));
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : proc.entryList(QDir::Dirs)) {
        QFile stat(proc.filePath(pid + QStringLiteral("/stat")));
        // A process may end between the listing and this line, and many directories of /proc
        // belong to no process; neither has a stat file to open.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QString line = QString::fromLatin1(stat.readAll());
        // The command name stands in brackets and may itself contain blanks or brackets, so the
        // fields are split only after the last ")". The first one then is the state and the second
        // the parent's number, which is value(1).
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        // Linux keeps 15 characters of a command name, which is the length of "calvenor-access".
        // The closing bracket is left out of the comparison so that a longer program name cut to
        // this length is found as well.
        if (line.contains(QLatin1String("(calvenor-access")) && rest.value(1) == self)
            ++n;
    }
    return n;
}

// Next on a source that takes long to read: the page reads it off the GUI thread, with the
// loading window up and Next and Execute off; Cancel stops the read at once (the Access reader
// helper ends with it) and leaves the wizard open on the first page, with nothing reported. Then
// the same file read to its end fills the page.
TEST_F(ImportWizardTest, PagesReadTheirSourceInTheBackgroundAndCancelStopsIt)
{
    // An XML packet whose field list comes after 400,000 elements, and an Access database
    // damaged so that listing its tables takes the reader seconds before it fails.
    QByteArray packet = "<?xml version=\"1.0\"?>\n<DATAPACKET><PAD>";
    for (int i = 0; i < 400000; ++i)
        packet += "<P a=\"1\"/>";
    packet += "</PAD><METADATA><FIELDS><FIELD attrname=\"ID\" fieldtype=\"i4\"/></FIELDS>"
              "</METADATA><ROWDATA/></DATAPACKET>";
    // A workbook of eight sheets of 65,535 rows × 9 numbers (its read takes a while even on a
    // quiet machine).
    QByteArray cells;
    // Each sheet holds 65,535 × 9 = 589,815 cells. The number in a cell is its row, moved up two
    // bits past the flag bits, which is why the cell in row 1 and column 8 is expected to show 1
    // further down.
    for (int r = 0; r < 65535; ++r) {
        for (int c = 0; c < 9; ++c)
            cells +=
                biff::record(0x027E, biff::cellHead(r, c, 0) + biff::le32(quint32(r) << 2 | 2));
    }
    const QByteArray workbook = biff::buildWorkbook({{QStringLiteral("Big1"), cells},
                                                     {QStringLiteral("Big2"), cells},
                                                     {QStringLiteral("Big3"), cells},
                                                     {QStringLiteral("Big4"), cells},
                                                     {QStringLiteral("Big5"), cells},
                                                     {QStringLiteral("Big6"), cells},
                                                     {QStringLiteral("Big7"), cells},
                                                     {QStringLiteral("Big8"), cells}},
                                                    {});
    struct Case
    {
        const char* source;
        QString file;
        const char* fields; // the list (or the sheet tabs) the page fills
        int count;          // its items after a whole read; -1 the read fails
    };
    // Three kinds of background work: a long parse, a large workbook, and a helper process that
    // fails after a while. The list to look at is a tree, a set of tabs or nothing, according to
    // the source.
    const Case cases[] = {
        {"rbtXML", write(QStringLiteral("padded.xml"), packet), "lvXML", 1},
        {"rbtXLS", write(QStringLiteral("big.xls"), workbook), "pcXLSFile", 8},
        {"rbtAccess", QStringLiteral(CALVENOR_ACCESS_FIXTURES "/damaged/list-tables-grows.accdb"),
         "lbAccessTables", -1},
    };
    sqledit::TableWindow* form = openPeople();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        importData(form, [&](ImportWizardDialog& w) {
            click(w, c.source);
            w.findChild<QLineEdit*>(QStringLiteral("edtFileName"))->setText(c.file);
            // Measured after the click (the page's own making is not the read's); a read inside
            // the click would leave nothing loading below.
            click(w, "bNext");
            calvenor::test::GapMeter gap;
            gap.start();
            EXPECT_TRUE(w.isLoading());
            // Lets the event loop run for a moment, so the gap meter has something to measure and
            // the loading window can appear. The wait is short because the read must still be
            // going afterwards.
            QTest::qWait(30);
            ASSERT_TRUE(w.isLoading()) << "the read ended too soon to be cancelled";
            auto* loading = w.findChild<QWidget*>(QStringLiteral("fmZErevaz2Loading"));
            ASSERT_TRUE(loading);
            EXPECT_TRUE(loading->isVisible());
            EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("bNext"))->isEnabled());
            EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("bOk"))->isEnabled());
            // The GUI thread went on answering while the read ran.
            EXPECT_LT(gap.stop(), 500.0);

            // While a read is going Cancel ends the read and not the wizard, so the window stays
            // visible and the model is back on step 0.
            click(w, "bCancel");
            EXPECT_FALSE(w.isLoading());
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.model().step(), 0);
            EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("fmZErevaz2Loading")), nullptr);
            // A stopped helper needs a moment to disappear from the process list, so its end is
            // waited for. For the XML and Excel sources the count is 0 from the start.
            EXPECT_TRUE(waitUntil([] { return accessHelpers() == 0; }, 5000));
            EXPECT_TRUE(m_driver.errors.isEmpty())
                << m_driver.errors.join(QLatin1Char('\n')).toStdString();

            // Read to its end: the list fills, or the reader's error is shown and the wizard
            // goes back to the first page.
            click(w, "bNext");
            ASSERT_TRUE(loaded(w));
            if (c.count < 0) {
                EXPECT_EQ(w.model().step(), 0);
                ASSERT_EQ(m_driver.errors.size(), 1);
                EXPECT_TRUE(m_driver.errors[0].contains(QStringLiteral("the file is damaged")))
                    << m_driver.errors[0].toStdString();
                // The error was expected. It is cleared so that the next source and the check at
                // the end see only unexpected ones.
                m_driver.errors.clear();
            } else {
                EXPECT_EQ(w.model().step(), 1);
                // The name in the case belongs either to a tab widget or to a tree. The search by
                // type returns null for the wrong one and so picks the branch.
                if (auto* tabs = w.findChild<QTabWidget*>(QLatin1String(c.fields))) {
                    ASSERT_EQ(tabs->count(), c.count);
                    auto* grid = qobject_cast<QTableWidget*>(tabs->widget(0));
                    // Checks one cell deep inside the first sheet, so tabs without content would
                    // not pass. It is the ninth column of the second row.
                    ASSERT_TRUE(grid && grid->item(1, 8));
                    EXPECT_EQ(grid->item(1, 8)->text(), QStringLiteral("1"));
                } else {
                    auto* list = w.findChild<QTreeWidget*>(QLatin1String(c.fields));
                    ASSERT_TRUE(list);
                    EXPECT_EQ(list->topLevelItemCount(), c.count);
                }
            }
        });
    }
    EXPECT_EQ(accessHelpers(), 0);
    EXPECT_TRUE(m_driver.errors.isEmpty()) << m_driver.errors.join(QLatin1Char('\n')).toStdString();
}

// Loading a template of an Access source reads the database's tables and fields off the GUI
// thread, with the loading window up; Cancel stops the read and the wizard stays as it was. A
// template of a good database then fills the Access pages without reading it again.
TEST_F(ImportWizardTest, AccessTemplateReadsItsDatabaseInTheBackground)
{
    // Writes a template that names a database and one of its tables, and returns the template's
    // path. SourceType=0 goes with a table name here, not with a query.
    auto accessTemplate = [&](const char* name, const QString& database, const char* table) {
        return write(QLatin1String(name), "[FIRST_STEP]\nFileName=" + database.toUtf8() +
                                              "\nImportType=5\n[ACCESS_OPTIONS]\nSourceType=0\n"
                                              "TableName=" +
                                              table + "\n");
    };
    // (A template's file takes the extension of its source, .mdb.)
    QFile damaged(QStringLiteral(CALVENOR_ACCESS_FIXTURES "/damaged/list-tables-grows.accdb"));
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    // The damaged database is copied to a name ending in .mdb so that the template still finds it
    // under that extension. Listing its tables takes long enough to be cancelled.
    const QString slow =
        accessTemplate("slow.ini", write(QStringLiteral("grows.mdb"), damaged.readAll()), "T");
    const QString good = accessTemplate(
        "good.ini", QStringLiteral(CALVENOR_ACCESS_FIXTURES "/DateTestDatabase.mdb"), "DateTest");
    sqledit::TableWindow* form = openPeople();
    importData(form, [&](ImportWizardDialog& w) {
        auto* load = w.findChild<QPushButton*>(QStringLiteral("btnLoadTemplate"));
        ASSERT_TRUE(load);
        // Kept to show that a cancelled load changes nothing: the template would have set Access,
        // but the type has to be the one from before.
        const SourceType before = w.model().importType();
        m_driver.on(QStringLiteral("Open"), typeFileName(slow));
        load->click(); // the file dialog's own start-up is not the read's: measured after it
        calvenor::test::GapMeter gap;
        gap.start();
        EXPECT_TRUE(w.isLoading());
        QTest::qWait(100);
        ASSERT_TRUE(w.isLoading()) << "the read ended too soon to be cancelled: "
                                   << m_driver.errors.join(QLatin1Char('\n')).toStdString();
        auto* loading = w.findChild<QWidget*>(QStringLiteral("fmZErevaz2Loading"));
        ASSERT_TRUE(loading);
        EXPECT_TRUE(loading->isVisible());
        EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("bNext"))->isEnabled());
        // Measured from after the file dialog had closed, so the limit applies to the read and not
        // to the dialog.
        EXPECT_LT(gap.stop(), 500.0);

        click(w, "bCancel");
        EXPECT_FALSE(w.isLoading());
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.model().step(), 0);
        EXPECT_EQ(w.model().importType(), before);
        EXPECT_TRUE(waitUntil([] { return accessHelpers() == 0; }, 5000));
        EXPECT_TRUE(m_driver.errors.isEmpty())
            << m_driver.errors.join(QLatin1Char('\n')).toStdString();

        // The handler for the same title is replaced, so the next file dialog gets the good
        // template.
        m_driver.on(QStringLiteral("Open"), typeFileName(good));
        load->click();
        ASSERT_TRUE(loaded(w));
        EXPECT_TRUE(m_driver.errors.isEmpty())
            << m_driver.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(w.model().importType(), SourceType::Access);
        EXPECT_EQ(w.model().accessTables, QStringList{QStringLiteral("DateTest")});
        // The field list is in the model before any page was opened, so it must have been read
        // together with the template.
        EXPECT_TRUE(w.model().access.fields.contains(QStringLiteral("ShortTextCol")));
        click(w, "bNext");
        // A second read would show as loading at this point. The page takes the tables and fields
        // from the model.
        EXPECT_FALSE(w.isLoading()); // the lists came with the template
        EXPECT_EQ(w.model().step(), 1);
        auto* tables = w.findChild<QListWidget*>(QStringLiteral("lbAccessTables"));
        ASSERT_TRUE(tables && tables->currentItem());
        EXPECT_EQ(tables->currentItem()->text(), QStringLiteral("DateTest"));
    });
}

// A template loaded as the wizard opens that names an Access database is read once the window
// shows, in the background: the window answers meanwhile, Cancel stops the read on the first page
// and leaves the template unapplied, and a good database's template comes with its lists.
TEST_F(WizardWindowTest, AutomaticAccessTemplateIsReadAfterTheWindowShows)
{
    // Builds the same kind of template as the test before, here for a wizard that loads it by
    // itself when it opens.
    auto accessTemplate = [&](const char* name, const QString& database, const char* table) {
        return write(QLatin1String(name), "[FIRST_STEP]\nFileName=" + database.toUtf8() +
                                              "\nImportType=5\n[ACCESS_OPTIONS]\nSourceType=0\n"
                                              "TableName=" +
                                              table + "\n");
    };
    QFile damaged(QStringLiteral(CALVENOR_ACCESS_FIXTURES "/damaged/list-tables-grows.accdb"));
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    // Both settings are needed before open(), because the dialog looks at them when it is made.
    m_wizard.settings.autoLoadTemplate = true;
    m_wizard.settings.templateFileName =
        accessTemplate("slow.ini", write(QStringLiteral("grows.mdb"), damaged.readAll()), "T");
    {
        auto w = open(); // making the window is not the read's: measured after it
        calvenor::test::GapMeter gap;
        gap.start();
        EXPECT_TRUE(w->isVisible());
        // Already loading when open() returns, with the window visible. The order is the point: a
        // read finished before show() would leave the user without any window for that time.
        EXPECT_TRUE(w->isLoading());
        QTest::qWait(100);
        ASSERT_TRUE(w->isLoading()) << "the read ended too soon to be cancelled: "
                                    << m_driver.errors.join(QLatin1Char('\n')).toStdString();
        auto* loading = w->findChild<QWidget*>(QStringLiteral("fmZErevaz2Loading"));
        ASSERT_TRUE(loading);
        EXPECT_TRUE(loading->isVisible());
        EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("bNext"))->isEnabled());
        EXPECT_LT(gap.stop(), 500.0);

        // Stops the read of the template only. The wizard goes on without it, on its first page
        // and with another source type than Access.
        click(*w, "bCancel");
        EXPECT_FALSE(w->isLoading());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->model().step(), 0);
        EXPECT_NE(w->model().importType(), SourceType::Access);
        EXPECT_TRUE(waitUntil([] { return accessHelpers() == 0; }, 5000));
        EXPECT_TRUE(m_driver.errors.isEmpty())
            << m_driver.errors.join(QLatin1Char('\n')).toStdString();
    }

    // Set after the first dialog has been destroyed at the end of its block, so each dialog sees
    // one template.
    m_wizard.settings.templateFileName = accessTemplate(
        "good.ini", QStringLiteral(CALVENOR_ACCESS_FIXTURES "/DateTestDatabase.mdb"), "DateTest");
    auto w = open();
    ASSERT_TRUE(loaded(*w));
    EXPECT_TRUE(m_driver.errors.isEmpty()) << m_driver.errors.join(QLatin1Char('\n')).toStdString();
    // An automatic template leaves the wizard on the first page even after its read has succeeded;
    // only the source button and the lists show that it was applied.
    EXPECT_EQ(w->model().step(), 0);
    EXPECT_EQ(w->model().importType(), SourceType::Access);
    EXPECT_TRUE(w->findChild<QRadioButton*>(QStringLiteral("rbtAccess"))->isChecked());
    EXPECT_EQ(w->model().accessTables, QStringList{QStringLiteral("DateTest")});
    EXPECT_TRUE(w->model().access.fields.contains(QStringLiteral("ShortTextCol")));
    click(*w, "bNext");
    EXPECT_FALSE(w->isLoading()); // the lists came with the template
    EXPECT_EQ(w->model().step(), 1);
    auto* tables = w->findChild<QListWidget*>(QStringLiteral("lbAccessTables"));
    ASSERT_TRUE(tables && tables->currentItem());
    EXPECT_EQ(tables->currentItem()->text(), QStringLiteral("DateTest"));
}

// A preview of many rows goes into the Excel page's grids a slice at a time: the window goes on
// answering while they fill, and every cell arrives.
TEST_F(WizardWindowTest, ExcelPreviewOfManyRowsFillsItsGridsInSlices)
{
    // Each cell gets a value of its own, row * 10 + column, so a cell filled into the wrong place
    // is noticed: row 40000 and column 3 must show 400003.
    QByteArray cells;
    for (int r = 0; r < 65535; ++r) {
        for (int c = 0; c < 9; ++c)
            cells += biff::record(0x027E, biff::cellHead(r, c, 0) +
                                              biff::le32(quint32(r * 10 + c) << 2 | 2));
    }
    const QString file = write(QStringLiteral("tall.xls"),
                               biff::buildWorkbook({{QStringLiteral("Tall"), cells}}, {}));
    // One more than the 65,535 rows of the sheet, so the limit does not cut the data, and the
    // first row behind the data must have no item.
    m_wizard.settings.excelViewerRows = 65536;
    auto w = open();
    click(*w, "rbtXLS");
    w->findChild<QLineEdit*>(QStringLiteral("edtFileName"))->setText(file);
    auto* page = w->findChild<XlsSourcePage*>();
    ASSERT_TRUE(page);
    calvenor::test::GapMeter gap;
    QElapsedTimer took;
    gap.start();
    took.start();
    click(*w, "bNext");
    ASSERT_TRUE(loaded(*w));
    const double longest = gap.stop();
    // The longest pause is compared with half of the whole time and not with a fixed number, so
    // the check holds on slow and fast machines alike. Filling the grid in one go would make one
    // pause of nearly the whole time.
    EXPECT_LT(longest, double(took.elapsed()) / 2) << "filled in " << took.elapsed() << " ms";
    EXPECT_EQ(w->model().step(), 1);
    EXPECT_TRUE(m_driver.errors.isEmpty()) << m_driver.errors.join(QLatin1Char('\n')).toStdString();
    QTableWidget* grid = page->previewGrid(0);
    ASSERT_TRUE(grid);
    // The first and the last cell, one near the start and one from the middle, so slices that are
    // lost at either end or in between are found.
    const std::pair<int, int> places[] = {{0, 0}, {1, 8}, {40000, 3}, {65534, 8}};
    for (const auto& [row, column] : places) {
        const QTableWidgetItem* item = grid->item(row, column);
        ASSERT_TRUE(item) << row << ',' << column;
        EXPECT_EQ(item->text(), QString::number(row * 10 + column));
    }
    EXPECT_EQ(grid->item(65535, 0), nullptr);
}

TEST_F(ImportWizardTest, AccessQueryThroughBothPagesWithDatesPast1900And9999)
{
    const QString mdb = QStringLiteral(CALVENOR_ACCESS_FIXTURES "/DateTestDatabase.mdb");
    const QString accdb = QStringLiteral(CALVENOR_ACCESS_FIXTURES "/ASampleDatabase.accdb");
    // Without the fixture the wizard would show an error dialog, and the failure would be hard to
    // read; this names the cause at once.
    ASSERT_TRUE(QFile::exists(mdb)) << "the Access fixtures are missing";
    sqledit::TableWindow* form = openPeople();
    importData(form, [&](ImportWizardDialog& w) {
        // A saved query is listed, and refused when chosen; the wizard stays on step 1.
        firstPage(w, "rbtAccess", accdb);
        auto* tables = w.findChild<QListWidget*>(QStringLiteral("lbAccessTables"));
        ASSERT_TRUE(tables);
        EXPECT_EQ(tables->currentItem()->text(), QStringLiteral("Asset Items"));
        const QList<QListWidgetItem*> query =
            tables->findItems(QStringLiteral("qryCostsSummedByOwner"), Qt::MatchExactly);
        ASSERT_EQ(query.size(), 1);
        tables->setCurrentItem(query.first());
        // Next has to ask the reader about the chosen name, so the refusal comes after a
        // background read. The step is checked only when that read has ended.
        click(w, "bNext");
        ASSERT_TRUE(loaded(w));
        EXPECT_EQ(w.model().step(), 1);
        ASSERT_EQ(m_driver.errors.size(), 1);
        EXPECT_TRUE(m_driver.errors[0].contains(
            QStringLiteral("The query qryCostsSummedByOwner is not supported by the reader")));
        m_driver.errors.clear();
        // Back to the first page, because firstPage() starts there. The widgets found before stay
        // valid and show the tables of the new file.
        click(w, "bBack");

        firstPage(w, "rbtAccess", mdb);
        auto* page = w.findChild<QWidget*>(QStringLiteral("tsAccessOptions_01"));
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("laStep"))->text(),
                  QStringLiteral("Step 1 of 4"));
        ASSERT_EQ(tables->count(), 1);
        EXPECT_EQ(tables->item(0)->text(), QStringLiteral("DateTest"));
        // Table and query exclude each other: the list is switched off, the box is switched on,
        // and Next stays closed until the box has some text.
        click(w, "rbtAccessSQL");
        auto* sql = w.findChild<QPlainTextEdit*>(QStringLiteral("memAccessSQL"));
        EXPECT_TRUE(sql->isEnabled());
        EXPECT_FALSE(tables->isEnabled());
        EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("bNext"))->isEnabled());
        // The line break inside the statement shows that a query may run over several lines.
        sql->setPlainText(
            QStringLiteral("select IDCol, ShortTextCol, DateCol\nfrom DateTest where IDCol < 4"));
        click(w, "bNext");
        ASSERT_EQ(w.model().step(), 2);
        ASSERT_TRUE(loaded(w));
        auto* source = w.findChild<QTreeWidget*>(QStringLiteral("lstAccess"));
        ASSERT_EQ(source->topLevelItemCount(), 3);
        EXPECT_EQ(source->headerItem()->text(0), QStringLiteral("Custom query"));
        auto* columns = w.findChild<QTreeWidget*>(QStringLiteral("lstAccessDataSet"));
        // Chooses the source field by its place in the query's column list, 0 for IDCol, which
        // also fixes the order of that list.
        auto map = [&](const QString& column, int field) {
            columns->setCurrentItem(columns->findItems(column, Qt::MatchExactly).value(0));
            source->setCurrentItem(source->topLevelItem(field));
            click(w, "bAccessAdd");
        };
        map(QStringLiteral("id"), 0);
        map(QStringLiteral("name"), 1);
        map(QStringLiteral("born"), 2);
        EXPECT_EQ(w.model().buildMap(),
                  QStringList({QStringLiteral("id=IDCol"), QStringLiteral("name=ShortTextCol"),
                               QStringLiteral("born=DateCol")}));
        click(w, "bNext");
        setFormats(w);
        click(w, "bNext");
        // Access has two source pages, one for the table or query and one for the map, so the
        // formats are step 3 and the last page is step 4.
        EXPECT_EQ(w.model().step(), 4);
        execute(w);
        EXPECT_EQ(w.lastRun()->inserted(), 3);
    });
    // The third record lies before 1900 and the second at the far end of the calendar. Both have
    // to arrive with their day unchanged. The amount was not mapped and stays NULL.
    EXPECT_EQ(people(), QStringList({QStringLiteral("1|Hello|<null>|2021-12-02"),
                                     QStringLiteral("2|Year 1999|<null>|9999-01-01"),
                                     QStringLiteral("3|Pre-1900 years|<null>|1899-01-01")}));
    EXPECT_TRUE(m_driver.errors.isEmpty()) << m_driver.errors.join(QLatin1Char('\n')).toStdString();
}

// A NULL field of an Access table (number, date-time, text, memo) reaches the server as NULL, and
// a zero-length text as the empty text, through the table and through a query, on a gbk session
// without backslash escapes (a memo holds backslashes). A date-time past the year 9999 (a
// damaged value) refuses its record with a reason.
TEST_F(ImportWizardTest, AccessNullsStayNullAndEmptyTextsStayEmpty)
{
    const QString mdb = QStringLiteral(CALVENOR_ACCESS_FIXTURES "/NullsAndEmpty.mdb");
    ASSERT_TRUE(QFile::exists(mdb)) << "the Access fixtures are missing";
    // Has to come before the first importInto(), which opens its window on the connection that is
    // current at that time.
    useGbkWithoutBackslashEscapes();
    m_database->exec(QStringLiteral("CREATE TABLE nulls (id INT, stamp DATETIME, day DATE, "
                                    "note TEXT, label VARCHAR(40)) ENGINE=InnoDB"));
    // Runs the same import with a table as the source when query is empty and with a query
    // otherwise. Both ways have to give the same five rows and the same refused record, so the
    // checks stand here once.
    auto run = [&](const QString& query) {
        m_database->exec(QStringLiteral("TRUNCATE nulls"));
        importInto(QStringLiteral("nulls"), [&](ImportWizardDialog& w) {
            firstPage(w, "rbtAccess", mdb);
            if (!query.isEmpty()) {
                click(w, "rbtAccessSQL");
                w.findChild<QPlainTextEdit*>(QStringLiteral("memAccessSQL"))->setPlainText(query);
            }
            click(w, "bNext");
            ASSERT_TRUE(loaded(w));
            mapFields(w, QStringLiteral("Access"),
                      {{"id", "IDCol"},
                       {"stamp", "DateTimeCol"},
                       {"day", "DateCol"},
                       {"note", "LongTextCol"},
                       {"label", "ShortTextCol"}});
            click(w, "bNext");
            click(w, "bNext");
            execute(w);
            // Six records are in the table; the sixth has the date-time that is out of range and
            // is left out with a reason.
            EXPECT_EQ(w.lastRun()->inserted(), 5);
            EXPECT_EQ(w.lastRun()->firstErrors(),
                      QStringList(QStringLiteral(
                          "Record 6: Value \"10000000\" of field DateTimeCol cannot be stored in "
                          "column stamp: it is no date and time of the years 100 to 9999 that "
                          "Access keeps")));
        });
        // The last column asks whether label is empty: 1 for an empty text, <null> for NULL and 0
        // for other text, so the two empty-looking cases can be told apart. One record has no id,
        // and COALESCE sorts it as 3, between 2 and 4.
        EXPECT_EQ(queryRows(m_database->admin(),
                            QStringLiteral("SELECT id, stamp, day, note, label, label = '' "
                                           "FROM nulls WHERE stamp < '2000-01-01' OR stamp IS "
                                           "NULL ORDER BY COALESCE(id, 3)")),
                  QStringList({QStringLiteral("2|<null>|9999-01-01|Year 9999||1"),
                               QStringLiteral("<null>|1898-01-01 00:00:00|1899-01-01|"
                                              "Pre-1900 years|<null>|<null>"),
                               QStringLiteral("4|0632-01-01 00:00:00|<null>|<null>|"
                                              "Pre-1000 years|0")}));
        // The text holds a backslash followed by a letter, not a line break. Doubling backslashes
        // would be wrong in this session, since it takes them as plain characters and would store
        // both.
        EXPECT_EQ(queryRows(m_database->admin(),
                            QStringLiteral("SELECT note, label FROM nulls WHERE id = 5")),
                  QStringList(QStringLiteral("Escaped new line \\r\\n in field|"
                                             "Escaped new line \\r\\n in field")));
    };
    {
        SCOPED_TRACE("table");
        run(QString());
    }
    {
        SCOPED_TRACE("query");
        run(QStringLiteral("select IDCol, DateTimeCol, DateCol, LongTextCol, ShortTextCol "
                           "from DateTest"));
    }
    EXPECT_TRUE(m_driver.errors.isEmpty()) << m_driver.errors.join(QLatin1Char('\n')).toStdString();
}

// A Visual FoxPro table: a field its null flags mark is NULL whatever its bytes hold, a blank
// date or date-time is NULL and a blank text the empty text; a date field that holds no date,
// and a number field that holds no number (the stars of an overflow), refuse their records with
// a reason, never becoming a value of the program's making.
TEST_F(ImportWizardTest, DbaseNullFlagsBlankDatesAndUnreadableDates)
{
    // One field descriptor. flags goes to byte 18: 2 marks a field that may be NULL, and the 5
    // belongs to the extra field that holds the null bits of each record.
    struct F
    {
        const char* name;
        char type;
        int length;
        quint8 flags;
    };
    // NAME, AMOUNT, BORN and STAMP may be NULL (null flag bits 0 to 3), PLAIN may not.
    const F fields[] = {{"NAME", 'C', 10, 2}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8, 2},
                        {"STAMP", 'T', 8, 2}, {"PLAIN", 'C', 5, 0},  {"_NullFlags", '0', 1, 5}};
    // One record. An invalid stamp means a blank date-time, and born has to be exactly eight
    // characters because it is written without padding.
    struct R
    {
        const char* name;
        const char* amount;
        const char* born;
        QDateTime stamp;
        const char* plain;
        char nulls;
    };
    const QDateTime stamp(QDate(2020, 1, 2), QTime(3, 4, 5));
    // Ann is the plain case. Bob has good bytes in each field, but 0x0F sets the bits 0 to 3, so
    // all four nullable fields must arrive as NULL. The third record has blanks instead of null
    // bits. Dora has letters in her date, and Emil has a number that overflowed its field.
    const R records[] = {{"Ann", "1.50", "20200102", stamp, "a", 0},
                         {"Bob", "2.00", "20200103", stamp, "b", 0x0F},
                         {"", "", "        ", {}, "c", 0},
                         {"Dora", "4.00", "2021xx01", stamp, "d", 0},
                         {"Emil", "********", "20200105", stamp, "e", 0}};
    QByteArray dbf(32, '\0');
    dbf[0] = '\x30';
    qToLittleEndian<quint32>(5, dbf.data() + 4);
    // Six fields give a header of 32 + 192 + 1 = 225 bytes, and the records take 1 + 10 + 8 + 8 +
    // 8 + 5 + 1 = 41 bytes each. Both have to follow the field list by hand.
    qToLittleEndian<quint16>(quint16(32 + 32 * 6 + 1), dbf.data() + 8);
    qToLittleEndian<quint16>(1 + 10 + 8 + 8 + 8 + 5 + 1, dbf.data() + 10);
    dbf[29] = '\x03';
    for (const F& f : fields) {
        QByteArray d(32, '\0');
        d.replace(0, qstrlen(f.name), f.name);
        d[11] = f.type;
        d[16] = char(f.length);
        d[18] = char(f.flags);
        dbf += d;
    }
    dbf += '\x0D';
    for (const R& r : records) {
        // A date-time is two 32-bit numbers, the Julian day and the milliseconds since midnight.
        // 2020-01-02 03:04:05 gives 2458851 and 11045000. For an invalid stamp the eight zero
        // bytes stay, which is the blank form.
        QByteArray day(8, '\0');
        if (r.stamp.isValid()) {
            qToLittleEndian<qint32>(qint32(r.stamp.date().toJulianDay()), day.data());
            qToLittleEndian<qint32>(r.stamp.time().msecsSinceStartOfDay(), day.data() + 4);
        }
        // The parts follow the order of the field list, with the deletion mark first and the null
        // bits last. The bits are appended even when they are zero, because the record length
        // counts that byte.
        dbf += ' ' + QByteArray(r.name).leftJustified(10, ' ') +
               QByteArray(r.amount).rightJustified(8, ' ') + r.born + day +
               QByteArray(r.plain).leftJustified(5, ' ') + r.nulls;
    }
    dbf += '\x1A';
    const QString file = write(QStringLiteral("nulls.dbf"), dbf);

    useGbkWithoutBackslashEscapes();
    // plain is the key because it is the one field that has a value in each record, so each row
    // can be named in the result.
    m_database->exec(QStringLiteral("CREATE TABLE dnull (plain VARCHAR(5) PRIMARY KEY, name "
                                    "VARCHAR(10), amount DECIMAL(8,2), born DATE, stamp "
                                    "DATETIME) ENGINE=InnoDB"));
    importInto(QStringLiteral("dnull"), [&](ImportWizardDialog& w) {
        firstPage(w, "rbtDBF", file);
        mapFields(w, QStringLiteral("DBF"),
                  {{"plain", "PLAIN"},
                   {"name", "NAME"},
                   {"amount", "AMOUNT"},
                   {"born", "BORN"},
                   {"stamp", "STAMP"}});
        click(w, "bNext");
        click(w, "bNext");
        execute(w);
        EXPECT_EQ(w.lastRun()->inserted(), 3);
        // The record numbers count refused records too, so these are 4 and 5 and match the order
        // of the file.
        EXPECT_EQ(w.lastRun()->firstErrors(),
                  QStringList({QStringLiteral("Record 4: Value \"2021xx01\" of field BORN cannot "
                                              "be stored in column born: it is not a date (a "
                                              "dBASE date is written yyyymmdd)"),
                               QStringLiteral("Record 5: Value \"********\" cannot be stored in "
                                              "column amount")}));
    });
    // Row b shows NULL for the flagged fields. Row c shows an empty name but NULL for number, date
    // and date-time, as a blank is a text but neither a number nor a date.
    EXPECT_EQ(queryRows(m_database->admin(),
                        QStringLiteral("SELECT plain, name, amount, born, stamp FROM dnull "
                                       "ORDER BY plain")),
              QStringList({QStringLiteral("a|Ann|1.50|2020-01-02|2020-01-02 03:04:05"),
                           QStringLiteral("b|<null>|<null>|<null>|<null>"),
                           QStringLiteral("c||<null>|<null>|<null>")}));
}

// "Update or Insert" finds a row by keys read as the row's writes read them: a dBASE number
// 12.0 finds id 12 although the Formats page takes "." as the thousand separator, and a logical
// T finds a true flag. The record that finds its row updates it, the other is inserted; texts
// in gbk with a byte of a backslash arrive whole.
TEST_F(ImportWizardTest, UpdateOrInsertFindsRowsByTypedKeys)
{
    // The bytes 81 5C are one GBK character whose second byte is a backslash, followed later by a
    // real backslash. A writer that escaped byte by byte would break the first or double the
    // second.
    const QByteArray dbf =
        dbaseTable({{"ID", 'N', 6, 1}, {"FLAG", 'L', 1, 0}, {"NAME", 'C', 20, 0}},
                   {{"12.0", "T", "new \x81\\ a\\b"}, {"13.0", "F", "added"}}, '\x4D'); // GBK
    const QString file = write(QStringLiteral("keys.dbf"), dbf);

    useGbkWithoutBackslashEscapes();
    // Two rows share the id 12 and differ in the flag. The update must hit the one with flag 1 and
    // leave the other as it is, so both keys have to be read correctly.
    m_database->execAll(
        {QStringLiteral("CREATE TABLE stock (id INT, flag BOOLEAN, name "
                        "VARCHAR(20), PRIMARY KEY (id, flag)) ENGINE=InnoDB"),
         QStringLiteral("INSERT INTO stock VALUES (12, 1, 'old'), (12, 0, 'kept')")});
    importInto(QStringLiteral("stock"), [&](ImportWizardDialog& w) {
        firstPage(w, "rbtDBF", file);
        mapFields(w, QStringLiteral("DBF"), {{"id", "ID"}, {"flag", "FLAG"}, {"name", "NAME"}});
        click(w, "bNext");
        // With these settings the text 12.0 would read as 120 and find no row. The number has to
        // come from the typed field and not from its text.
        setFormat(w, "edtThousandSeparator", QStringLiteral("."));
        setFormat(w, "edtDecimalSeparator", QStringLiteral(","));
        click(w, "bNext");
        chooseMode(w, QStringLiteral("Update or Insert"),
                   {QStringLiteral("id"), QStringLiteral("flag")});
        ASSERT_EQ(w.model().importMode, ImportMode::UpdateOrInsert);
        execute(w);
        // Checked before the rows, since a refused record would otherwise appear only as a missing
        // change.
        EXPECT_EQ(w.lastRun()->errors(), 0) << w.lastRun()->firstErrors().join('\n').toStdString();
    });
    // HEX shows the stored bytes, so a name that only looks right after a conversion is not
    // enough. 6B657074 is the word kept.
    EXPECT_EQ(
        queryRows(m_database->admin(),
                  QStringLiteral("SELECT id, flag, name, HEX(name) FROM stock ORDER BY id, flag")),
        QStringList({QStringLiteral("12|0|kept|6B657074"),
                     QStringLiteral("12|1|new 乗 a\\b|") +
                         QString::fromLatin1(QByteArray("new 乗 a\\b").toHex().toUpper()),
                     QStringLiteral("13|0|added|6164646564")}));
}

// A blank dBASE number (N or F) holds no value: it arrives as NULL, neither as the column's
// default on insert nor as the value kept on update.
TEST_F(ImportWizardTest, BlankDbaseNumbersAreNullOnInsertAndUpdate)
{
    // Record 1 has blank number fields of both types, record 2 has values in them. Both records go
    // through the same import, so a column wrongly left out of the statement would show in one of
    // them.
    const QString file =
        write(QStringLiteral("blank.dbf"),
              dbaseTable({{"ID", 'N', 4, 0}, {"AMOUNT", 'N', 8, 2}, {"RATIO", 'F', 10, 3}},
                         {{"1", "", ""}, {"2", "1.50", "2.500"}}));
    useGbkWithoutBackslashEscapes();
    // The defaults 7.00 and 3 are there to be seen: a blank that was left out of the insert would
    // bring them into the row.
    m_database->exec(QStringLiteral("CREATE TABLE blanks (id INT PRIMARY KEY, amount "
                                    "DECIMAL(8,2) DEFAULT 7.00, ratio DOUBLE DEFAULT 3) "
                                    "ENGINE=InnoDB"));
    // Insert has to be first, because the update pass works on the rows it leaves.
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "update" : "insert");
        // Both columns are set to 9, so a value that the update failed to write would still be 9
        // in the result.
        if (update)
            m_database->exec(QStringLiteral("UPDATE blanks SET amount = 9, ratio = 9"));
        importInto(QStringLiteral("blanks"), [&](ImportWizardDialog& w) {
            firstPage(w, "rbtDBF", file);
            mapFields(w, QStringLiteral("DBF"),
                      {{"id", "ID"}, {"amount", "AMOUNT"}, {"ratio", "RATIO"}});
            click(w, "bNext");
            click(w, "bNext");
            if (update)
                chooseMode(w, QStringLiteral("Update"), {QStringLiteral("id")});
            Shown shown;
            execute(w, &shown);
            EXPECT_EQ(shown.errors, QStringLiteral("0")) << shown.reasons.join('\n').toStdString();
            // Two rows in both modes: the record with the blanks counts as inserted or updated
            // like the other one.
            EXPECT_EQ(update ? shown.updated : shown.inserted, QStringLiteral("2"));
        });
        EXPECT_EQ(queryRows(m_database->admin(),
                            QStringLiteral("SELECT id, amount, ratio FROM blanks ORDER BY id")),
                  QStringList({QStringLiteral("1|<null>|<null>"), QStringLiteral("2|1.50|2.5")}));
    }
}

// In Update and Delete modes, a key the table cannot read (a text that is no number for an INT
// key, a dBASE number for a DATE key) refuses its record with the reason its write would give,
// shown and counted among the errors; no row changes for it.
TEST_F(ImportWizardTest, UnreadableKeysAreRefusedInUpdateAndDelete)
{
    // The second CODE is no number, and DAY is a number field although it looks like a date. The
    // first record can be found by id but not by day.
    const QString file =
        write(QStringLiteral("unreadable.dbf"),
              dbaseTable({{"CODE", 'C', 4, 0}, {"DAY", 'N', 8, 0}, {"NOTE", 'C', 10, 0}},
                         {{"1", "20200102", "new"}, {"abc", "20200103", "bad"}}));
    useGbkWithoutBackslashEscapes();
    m_database->exec(
        QStringLiteral("CREATE TABLE keyed (id INT, day DATE, note VARCHAR(10)) ENGINE=InnoDB"));
    // old1 and old2 are the rows as they are filled in for each case; a case that must change
    // nothing expects both.
    const QString old1 = QStringLiteral("1|2020-01-02|old");
    const QString old2 = QStringLiteral("2|2020-01-03|old");
    const QString noInt = QStringLiteral(
        "Record 2: Value \"abc\" cannot be stored in column id: it does not read as a number "
        "with the settings of the wizard's Formats page");
    // The record number and the value differ between the two records, the rest of the sentence is
    // the same. The value is shown as it stands in the file.
    auto noDate = [](int record, const char* day) {
        return QStringLiteral("Record %1: Value \"%2\" cannot be stored in column day: the source "
                              "holds a number there, not a date")
            .arg(record)
            .arg(QLatin1String(day));
    };
    const QStringList dayErrors = {noDate(1, "20200102"), noDate(2, "20200103")};
    struct Case
    {
        const char* mode;
        const char* key;
        const char* field;
        const char* done; // rows updated or deleted
        QStringList errors;
        QStringList rows;
    };
    // By id one record works and one is refused; by day both are refused, since a number is no
    // date. Update and Delete have to give the same reasons and leave the same rows untouched.
    const Case cases[] = {
        {"Update", "id", "CODE", "1", {noInt}, {QStringLiteral("1|2020-01-02|new"), old2}},
        {"Update", "day", "DAY", "0", dayErrors, {old1, old2}},
        {"Delete", "id", "CODE", "1", {noInt}, {old2}},
        {"Delete", "day", "DAY", "0", dayErrors, {old1, old2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " by " + c.key);
        // Filled anew for each case, because the cases before may have updated or deleted rows.
        m_database->execAll({QStringLiteral("TRUNCATE keyed"),
                             QStringLiteral("INSERT INTO keyed VALUES (1, '2020-01-02', 'old'), "
                                            "(2, '2020-01-03', 'old')")});
        importInto(QStringLiteral("keyed"), [&](ImportWizardDialog& w) {
            firstPage(w, "rbtDBF", file);
            mapFields(w, QStringLiteral("DBF"), {{c.key, c.field}, {"note", "NOTE"}});
            click(w, "bNext");
            click(w, "bNext");
            chooseMode(w, QLatin1String(c.mode), {QLatin1String(c.key)});
            Shown shown;
            execute(w, &shown);
            EXPECT_EQ(shown.errors, QString::number(c.errors.size()));
            EXPECT_EQ(shown.reasons, c.errors);
            // The window has one count for each kind of change, so the one that belongs to the
            // mode is compared.
            EXPECT_EQ(QStringLiteral("Update") == QLatin1String(c.mode) ? shown.updated
                                                                        : shown.deleted,
                      QLatin1String(c.done));
        });
        // In the update by id the day was not mapped and therefore keeps its old value, while the
        // note becomes new.
        EXPECT_EQ(queryRows(m_database->admin(),
                            QStringLiteral("SELECT id, day, note FROM keyed ORDER BY id")),
                  c.rows);
    }
}

// At the wizard's first size, each source's first page shows its step label and its hint whole:
// within the page, as wide and as tall as their texts need.
TEST_F(ImportWizardTest, StepLabelsAndHintsFitTheFirstSize)
{
    const QString csv = write(QStringLiteral("fit.csv"), "1,a\n");
    const QString txt = write(QStringLiteral("fit.txt"), "0001a\n");
    const QString dbf = write(QStringLiteral("fit.dbf"), peopleDbf());
    const QString mdb = QStringLiteral(CALVENOR_ACCESS_FIXTURES "/DateTestDatabase.mdb");
    sqledit::TableWindow* form = openPeople();
    importData(form, [&](ImportWizardDialog& w) {
        // Taken before any page was opened. A page that asks for more room would make the window
        // grow, and the comparison in the loop would show it.
        const QSize first = w.size();
        const QList<std::pair<const char*, QString>> sources = {
            {"rbtCSV", csv},
            {"rbtTXT", txt},
            {"rbtDBF", dbf},
            {"rbtXLS", xlsFixture("people.xls")},
            {"rbtAccess", mdb}};
        for (const auto& [source, file] : sources) {
            SCOPED_TRACE(source);
            firstPage(w, source, file);
            EXPECT_EQ(w.size(), first);
            auto* pages = w.findChild<QStackedWidget*>(QStringLiteral("pgImport"));
            QWidget* page = pages->currentWidget();
            QLabel* step = nullptr;
            // The label's name differs from page to page, for instance laStep or laStep_04, so it
            // is found by its beginning.
            for (QLabel* l : page->findChildren<QLabel*>()) {
                if (l->objectName().startsWith(QLatin1String("laStep")))
                    step = l;
            }
            ASSERT_TRUE(step);
            EXPECT_TRUE(step->text().startsWith(QLatin1String("Step 1 of ")))
                << step->text().toStdString();
            // sizeHint() is the room the text needs in its font, so a smaller label would cut the
            // text off.
            EXPECT_GE(step->width(), step->sizeHint().width());
            EXPECT_GE(step->height(), step->sizeHint().height());
            // QRect::right() is the last pixel inside the rectangle, so width - 1 is the greatest
            // value that still lies within the page.
            EXPECT_LE(step->geometry().right(), page->width() - 1);
            if (auto* hint = page->findChild<InfoPanel*>(); hint && hint->isVisible()) {
                EXPECT_LE(hint->geometry().right(), page->width() - 1);
            }
            // Back to the first page, where the next source is chosen.
            click(w, "bBack");
        }
    });
}

// --- typed values: workbooks, dBASE tables and Access databases ------------------------------

namespace {

// A dBASE table of typed fields: ID N(5), DAY D, STAMP T (day and milliseconds), AMOUNT N(20,7),
// FLAG L, LABEL C(20), and STAMPTEXT T as STAMP. Each record: id, yyyyMMdd, the stamp, amount,
// flag, label.
struct TypedRecord
{
    int id;
    const char* day;
    QDateTime stamp;
    const char* amount;
    char flag;
    const char* label;
};

// Unlike dbaseTable() this one has date-time fields and also writes each field's offset into its
// descriptor. Seven fields are written in the order of the list, and the loop over the records has
// to keep that order.
QByteArray typedDbf(const QList<TypedRecord>& records)
{
    struct F
    {
        const char* name;
        char type;
        int length;
        int decimals;
    };
    const F fields[] = {{"ID", 'N', 5, 0},       {"DAY", 'D', 8, 0},  {"STAMP", 'T', 8, 0},
                        {"AMOUNT", 'N', 20, 7},  {"FLAG", 'L', 1, 0}, {"LABEL", 'C', 20, 0},
                        {"STAMPTEXT", 'T', 8, 0}};
    // 257 bytes for the header and 71 for a record. Both are written out by hand and have to
    // follow the field list.
    const int headerLength = 32 + 32 * 7 + 1;
    const int recordLength = 1 + 5 + 8 + 8 + 20 + 1 + 20 + 8;
    QByteArray out(32, '\0');
    out[0] = '\x03';
    qToLittleEndian<quint32>(quint32(records.size()), out.data() + 4);
    qToLittleEndian<quint16>(quint16(headerLength), out.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), out.data() + 10);
    out[29] = '\x03';
    // Byte 0 of a record is the deletion mark, so the first field starts at 1. The others follow
    // at 6, 14, 22, 42, 43 and 63, and 63 + 8 gives the record length of 71.
    int offset = 1;
    for (const F& f : fields) {
        QByteArray d(32, '\0');
        d.replace(0, qstrlen(f.name), f.name);
        d[11] = f.type;
        qToLittleEndian<quint32>(quint32(offset), d.data() + 12);
        d[16] = char(f.length);
        d[17] = char(f.decimals);
        out += d;
        offset += f.length;
    }
    out += '\x0D';
    for (const TypedRecord& r : records) {
        out += ' ';
        out += QByteArray::number(r.id).rightJustified(5, ' ');
        out += QByteArray(r.day).leftJustified(8, ' ');
        QByteArray stamp(8, '\0');
        qToLittleEndian<qint32>(qint32(r.stamp.date().toJulianDay()), stamp.data());
        qToLittleEndian<qint32>(r.stamp.time().msecsSinceStartOfDay(), stamp.data() + 4);
        out += stamp;
        out += QByteArray(r.amount).rightJustified(20, ' ');
        // Written as it is, one byte, without padding; the records use upper and lower case
        // letters on purpose.
        out += r.flag;
        out += QByteArray(r.label).leftJustified(20, ' ');
        out += stamp;
    }
    out += '\x1A';
    return out;
}

// The rows of a table, and its checksum.
QString checksumOf(db::Connection& admin, const QString& table)
{
    // The server answers with the table's name and the checksum. The name differs between the two
    // tables compared, so only the part after the first "|" is returned.
    return queryRows(admin, QStringLiteral("CHECKSUM TABLE %1 EXTENDED").arg(table))
        .value(0)
        .section(QLatin1Char('|'), 1);
}

// Values typed in a workbook, a dBASE table or an Access database reach the columns of their
// type as they are, whatever the date and number settings of the Formats page say: those of
// the C, English (US) and German locales, as a user of each finds them. Into a text column a
// date goes as yyyy-MM-dd (hh:mm:ss). Each import equals the same rows loaded with SQL.
class TypedValuesWizard : public ImportWizardTest, public testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        ImportWizardTest::SetUp();
        if (IsSkipped())
            return;
        // expected is made from typed, so both have the same columns and types; without that the
        // checksums could differ for equal rows.
        m_database->execAll(
            {QStringLiteral("CREATE TABLE typed (id INT PRIMARY KEY, day DATE, stamp DATETIME, "
                            "hour TIME, amount DOUBLE, flag BOOLEAN, label VARCHAR(40), "
                            "stamptext VARCHAR(40)) ENGINE=InnoDB"),
             QStringLiteral("CREATE TABLE expected LIKE typed")});
    }

    // Walks the wizard of table `typed`: `source` fills the source pages up to the Formats
    // page, where the locale's settings are typed; then Execute, which tells `errors`.
    void importTyped(const std::function<void(ImportWizardDialog&)>& source,
                     const QStringList& errors = {})
    {
        // A test may import several times, and the rows of the run before would clash with the
        // primary key.
        m_database->exec(QStringLiteral("TRUNCATE typed"));
        sqledit::TableWindow* form = sqledit::openTableWindow(
            m_window->tableWindowContext(), m_database->name(), QStringLiteral("typed"));
        ASSERT_TRUE(form);
        ASSERT_TRUE(waitUntil([form] { return !form->fraData()->isBusy(); }));
        importData(
            form,
            [&](ImportWizardDialog& w) {
                source(w);
                ASSERT_TRUE(w.findChild<QWidget*>(QStringLiteral("tsFormats"))->isVisible());
                // "system": the settings as the wizard found them (LANG decides; see the
                // runs under other locales in CMakeLists.txt).
                if (QLatin1String(GetParam()) == QLatin1String("system")) {
                    // Nothing is typed on the Formats page in this case, so the run depends on the
                    // settings that the wizard takes from its environment.
                    click(w, "bNext");
                    execute(w);
                    EXPECT_EQ(w.lastRun()->firstErrors(), errors);
                    return;
                }
                // The settings that a user of this locale would find, typed in one by one. For
                // German the decimal sign is a comma and the point separates thousands, so a typed
                // value that took the way over text would be misread.
                const ImportFormats f{QLocale(QLatin1String(GetParam()))};
                auto set = [&w](const char* name, const QString& text) {
                    setFormat(w, name, text);
                };
                set("edtShortDateFormat", f.shortDateFormat);
                set("edtLongDateFormat", f.longDateFormat);
                set("edtShortTimeFormat", f.shortTimeFormat);
                set("edtLongTimeFormat", f.longTimeFormat);
                set("edtDecimalSeparator", f.decimalSeparator);
                set("edtThousandSeparator", f.thousandSeparator);
                set("edtDateSeparator", f.dateSeparator);
                set("edtTimeSeparator", f.timeSeparator);
                click(w, "bNext");
                execute(w);
                // An import without refused rows passes an empty list, so each unexpected refusal
                // fails here with its reason.
                EXPECT_EQ(w.lastRun()->firstErrors(), errors);
            },
            QStringLiteral("typed"));
        form->close();
    }

    // `typed` holds what `values` ("(...), (...)") loaded into `expected` holds.
    void expectRows(const QString& values)
    {
        m_database->exec(QStringLiteral("TRUNCATE expected"));
        m_database->exec(QStringLiteral("INSERT INTO expected VALUES ") + values);
        const QString select = QStringLiteral("SELECT * FROM %1 ORDER BY id");
        // The rows are compared as text first, which shows what differs. The checksums then
        // compare the stored values themselves, which may differ where the text looks the same.
        EXPECT_EQ(queryRows(m_database->admin(), select.arg(QStringLiteral("typed"))),
                  queryRows(m_database->admin(), select.arg(QStringLiteral("expected"))));
        EXPECT_EQ(checksumOf(m_database->admin(), QStringLiteral("typed")),
                  checksumOf(m_database->admin(), QStringLiteral("expected")));
    }
};

// The rows of dates.csv, from which LibreOffice wrote both workbooks, as SQL values.
QString workbookRows()
{
    // Turns the file into the text of an INSERT, so the expected rows and the workbooks come from
    // one source. The first line holds the titles and is passed over.
    QFile csv(xlsFixture("dates.csv"));
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly));
    QStringList rows;
    const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList v = QString::fromUtf8(lines[i]).split(QLatin1Char(','));
        // Day, stamp, hour, label and stamptext are quoted, id and amount stay bare, and the flag
        // becomes 1 or 0. The places are those of the table's columns, and the split at commas
        // needs fields without commas.
        for (int c : {1, 2, 3, 6, 7})
            v[c] = QLatin1Char('\'') + v[c] + QLatin1Char('\'');
        v[5] = v[5] == QLatin1String("TRUE") ? QStringLiteral("1") : QStringLiteral("0");
        rows.append(QLatin1Char('(') + v.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    return rows.join(QLatin1Char(','));
}

} // namespace

TEST_P(TypedValuesWizard, WorkbooksOfBothDateSystems)
{
    // The second workbook counts its days from 1904. The same expected rows for both show that the
    // reader asks the workbook for its system and does not assume one.
    for (const char* file : {"dates.xls", "dates1904.xls"}) {
        SCOPED_TRACE(file);
        importTyped([&](ImportWizardDialog& w) {
            firstPage(w, "rbtXLS", xlsFixture(file));
            click(w, "tbtXLSAutoFillCols");
            w.findChild<QLineEdit*>(QStringLiteral("edXLSSkipRows"))->setText(QStringLiteral("1"));
            click(w, "bNext");
        });
        expectRows(workbookRows());
    }
}

TEST_P(TypedValuesWizard, DbaseDatesDateTimesNumbersAndLogicals)
{
    // The dates go from the year 100 to 9999 and include the last day before 1970, the day zero of
    // spreadsheets and a leap day. The flags use each letter of both cases that the list can hold
    // a meaning for: T, t and Y are true, F, f and N false.
    const QList<TypedRecord> records = {
        {1, "01000101", QDateTime(QDate(100, 1, 1), QTime(0, 0, 1)), "0.5000000", 'T', "year 100"},
        {2, "10000101", QDateTime(QDate(1000, 1, 1), QTime(12, 0)), "-3.5000000", 'F', "year 1000"},
        {3, "18980101", QDateTime(QDate(1898, 1, 1), QTime(6, 30)), "1234567.1250000", 'Y', "1898"},
        {4, "18991230", QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "0.1000000", 'N', "day zero"},
        {5, "19000301", QDateTime(QDate(1900, 3, 1), QTime(0, 0)), "12.0000000", 't', "1900"},
        {6, "19691231", QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59)), "-0.2500000", 'f',
         "1969"},
        {7, "19700101", QDateTime(QDate(1970, 1, 1), QTime(0, 0)), "2.0000000", 'T', "1970"},
        {8, "19991231", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), "3.0000000", 'F',
         "1999"},
        {9, "20000229", QDateTime(QDate(2000, 2, 29), QTime(6, 0, 30)), "4.0000000", 'T', "2000"},
        {10, "99991231", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), "5.0000000", 'F',
         "9999"},
    };
    const QString dbf = write(QStringLiteral("typed.dbf"), typedDbf(records));
    importTyped([&](ImportWizardDialog& w) {
        firstPage(w, "rbtDBF", dbf);
        mapFields(w, QStringLiteral("DBF"),
                  {{"id", "ID"},
                   {"day", "DAY"},
                   {"stamp", "STAMP"},
                   {"amount", "AMOUNT"},
                   {"flag", "FLAG"},
                   {"label", "LABEL"},
                   {"stamptext", "STAMPTEXT"}});
        click(w, "bNext");
    });
    QStringList values;
    for (const TypedRecord& r : records) {
        // The form in which a date-time also goes into the text column, so the same string serves
        // for stamp and stamptext.
        const QString stamp = r.stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The marker %3 stands twice and is filled in both places. The texts are given to arg() in
        // one call, so a percent sign inside one of them could not be taken for a marker. The hour
        // is NULL because the file has no such field.
        values.append(QStringLiteral("(%1,'%2','%3',NULL,%4,%5,'%6','%3')")
                          .arg(r.id)
                          .arg(QDate::fromString(QLatin1String(r.day), QStringLiteral("yyyyMMdd"))
                                   .toString(Qt::ISODate),
                               stamp, QLatin1String(r.amount),
                               QStringLiteral("TtYy").contains(QLatin1Char(r.flag))
                                   ? QStringLiteral("1")
                                   : QStringLiteral("0"),
                               QLatin1String(r.label)));
    }
    expectRows(values.join(QLatin1Char(',')));
}

TEST_P(TypedValuesWizard, AccessDateTimesFrom0632To9999)
{
    const QString mdb = QStringLiteral(CALVENOR_ACCESS_FIXTURES "/DateTestDatabase.mdb");
    ASSERT_TRUE(QFile::exists(mdb)) << "the Access fixtures are missing";
    importTyped([&](ImportWizardDialog& w) {
        firstPage(w, "rbtAccess", mdb);
        click(w, "bNext");
        ASSERT_TRUE(loaded(w));
        // DateTimeCol is mapped twice, to a DATETIME and to a text column, so one value is checked
        // in both forms.
        mapFields(w, QStringLiteral("Access"),
                  {{"id", "IDCol"},
                   {"day", "DateCol"},
                   {"stamp", "DateTimeCol"},
                   {"hour", "TimeCol"},
                   {"label", "ShortTextCol"},
                   {"stamptext", "DateTimeCol"}});
        click(w, "bNext");
    });
    const QString day = QStringLiteral("2021-12-02");
    QStringList values;
    // The hour is midnight in all six rows, and amount and flag were not mapped. The stamp goes
    // into two columns, as in the map above.
    auto row = [&values](int id, const QString& day, const QString& stamp, const char* label) {
        values.append(QStringLiteral("(%1,'%2','%3','00:00:00',NULL,NULL,'%4','%3')")
                          .arg(QString::number(id), day, stamp, QLatin1String(label)));
    };
    row(1, day, day + QStringLiteral(" 00:00:00"), "Hello");
    row(2, QStringLiteral("9999-01-01"), QStringLiteral("9999-01-01 00:00:00"), "Year 1999");
    row(3, QStringLiteral("1899-01-01"), QStringLiteral("1898-01-01 00:00:00"), "Pre-1900 years");
    row(4, QStringLiteral("0633-01-01"), QStringLiteral("0632-01-01 00:00:00"), "Pre-1000 years");
    // Two levels of escaping: the four backslashes are two in the SQL text, and the server reads
    // those as one. The stored label thus holds a backslash followed by the letter r.
    row(5, day, day + QStringLiteral(" 00:00:00"), "Escaped new line \\\\r\\\\n in field");
    row(6, day, day + QStringLiteral(" 00:00:00"), "No new line");
    expectRows(values.join(QLatin1Char(',')));
}

// The program's own workbook of a table (what "Export Data" writes) imports back to the same
// rows, its last second of 9999 included.
TEST_P(TypedValuesWizard, OwnWorkbookOfATableImportsBack)
{
    // expected serves here as the table to export. expectRows() at the end empties it and loads
    // the same rows again, so the comparison does not depend on the export having left it alone.
    m_database->exec(QStringLiteral("INSERT INTO expected VALUES ") + workbookRows());
    const QString file = m_dir.filePath(QStringLiteral("typed.xls"));
    {
        // The export has a connection of its own. The query is declared after it and so goes
        // first, and the block ends both before the import starts.
        auto conn = calvenor::test::connect(m_database->name());
        db::Query query(conn.get());
        query.setSql(QStringLiteral("SELECT * FROM expected ORDER BY id"));
        query.open();
        exporter::XlsExporter x;
        x.setDataSet(&query);
        x.setFileName(file);
        x.runExport();
    }
    importTyped([&](ImportWizardDialog& w) {
        firstPage(w, "rbtXLS", file);
        click(w, "tbtXLSAutoFillCols");
        w.findChild<QLineEdit*>(QStringLiteral("edXLSSkipRows"))->setText(QStringLiteral("1"));
        click(w, "bNext");
    });
    expectRows(workbookRows());
}

// A number of a workbook that is not formatted as a date is no date: into a date, time or
// date-time column it is refused with a reason in every locale, never read as a serial of the
// text formats (which know neither the workbook's date system nor its locale); into a number
// or text column it goes as it is. A date cell is no number either.
TEST_P(TypedValuesWizard, WorkbookNumbersAreNoDates)
{
    const QString file = m_dir.filePath(QStringLiteral("numbers.xls"));
    {
        auto conn = calvenor::test::connect(m_database->name());
        conn->execute(QStringLiteral(
            "CREATE TABLE numbers (id INT, day DOUBLE, stamp DOUBLE, hour DOUBLE, amount DOUBLE)"));
        // Each of the first three records has a number in one column that takes dates or times.
        // Record 4 has its number in the amount, where it belongs, and record 5 is there for the
        // flag.
        conn->execute(QStringLiteral("INSERT INTO numbers VALUES (1, 45000, NULL, NULL, 1), "
                                     "(2, NULL, 45000.5, NULL, 2), (3, NULL, NULL, 0.25, 3), "
                                     "(4, NULL, NULL, NULL, 45000.5), (5, NULL, NULL, NULL, 5)"));
        db::Query query(conn.get());
        // The columns stand in the order of the table typed, because the automatic fill gives out
        // the sheet's columns from the left. Record 5 gets a real date in the flag column, and the
        // amount is repeated for the text column.
        query.setSql(QStringLiteral("SELECT id, day, stamp, hour, amount, IF(id = 5, DATE "
                                    "'2024-01-02', NULL) AS flag, amount AS label FROM numbers "
                                    "ORDER BY id"));
        query.open();
        exporter::XlsExporter x;
        x.setDataSet(&query);
        x.setFileName(file);
        x.runExport();
    }
    // %1 is the value, %2 the column and %3 what the column wanted. The value is expected with a
    // point in each locale, as it is a number of the workbook and not a text of the Formats page.
    const QString reason =
        QStringLiteral("Value \"%1\" cannot be stored in column %2: the source holds a number "
                       "there, not a %3");
    importTyped(
        [&](ImportWizardDialog& w) {
            firstPage(w, "rbtXLS", file);
            click(w, "tbtXLSAutoFillCols");
            w.findChild<QLineEdit*>(QStringLiteral("edXLSSkipRows"))->setText(QStringLiteral("1"));
            click(w, "bNext");
        },
        {QStringLiteral("Record 1: ") +
             reason.arg(QStringLiteral("45000"), QStringLiteral("day"), QStringLiteral("date")),
         QStringLiteral("Record 2: ") + reason.arg(QStringLiteral("45000.5"),
                                                   QStringLiteral("stamp"),
                                                   QStringLiteral("date and time")),
         QStringLiteral("Record 3: ") +
             reason.arg(QStringLiteral("0.25"), QStringLiteral("hour"), QStringLiteral("time")),
         QStringLiteral("Record 5: Value \"2024-01-02\" cannot be stored in column flag: the "
                        "source holds a date there, not a number")});
    // Only record 4 is left. Its number arrives as a DOUBLE and as the text 45000.5, with a point
    // under the German settings too. The sheet has no eighth column, so stamptext stays NULL.
    expectRows(QStringLiteral("(4,NULL,NULL,NULL,45000.5,NULL,'45000.5',NULL)"));
}

// CSV and fixed-width files read ISO dates and date-times (what every database client writes)
// with the settings as they stand.
TEST_P(TypedValuesWizard, TextFilesReadIsoDatesAndDateTimes)
{
    // No title line, so no line is skipped. The second line has the first day form with a leading
    // zero in the year and the last second of the calendar.
    const QString csv =
        write(QStringLiteral("iso.csv"),
              "1,2024-01-02,2024-01-02 03:04:05\n2,0100-12-31,9999-12-31 23:59:59\n");
    importTyped([&](ImportWizardDialog& w) {
        csvFirstPage(w, csv, QLatin1Char(','));
        for (int c = 1; c <= 3; ++c)
            mapCsv(w, c - 1, c);
        click(w, "bNext");
    });
    const QString rows =
        QStringLiteral("(1,'2024-01-02','2024-01-02 03:04:05',NULL,NULL,NULL,NULL,NULL),"
                       "(2,'0100-12-31','9999-12-31 23:59:59',NULL,NULL,NULL,NULL,NULL)");
    expectRows(rows);

    // The same values without separators: 4 characters for the id, 10 for the date and 19 for the
    // date-time. That gives the breaks 0, 4, 14 and 33.
    const QString txt = write(QStringLiteral("iso.txt"), "00012024-01-022024-01-02 03:04:05\n"
                                                         "00020100-12-319999-12-31 23:59:59\n");
    importTyped([&](ImportWizardDialog& w) {
        firstPage(w, "rbtTXT", txt);
        FixedWidthViewer* viewer = w.viewer();
        QWidget* port = viewer->viewport();
        for (int p : {0, 4, 14, 33})
            QTest::mouseDClick(port, Qt::LeftButton, {}, QPoint(viewer->arrowX(p) + 1, 40));
        auto* fields = w.findChild<QTreeWidget*>(QStringLiteral("lvTXTFields"));
        // Three columns between four breaks, so this list is one shorter than the list of breaks.
        const int columnsAt[] = {0, 4, 14};
        for (int row = 0; row < 3; ++row) {
            fields->setCurrentItem(fields->topLevelItem(row));
            QTest::mouseClick(port, Qt::LeftButton, {},
                              QPoint(viewer->arrowX(columnsAt[row] + 1) + 2, 40));
        }
        click(w, "bNext");
    });
    // The same rows as for the CSV file, since both files hold the same values and must not differ
    // by their format.
    expectRows(rows);
}

INSTANTIATE_TEST_SUITE_P(Locales, TypedValuesWizard,
                         testing::Values("C", "en_US", "de_DE", "system"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Turned into part of the test's name, so a new locale has to be
                             // spelled with letters, digits and underscores only.
                             return std::string(info.param);
                         });
