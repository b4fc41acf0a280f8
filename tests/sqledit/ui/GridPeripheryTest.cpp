/*
 * Tests what surrounds the data grid against a live server: copying, pasting, cutting and
 * importing rows, the BLOB viewer, and the window that links a master table to its details. Three
 * fixtures extend SessionFixture and create their own tables. The tests trigger actions and
 * buttons, let a DialogDriver answer the boxes by their titles, and check the outcome with queries
 * on the admin connection as well as in the widgets. Pastes, deletions, imports and table reads go
 * on in the background, so isBusy() or isReading() has to turn false before their results are
 * looked at.
 */
#include "../QtPrinters.h"
#include "SessionFixture.h"
#include "WidgetTestSupport.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlMonitor.h"
#include "sqledit/GridRowClipboard.h"
#include "sqledit/ui/BlobViewer.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/MasterDetailWindow.h"
#include "widgets/DocumentHost.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;
using namespace calvenor::test;

namespace {

// Answers a message box with a button.
DialogDriver::Handler press(QMessageBox::StandardButton button, QStringList* texts = nullptr)
{
    // The list behind texts must outlive the driver, since the handler keeps the bare pointer. The
    // box has to offer the button asked for, because QMessageBox::button() returns null for one it
    // does not have.
    return [button, texts](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        // The text is taken before the click, which closes the box.
        if (texts)
            texts->append(box->text());
        box->button(button)->click();
    };
}

// Chooses a file in a file dialog, typed into its file name box.
DialogDriver::Handler chooseFile(const QString& path)
{
    // Serves dialogs for opening and for saving, so the accept mode is not checked. The path is
    // copied because the handler runs after this function has returned.
    return [path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files) {
            ADD_FAILURE() << "not a file dialog";
            dialog->reject();
            return;
        }
        // The folder comes first: the bare name typed next is resolved against it.
        files->setDirectory(QFileInfo(path).absolutePath());
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(path).fileName());
        else
            files->selectFile(path);
        dialog->accept(); // QFileDialog's own accept() checks the chosen file
        if (dialog->isVisible())
            dialog->done(QDialog::Accepted);
    };
}

// Table a holds four rows and table b has the same columns but starts empty, which makes b the
// target for pasted and imported rows.
class GridPeriphery : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (IsSkipped())
            return;
        // The rows cover a BLOB with a zero byte, a NULL amount, a tab within a BLOB and a NULL
        // BLOB. CREATE TABLE ... LIKE copies the key and AUTO_INCREMENT but no rows. With
        // DECIMAL(8,2) the amount 1.5 is read back as 1.50.
        m_database->execAll(
            {QStringLiteral("CREATE TABLE a (id INT AUTO_INCREMENT PRIMARY KEY, name "
                            "VARCHAR(40), amount DECIMAL(8,2), data BLOB)"),
             QStringLiteral("CREATE TABLE b LIKE a"),
             QStringLiteral("INSERT INTO a (name, amount, data) VALUES ('one', 1.5, "
                            "UNHEX('00FF10')), ('two', NULL, 'text\\tblob'), ('three', 3, "
                            "NULL), ('four', 4, 'x')")});
    }

    // Opens a visible grid on one table and hands it to the caller. The key field and the table
    // name are set by hand after opening, the name in backquotes as in the query.
    std::unique_ptr<DataGridFrame> frameOn(const QString& table)
    {
        auto frame = std::make_unique<DataGridFrame>(m_session);
        frame->resize(800, 500);
        frame->show();
        frame->setSQLText(QStringLiteral("select * from `%1`").arg(table));
        EXPECT_TRUE(frame->openData());
        frame->setKeyFields(QStringLiteral("id"));
        frame->setTableName(QLatin1Char('`') + table + QLatin1Char('`'));
        return frame;
    }

    // Selects the rows first to last, both counted from 0 and both included, and drops any earlier
    // selection. The range names only column 0; the Rows flag widens it to whole rows.
    static void selectRows(DataGridFrame& frame, int first, int last)
    {
        QTableView* grid = frame.cxdbgrData();
        grid->selectionModel()->select(
            QItemSelection(grid->model()->index(first, 0), grid->model()->index(last, 0)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // HEX() makes binary data comparable as text. The id is left out of the result and used only
    // for the order, so rows compare equal whatever numbers they were given on insertion.
    QStringList rows(const QString& table)
    {
        return queryRows(
            m_database->admin(),
            QStringLiteral("SELECT name, amount, HEX(data) FROM `%1` ORDER BY id").arg(table));
    }
};

} // namespace

TEST_F(GridPeriphery, CopiedRowsPasteIntoAnotherTableEqualOnTheServer)
{
    auto source = frameOn(QStringLiteral("a"));
    auto target = frameOn(QStringLiteral("b"));
    for (const char* name : {"actCopyRowsToGrid", "actCopyRows", "actPasteRows", "actPaste",
                             "actCut", "actDeleteRecords", "actImportCsv"})
        EXPECT_TRUE(source->action(QString::fromLatin1(name))->isEnabled()) << name;

    // Rows 0 to 2 are one, two and three; the fourth stays behind and must not turn up in b.
    selectRows(*source, 0, 2);
    source->action(QStringLiteral("actCopyRowsToGrid"))->trigger();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The text form: no BLOB column, no key left out, NULL as empty, CR LF between lines.
    EXPECT_EQ(mime->text(), QStringLiteral("id\tname\tamount\r\n1\tone\t1.50\r\n2\ttwo\t\r\n"
                                           "3\tthree\t3.00"));
    // Besides the text, the clipboard holds the rows in a format of the program's own. The text
    // has no BLOB column, so the equal HEX(data) values further down can only come from this
    // second form.
    EXPECT_EQ(gridrows::encodedRowCount(mime->data(QString::fromLatin1(gridrows::MimeType))), 3);

    DialogDriver driver;
    QStringList asked;
    driver.on(QStringLiteral("Information"), press(QMessageBox::Yes, &asked));
    target->action(QStringLiteral("actPasteRows"))->trigger();
    // The rows are inserted in the background, and neither the table nor the grid may be judged
    // before that ends.
    ASSERT_TRUE(test::waitUntil([&] { return !target->isBusy(); }));
    EXPECT_EQ(asked, QStringList{QStringLiteral("3 record(s) will be inserted. Continue?")});
    EXPECT_EQ(rows(QStringLiteral("b")), rows(QStringLiteral("a")).mid(0, 3));
    // The target grid shows the new rows although the test never opens it again.
    EXPECT_EQ(target->cxdbgrData()->model()->rowCount(), 3);
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(QLatin1Char('\n')).toStdString();

    // Declined: nothing more is inserted.
    driver.on(QStringLiteral("Information"), press(QMessageBox::No));
    // actPaste leads to the same question for these clipboard contents, and the count stays at the
    // three rows inserted before.
    target->action(QStringLiteral("actPaste"))->trigger();
    EXPECT_EQ(rows(QStringLiteral("b")).size(), 3);
}

TEST_F(GridPeriphery, TextOfOtherProgramsPastesByHeaderName)
{
    auto target = frameOn(QStringLiteral("b"));
    // Columns are matched by header name, ignoring case and order: AMOUNT goes to amount, and
    // comment has no column in b and is left out. The second data line has no number for amount
    // and no third cell.
    QApplication::clipboard()->setText(
        QStringLiteral("AMOUNT\tname\tcomment\r\n2.25\tpasted\tskipped\r\nlots\tbad\r\n"));
    DialogDriver driver;
    QStringList problems;
    driver.on(QCoreApplication::applicationName(), press(QMessageBox::Ok, &problems));
    target->action(QStringLiteral("actPasteRows"))->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return !target->isBusy(); }));
    // The row with the unreadable amount is still inserted, with NULL in that field.
    EXPECT_EQ(rows(QStringLiteral("b")), (QStringList{"pasted|2.25|<null>", "bad|<null>|<null>"}));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().endsWith(QStringLiteral("line 3, field amount: 'lots'")))
        << problems.first().toStdString();
}

TEST_F(GridPeriphery, CutAsksOnceAndKeepsRowsOnTheClipboard)
{
    auto frame = frameOn(QStringLiteral("a"));
    DialogDriver driver;
    QStringList asked;
    driver.on(QStringLiteral("Confirm"), press(QMessageBox::No, &asked));
    // Rows 1 and 2 are the records two and three.
    selectRows(*frame, 1, 2);
    frame->action(QStringLiteral("actCut"))->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("2 record(s) will be deleted. Continue?")});
    EXPECT_EQ(rows(QStringLiteral("a")).size(), 4);
    // The clipboard ends with record three although the deletion was declined: the answer decides
    // about the rows on the server, not about the copy.
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(QStringLiteral("3\tthree\t3.00")));

    driver.on(QStringLiteral("Confirm"), press(QMessageBox::Yes, &asked));
    // The selection is made afresh, so the second action does not depend on what the declined cut
    // left selected.
    selectRows(*frame, 1, 2);
    frame->action(QStringLiteral("actDeleteRecords"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !frame->isBusy(); })); // deleted in the background
    // One question for each of the two actions.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(queryRows(m_database->admin(), QStringLiteral("SELECT name FROM a ORDER BY id")),
              (QStringList{"one", "four"}));
    EXPECT_EQ(frame->cxdbgrData()->model()->rowCount(), 2);
}

TEST_F(GridPeriphery, CsvFileImportsThroughItsDialog)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The quoted field holds a comma and doubled quotes and is read as Doe, "J". The blank line
    // gives no row, and the empty amount after "second," becomes NULL.
    file.write("Name,Amount\n\"Doe, \"\"J\"\"\",12.5\n\nsecond,\n");
    // Closing writes out what is still buffered, so the import finds the whole file.
    file.close();
    auto frame = frameOn(QStringLiteral("b"));
    DialogDriver driver;
    // The title ends in a blank, which is part of the text the driver has to match.
    driver.on(QStringLiteral("Import records from CSV "), chooseFile(path));
    frame->action(QStringLiteral("actImportCsv"))->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return !frame->isBusy(); }));
    EXPECT_EQ(rows(QStringLiteral("b")),
              (QStringList{"Doe, \"J\"|12.50|<null>", "second|<null>|<null>"}));
    // The file dialog was the only one, so the import reported no problem in a box.
    EXPECT_EQ(driver.titles, QStringList{QStringLiteral("Import records from CSV ")});
}

// A BOOLEAN (TINYINT(1)) and a BIT(1) column take the words of truth as the import wizard does:
// True, true, yes, T and Y as 1, False, no, F and N as 0; other words are left empty.
TEST_F(GridPeriphery, CsvFileGivesTruthColumnsTheirWords)
{
    m_database->exec(QStringLiteral("CREATE TABLE truths (id INT AUTO_INCREMENT PRIMARY KEY, "
                                    "name VARCHAR(10), b BOOLEAN, bit1 BIT(1))"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("truths.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Rows a to e spell the two values in different ways, f uses digits, and g has a word that
    // means neither. In row e the lower-case n counts as 0 as well.
    file.write("name,b,bit1\na,True,True\nb,False,False\nc,true,yes\nd,no,F\ne,Y,n\nf,1,0\n"
               "g,maybe,maybe\n");
    file.close();
    auto frame = frameOn(QStringLiteral("truths"));
    DialogDriver driver;
    driver.on(QStringLiteral("Import records from CSV "), chooseFile(path));
    frame->action(QStringLiteral("actImportCsv"))->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return !frame->isBusy(); }));
    // Adding 0 turns the BIT value into a number; without it the server would return a raw byte
    // and not the digit 0 or 1.
    EXPECT_EQ(
        queryRows(m_database->admin(),
                  QStringLiteral("SELECT name, b, bit1 + 0 FROM truths ORDER BY id")),
        (QStringList{"a|1|1", "b|0|0", "c|1|1", "d|0|0", "e|1|0", "f|1|0", "g|<null>|<null>"}));
}

// --- BLOB viewer ----------------------------------------------------------------------------

namespace {

// Provides a table f with one row for each kind of content: a picture, plain text, an HTML page, a
// few unprintable bytes and NULL. The query over it is already open when a test begins.
class BlobView : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (IsSkipped())
            return;
        // Width and height differ, so a picture stretched to another shape or size would be
        // noticed.
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The buffer writes straight into m_png, which keeps the exact bytes for the table and for
        // later comparison.
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m_database->execAll(
            {QStringLiteral("CREATE TABLE f (id INT PRIMARY KEY, data LONGBLOB)"),
             QStringLiteral("INSERT INTO f VALUES (1, UNHEX('%1')), (2, 'plain words'), "
                            "(3, '<html><body><script>document.write(\"ran\")</script><b>bold"
                            "</b><img src=\"http://example.invalid/x.png\"></body></html>'), "
                            "(4, UNHEX('00017f80ff')), (5, NULL)")
                 .arg(QString::fromLatin1(m_png.toHex()))});
        m_query = std::make_unique<db::Query>(&connection());
        // Sorted by id, so row n counted from 0 has id n + 1.
        m_query->setSql(QStringLiteral("select * from f order by id"));
        m_query->open();
        m_query->fetchAllRows();
    }

    QByteArray m_png;
    // The viewer works on this very query: its Next button moves the cursor that recNo() reports
    // in the tests.
    std::unique_ptr<db::Query> m_query;
};

} // namespace

// Text stored through a latin1 connection reads back as the same text in the text and HTML
// views, decoded in the connection's character set.
TEST_F(BlobView, TextAndPageAreReadInTheConnectionsCharacterSet)
{
    // A second connection with the same parameters but another character set. They must be in
    // place before open(), when the connection is made.
    db::ConnectionParams params = connection().params();
    params.charset = QStringLiteral("latin1");
    params.database = m_database->name();
    db::Connection latin1;
    latin1.setParams(params);
    latin1.open();
    // The column is a BLOB, so the server stores the bytes as sent, without converting them
    // between character sets.
    latin1.execute(QStringLiteral("INSERT INTO f VALUES (6, %1)")
                       .arg(latin1.quoteString(QStringLiteral("<p>café</p>"))));
    db::Query query(&latin1);
    query.setSql(QStringLiteral("select * from f where id = 6"));
    query.open();
    query.fetchAllRows();
    // The cursor must stand on the row before the viewer reads the field.
    query.first();
    BlobViewer viewer(query, QStringLiteral("data"));
    viewer.show();
    viewer.showBlobField();
    // The text view shows the source with its tags, the HTML view the rendered text without them.
    EXPECT_EQ(viewer.textView()->toPlainText(), QStringLiteral("<p>café</p>"));
    EXPECT_EQ(viewer.htmlView()->toPlainText(), QStringLiteral("café"));
    // In latin1 the é is the single byte e9; in UTF-8 it would be the two bytes c3 a9.
    EXPECT_TRUE(viewer.hexView()->toPlainText().contains(QStringLiteral("63 61 66 e9")));
}

TEST_F(BlobView, ShowsEachKindInItsViewAndStepsThroughRows)
{
    m_query->first();
    BlobViewer viewer(*m_query, QStringLiteral("data"));
    viewer.show();
    viewer.showBlobField();
    EXPECT_FALSE(viewer.pictureView()->pixmap().isNull());
    EXPECT_EQ(viewer.pictureView()->pixmap().size(), QSize(20, 10)); // never stretched
    // The viewer keeps the field's bytes in a working file. It must match the stored picture byte
    // for byte, and neither the group nor other users may read it.
    const QString working = viewer.workingFileName();
    ASSERT_FALSE(working.isEmpty());
    QFile stored(working);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), m_png);
    EXPECT_EQ(stored.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    stored.close();

    QPushButton* next = viewer.findChild<QPushButton*>(QStringLiteral("btnNext"));
    next->click();
    EXPECT_EQ(viewer.textView()->toPlainText(), QStringLiteral("plain words"));
    EXPECT_TRUE(viewer.pictureView()->pixmap().isNull());
    // A line of the dump begins with an eight-digit offset and two blanks, followed by the bytes
    // in hex; the 11 bytes of "plain words" fit in one line.
    EXPECT_TRUE(viewer.hexView()->toPlainText().contains(
        QStringLiteral("00000000  70 6c 61 69 6e 20 77 6f 72 64 73")));

    next->click();
    // The page is shown as a document: the script does not run, nothing is fetched.
    const QString page = viewer.htmlView()->toPlainText();
    EXPECT_TRUE(page.contains(QStringLiteral("bold"))) << page.toStdString();
    // The word appears only within the script, so finding it would mean that the script ran or
    // that its source was shown as text.
    EXPECT_FALSE(page.contains(QStringLiteral("ran")));
    for (const QUrl& url : viewer.htmlView()->resourceRequests)
        EXPECT_NE(url.scheme(), QStringLiteral("about")); // asked, but given nothing
    EXPECT_TRUE(viewer.textView()->toPlainText().contains(QStringLiteral("<script>")));

    next->click();
    EXPECT_EQ(viewer.hexView()->toPlainText().section(QLatin1Char('\n'), 1, 1),
              QStringLiteral("00000000  00 01 7f 80 ff") + QString(11 * 3, QLatin1Char(' ')) +
                  QStringLiteral("  ....."));
    EXPECT_TRUE(viewer.hexView()->toPlainText().startsWith(
        QStringLiteral("Offset    00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f")));

    next->click(); // row 5: NULL
    EXPECT_TRUE(viewer.textView()->toPlainText().isEmpty());
    EXPECT_TRUE(viewer.hexView()->toPlainText().isEmpty());
    EXPECT_TRUE(viewer.htmlView()->toPlainText().isEmpty());
    next->click(); // the last row stays
    // recNo() counts from 0, so the fifth row is number 4.
    EXPECT_EQ(m_query->recNo(), 4);

    // Clear on NULL changes nothing on the server.
    const int before = loggedStatements(connection().threadId()).size();
    viewer.findChild<QPushButton*>(QStringLiteral("btnClear"))->click();
    EXPECT_EQ(loggedStatements(connection().threadId()).size(), before);
    viewer.close();
}

TEST_F(BlobView, LoadsAFileIntoTheRowAndUnloadsItByteIdentical)
{
    QTemporaryDir dir;
    // Since 7 and 256 have no common factor, the steps run through all 256 byte values, among them
    // zero, quotes, backslash and line ends, and 5000 bytes repeat them many times. Any wrong
    // escaping or text conversion on the way would change the result.
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.append(char((i * 7) % 256));
    const QString in = dir.filePath(QStringLiteral("in.bin"));
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    // Declared outside the block so that the name is still known after the viewer has been
    // destroyed.
    QString working;
    {
        m_query->moveTo(4); // the NULL row
        BlobViewer viewer(*m_query, QStringLiteral("data"));
        viewer.show();
        viewer.showBlobField();
        working = viewer.workingFileName();
        DialogDriver driver;
        driver.on(QStringLiteral("Load"), chooseFile(in));
        // The click stores the file in the row at once: the server is asked directly afterwards,
        // without waiting.
        viewer.findChild<QPushButton*>(QStringLiteral("btnLoad"))->click();
        // HEX() answers in capitals and toHex() in small letters, hence toUpper().
        EXPECT_EQ(
            queryRows(m_database->admin(), QStringLiteral("SELECT HEX(data) FROM f WHERE id = 5")),
            QStringList{QString::fromLatin1(bytes.toHex().toUpper())});

        const QString out = dir.filePath(QStringLiteral("out.bin"));
        driver.on(QStringLiteral("Unload"), chooseFile(out));
        viewer.findChild<QPushButton*>(QStringLiteral("btnUnload"))->click();
        QFile written(out);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), bytes);

        // Cancelled: nothing changes.
        driver.on(QStringLiteral("Load"), [](QDialog* d) { d->reject(); });
        viewer.findChild<QPushButton*>(QStringLiteral("btnLoad"))->click();
        // The full content was compared above, so the length is enough to show that the row was
        // left alone.
        EXPECT_EQ(queryRows(m_database->admin(),
                            QStringLiteral("SELECT LENGTH(data) FROM f WHERE id = 5")),
                  QStringList{QStringLiteral("5000")});

        viewer.findChild<QPushButton*>(QStringLiteral("btnClear"))->click();
        // IS NULL tells a cleared field from an empty string, which a length of 0 would not.
        EXPECT_EQ(queryRows(m_database->admin(),
                            QStringLiteral("SELECT data IS NULL FROM f WHERE id = 5")),
                  QStringList{QStringLiteral("1")});
        EXPECT_TRUE(driver.errors.isEmpty());
    }
    EXPECT_FALSE(working.isEmpty());
    EXPECT_FALSE(QFile::exists(working)); // the working file goes with the viewer
}

TEST_F(BlobView, TheGridOpensTheViewerFromABlobCell)
{
    DataGridFrame frame(m_session);
    frame.show();
    frame.setSQLText(QStringLiteral("select * from f"));
    ASSERT_TRUE(frame.openData());
    frame.setKeyFields(QStringLiteral("id"));
    DialogDriver driver;
    QString shown;
    // The handler takes the text while the viewer is open and then closes it. The viewer runs
    // within the emit below, so shown is already filled when the signal returns.
    driver.on(QStringLiteral("Blob Viewer"), [&shown](QDialog* dialog) {
        shown = dialog->findChild<QPlainTextEdit*>(QStringLiteral("synText"))->toPlainText();
        dialog->reject();
    });
    // Both positions count from 0: row 1 is the record with id 2 and column 1 is data.
    emit frame.blobViewRequested(1, 1);
    EXPECT_EQ(shown, QStringLiteral("plain words"));
    // Opening the viewer also moved the grid's cursor to that row.
    EXPECT_EQ(frame.currentRow(), 1);
}

// --- master-detail --------------------------------------------------------------------------

namespace {

// The least a master-detail window needs as a host: one QMdiArea serves as both host widget and
// document area, and the calls about editor actions do nothing.
class FakeHost : public widgets::DocumentHost
{
public:
    QWidget* hostWidget() override { return &area; }
    QMdiArea* documentArea() override { return &area; }
    void setEditorActionsEnabled(bool) override {}
    void updateEditorRunActions() override {}
    QMdiArea area;
};

// Sets up a parent and a child table, starts recording the SQL and opens the window before each
// test.
class MasterDetail : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (IsSkipped())
            return;
        // Parent 1 has two children, parent 2 has one and parent 3 none; the child with Pid 9 has
        // no parent and must never appear. The linking field is spelled pid in one table and Pid
        // in the other.
        m_database->execAll(
            {QStringLiteral("CREATE TABLE parent (pid INT PRIMARY KEY, name VARCHAR(20))"),
             QStringLiteral("CREATE TABLE child (cid INT PRIMARY KEY, Pid INT, label "
                            "VARCHAR(20))"),
             QStringLiteral("INSERT INTO parent VALUES (1, 'p1'), (2, 'p2'), (3, 'p3')"),
             QStringLiteral("INSERT INTO child VALUES (10, 1, 'a'), (11, 1, 'b'), (20, 2, 'c'), "
                            "(30, 9, 'orphan')")});
        // What the session's readers send.
        connection().monitor()->setActive(true);
        // Connected before the window opens, so its first reads are recorded too. The monitor is
        // also the context object, so the lambda runs in the monitor's thread even when another
        // thread emits the signal.
        QObject::connect(connection().monitor(), &db::SqlMonitor::statementSentOnThread,
                         connection().monitor(), [this](const QString& sql, QThread* thread) {
                             if (thread != qApp->thread())
                                 m_readBeside.append(sql);
                         });
        m_host.area.resize(1000, 700);
        m_host.area.show();
        m_window = showMasterDetail(m_session, m_host);
        // The table list comes from a reader in the background.
        ASSERT_TRUE(waitUntil([this] { return m_window && !m_window->isReading(); }));
    }

    // Chooses an entry, then waits for what it reads (a table's fields).
    void choose(QComboBox* combo, const QString& text)
    {
        // findText() returns -1 for an unknown entry. The ASSERT_ then leaves only this function,
        // and the calling test goes on with a recorded failure.
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex() does not send activated(), which a combo box emits only for a choice
        // made by the user, so the test sends it itself.
        emit combo->activated(index);
        ASSERT_TRUE(waitUntil([this] { return !m_window->isReading(); }));
    }

    // The texts of one column, counted from 0, for the rows the panel's grid has loaded so far.
    static QStringList column(MasterDetailPanel* panel, int column)
    {
        QStringList out;
        QAbstractItemModel* model = panel->fraDataMaster()->cxdbgrData()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out.append(model->index(r, column).data().toString());
        return out;
    }

    FakeHost m_host;
    MasterDetailWindow* m_window = nullptr;
    // The SQL that was sent from threads other than the application's own, in order of arrival.
    QStringList m_readBeside;
};

} // namespace

TEST_F(MasterDetail, DetailFollowsTheMasterCursor)
{
    ASSERT_NE(m_window, nullptr);
    EXPECT_EQ(m_host.area.subWindowList().size(), 1);
    ASSERT_EQ(m_window->panelCount(), 2);
    MasterDetailPanel* master = m_window->panel(0);
    MasterDetailPanel* detail = m_window->panel(1);
    EXPECT_EQ(m_window->pacoMasterDetail()->tabText(0), QStringLiteral("  &Master"));
    // Greater than 0, not just found: a missing entry would give -1, and the first place does not
    // belong to a table.
    EXPECT_TRUE(master->coboTable()->findText(QStringLiteral("child")) > 0);

    choose(master->coboTable(), QStringLiteral("parent"));
    EXPECT_EQ(m_window->pacoMasterDetail()->tabText(0), QStringLiteral("parent"));
    // Builds the panel's query from the chosen table and opens it; the rows arrive in the
    // background.
    master->createRelationAction()->trigger();
    EXPECT_EQ(master->relationSql(), QStringLiteral("select * from `parent`"));
    ASSERT_TRUE(waitUntil([&] { return !master->fraDataMaster()->isBusy(); }));
    EXPECT_EQ(column(master, 1), (QStringList{"p1", "p2", "p3"}));
    // The chosen field is what the detail panel refers to: it supplies the name and the value of
    // :pid.
    choose(master->coboRef(), QStringLiteral("pid"));

    m_window->pacoMasterDetail()->setCurrentIndex(1);
    choose(detail->coboTable(), QStringLiteral("child"));
    EXPECT_EQ(detail->coboKeyFields()->currentText(), QString()); // left empty: taken from pid
    detail->createRelationAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !detail->fraDataMaster()->isBusy(); }));
    // The key was matched to pid without regard to case and is written as the child table spells
    // it.
    EXPECT_EQ(detail->coboKeyFields()->currentText(), QStringLiteral("Pid"));
    EXPECT_EQ(detail->relationSql(), QStringLiteral("select * from `child` where `Pid`=:pid"));
    // The master still stands on its first row, p1, so the detail shows the two children with Pid
    // 1.
    EXPECT_EQ(column(detail, 2), (QStringList{"a", "b"}));

    master->fraDataMaster()->action(QStringLiteral("actNext"))->trigger();
    // Waits for the rows themselves. Right after the step, a test for not busy could already be
    // true before the detail begins to read.
    ASSERT_TRUE(waitUntil([&] { return column(detail, 2) == QStringList{QStringLiteral("c")}; }));
    master->fraDataMaster()->action(QStringLiteral("actNext"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !detail->fraDataMaster()->isBusy(); }));
    // The third master row, p3, has no children, so the detail must be empty and not keep the row
    // of p2.
    EXPECT_TRUE(column(detail, 2).isEmpty());
    // The master's value went to the server as a value, not as SQL text (the panels read on
    // readers).
    EXPECT_TRUE(m_readBeside.contains(QStringLiteral("select * from `child` where `Pid`='3'")) ||
                m_readBeside.contains(QStringLiteral("select * from `child` where `Pid`=3")))
        << m_readBeside.join(QLatin1Char('\n')).toStdString();
    // What the user's own session sent, identified by its thread id on the server.
    const QStringList sent = loggedStatements(connection().threadId());
    // The lists of tables and fields were read on readers, not in the user's session.
    EXPECT_TRUE(sent.filter(QStringLiteral("show table status"), Qt::CaseInsensitive).isEmpty());
    EXPECT_TRUE(sent.filter(QStringLiteral("show fields"), Qt::CaseInsensitive).isEmpty());
    EXPECT_TRUE(sent.filter(QStringLiteral("show keys"), Qt::CaseInsensitive).isEmpty());
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(MasterDetail, PanelsComeAndGoButTwoStay)
{
    ASSERT_NE(m_window, nullptr);
    QMenu* menu = m_window->pageMenu();
    QAction* add = menu->findChild<QAction*>(QStringLiteral("actNewPanel"));
    QAction* close = menu->findChild<QAction*>(QStringLiteral("actClosePanel"));
    ASSERT_TRUE(add && close);
    // With two panels open, closing does nothing.
    close->trigger();
    EXPECT_EQ(m_window->panelCount(), 2);
    add->trigger();
    ASSERT_EQ(m_window->panelCount(), 3);
    EXPECT_EQ(m_window->pacoMasterDetail()->tabText(2), QStringLiteral("<Null>"));
    // The new panel offers as many tables as the first one right away, without another wait.
    EXPECT_EQ(m_window->panel(2)->coboTable()->count(), m_window->panel(0)->coboTable()->count());

    // An empty choice names the page "<Null>".
    m_window->pacoMasterDetail()->setCurrentIndex(1);
    choose(m_window->panel(1)->coboTable(), QStringLiteral("child"));
    EXPECT_EQ(m_window->pacoMasterDetail()->tabText(1), QStringLiteral("child"));
    choose(m_window->panel(1)->coboTable(), QString());
    EXPECT_EQ(m_window->pacoMasterDetail()->tabText(1), QStringLiteral("<Null>"));

    // The first click takes the count from three to two and the second leaves it there.
    close->trigger();
    close->trigger();
    EXPECT_EQ(m_window->panelCount(), 2);
}
