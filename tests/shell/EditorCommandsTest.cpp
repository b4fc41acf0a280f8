/*
 * Drives the main window's editing commands the way a user does: a test triggers a named action
 * and then looks at the editor text, the window title, the recent files, the clipboard or the file
 * on disk. Dialogs are answered by handlers that a DialogDriver looks up by title, so a handler is
 * registered before the action that opens its dialog. Tests give the editor the focus before they
 * save or print it. Those built on the fixture start with their own settings folder, work folder
 * and MainWindow.
 */
#include "WidgetTestSupport.h"

#include "shell/EditorClipboard.h"
#include "shell/FileEditorWindow.h"
#include "shell/MainWindow.h"
#include "shell/RoutineTemplates.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "sqledit/ui/SqlTextFrame.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace calvenor;
using namespace calvenor::shell;
using calvenor::test::DialogDriver;

namespace {

class EditorCommandsTest : public testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so the tests can use m_window
    // without a null check.
    void SetUp() override
    {
        ASSERT_TRUE(m_settings.isValid());
        ASSERT_TRUE(m_dir.isValid());
        // QSettings::setPath() only affects QSettings objects created afterwards, so it has to
        // come before the MainWindow is built. Otherwise the window could read and write the
        // settings of the user who runs the tests.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        m_window = std::make_unique<MainWindow>();
        m_window->show();
    }

    // Takes a path relative to m_dir, creates the folders it needs and returns the full path. The
    // local QFile closes on return, so the bytes are on disk when the caller opens the file.
    QString writeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QAction* action(const char* name) { return m_window->action(name); }
    QMdiArea* area() { return m_window->documentArea(); }
    // Null when no window is active or when the active one holds another kind of widget, such as a
    // FileEditorWindow.
    sqledit::SqlEditorWindow* activeSqlEditor()
    {
        QMdiSubWindow* sub = area()->activeSubWindow();
        return sub ? qobject_cast<sqledit::SqlEditorWindow*>(sub->widget()) : nullptr;
    }
    // A new SQL editor with the text, focused as the user leaves it after typing.
    QsciScintilla* newEditor(const QString& text)
    {
        action("actSqlEditor")->trigger();
        sqledit::SqlEditorWindow* window = activeSqlEditor();
        EXPECT_NE(window, nullptr);
        QsciScintilla* editor = window->fraSQL()->sySQLEdit();
        editor->setText(text);
        editor->setFocus();
        return editor;
    }

    // A file that cannot be opened reads as an empty string, so a missing file can only be told
    // from an empty one by comparing with text that is not empty.
    static QString fileText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_settings;
    QTemporaryDir m_dir;
    // Declared after the two folders because members are destroyed in reverse order: the window
    // goes first, while its settings and files still exist.
    std::unique_ptr<MainWindow> m_window;
};

// Answers a file dialog with a path, typed into its file name box.
test::DialogDriver::Handler chooseFile(const QString& path)
{
    return [path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        // An unexpected dialog under this title is recorded as a failure and closed, so that the
        // command waiting for it can return.
        if (!files) {
            ADD_FAILURE() << "not a file dialog";
            dialog->reject();
            return;
        }
        // The folder is set first, because only the bare file name is typed into the box and it is
        // resolved against the current folder of the dialog.
        files->setDirectory(QFileInfo(path).absolutePath());
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(path).fileName());
        else
            files->selectFile(path);
        dialog->accept(); // QFileDialog's own accept() checks the chosen file
        // If those checks leave the dialog open, done() closes it with the Accepted result without
        // going through them again.
        if (dialog->isVisible())
            dialog->done(QDialog::Accepted);
    };
}

// Two files are opened, then the first is asked for again under four spellings: the same path, one
// with "..", a symbolic link and a relative path. Each must find the existing window instead of
// creating a third.
TEST_F(EditorCommandsTest, OpeningAFileAgainBringsItsWindowForward)
{
    const QString path = writeFile(QStringLiteral("a/x.sql"), "SELECT 1;\n");
    const QString other = writeFile(QStringLiteral("b/y.php"), "<?php echo 1; ?>\n");
    const QString link = m_dir.filePath(QStringLiteral("link.sql"));
    ASSERT_TRUE(QFile::link(path, link));

    m_window->openFileInEditor(path);
    QMdiSubWindow* first = area()->activeSubWindow();
    ASSERT_NE(first, nullptr);
    m_window->openFileInEditor(other);
    EXPECT_NE(area()->activeSubWindow(), first);
    auto* php = qobject_cast<FileEditorWindow*>(area()->activeSubWindow()->widget());
    ASSERT_NE(php, nullptr);
    EXPECT_EQ(php->kind(), FileEditorWindow::Kind::Php);
    const QStringList recent = m_window->recentFiles();
    // The newest file comes first, and the entries are canonical paths, which is what lets
    // different spellings count as one file.
    EXPECT_EQ(recent, (QStringList{QFileInfo(other).canonicalFilePath(),
                                   QFileInfo(path).canonicalFilePath()}));

    const QString before = QDir::currentPath();
    // The relative spelling "a/x.sql" only resolves from inside the work folder. The current
    // directory belongs to the whole process, so it is put back after the loop.
    QDir::setCurrent(m_dir.path());
    for (const QString& again :
         {path, m_dir.filePath(QStringLiteral("a/../a/x.sql")), link, QStringLiteral("a/x.sql")}) {
        // Brings the PHP window, the last one created, to the front, so that each round has to
        // switch back to the first window and cannot pass because it was already active.
        area()->setActiveSubWindow(area()->subWindowList().last());
        m_window->openFileInEditor(again);
        EXPECT_EQ(area()->activeSubWindow(), first) << again.toStdString();
    }
    QDir::setCurrent(before);
    EXPECT_EQ(area()->subWindowList().size(), 2);
    // Opening a file that already has a window does not move it up: y.php stays ahead of x.sql.
    EXPECT_EQ(m_window->recentFiles(), recent);
    EXPECT_EQ(action("actReopen")->menu()->actions().size(), 2);
}

TEST_F(EditorCommandsTest, SaveAsWritesTheFileAndNamesTheWindow)
{
    QsciScintilla* editor = newEditor(QStringLiteral("SELECT 2;\n"));
    const QString path = m_dir.filePath(QStringLiteral("saved.sql"));
    DialogDriver driver;
    driver.on(QStringLiteral("Save as"), chooseFile(path));
    action("actSaveAs")->trigger();
    EXPECT_EQ(fileText(path), QStringLiteral("SELECT 2;\n"));
    // Saving clears the modified flag, and the window takes the full path as its title.
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(activeSqlEditor()->windowTitle(), path);
    EXPECT_TRUE(m_window->recentFiles().isEmpty()); // "Save as" leaves the list alone

    // Save writes to that file now, without a dialog.
    editor->setText(QStringLiteral("SELECT 3;\n"));
    editor->setFocus();
    action("actSave")->trigger();
    EXPECT_EQ(fileText(path), QStringLiteral("SELECT 3;\n"));
    // Still the single title from the first save, which shows that the second one opened no
    // dialog.
    EXPECT_EQ(driver.titles, QStringList{QStringLiteral("Save as")});
}

// The file is opened while its folder is still usable; only then is the folder blocked, so the
// failure happens in the save and not in the opening.
TEST_F(EditorCommandsTest, AFailingSaveIsReportedAndKeepsTheTextModified)
{
    const QString folder = m_dir.filePath(QStringLiteral("locked"));
    const QString path = writeFile(QStringLiteral("locked/x.sql"), "SELECT 1;\n");
    m_window->openFileInEditor(path);
    QsciScintilla* editor = activeSqlEditor()->fraSQL()->sySQLEdit();
    editor->setText(QStringLiteral("SELECT 'changed';\n"));
    editor->setFocus();
    ASSERT_TRUE(editor->isModified());
    // The folder no longer takes files: read-only, or (for root, who writes anyway) a plain file
    // in its place.
    if (geteuid() != 0) {
        // Without write permission no new file can be created in the folder, while the execute bit
        // keeps the path reachable. x.sql keeps its own permissions, so this branch relies on the
        // save creating a file beside it.
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else {
        ASSERT_TRUE(QDir(folder).removeRecursively());
        // With a plain file named "locked", the path locked/x.sql cannot exist for root either.
        writeFile(QStringLiteral("locked"), "not a folder");
    }

    DialogDriver driver;
    action("actSave")->trigger();
    EXPECT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(editor->isModified());
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT 'changed';\n"));
    // Gives the folder its write permission back, so that the temporary directory can delete what
    // is in it.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    editor->setModified(false);
}

TEST_F(EditorCommandsTest, FindReplaceAndSearchAgainContinueFromTheCaret)
{
    QsciScintilla* editor = newEditor(QStringLiteral("abc x abc y abc z\nabc"));
    editor->setCursorPosition(0, 4); // after the first "abc"

    DialogDriver driver;
    driver.on(QStringLiteral("Search Text"), [](QDialog* dialog) {
        dialog->findChild<QComboBox*>(QStringLiteral("cbSearchText"))->setCurrentText("abc");
        dialog->findChild<QAbstractButton*>(QStringLiteral("cbSearchFromCaret"))->setChecked(true);
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    action("actFind")->trigger();
    int line = 0, index = 0, toLine = 0, toIndex = 0;
    editor->getSelection(&line, &index, &toLine, &toIndex);
    EXPECT_EQ(QList<int>({line, index, toLine, toIndex}), QList<int>({0, 6, 0, 9}));

    action("actSearchAgain")->trigger();
    editor->getSelection(&line, &index, &toLine, &toIndex);
    EXPECT_EQ(QList<int>({line, index, toLine, toIndex}), QList<int>({0, 12, 0, 15}));
    action("actSearchAgain")->trigger();
    editor->getSelection(&line, &index, &toLine, &toIndex);
    EXPECT_EQ(QList<int>({line, index, toLine, toIndex}), QList<int>({1, 0, 1, 3}));
    action("actSearchPrevius")->trigger();
    editor->getSelection(&line, &index, &toLine, &toIndex);
    EXPECT_EQ(QList<int>({line, index, toLine, toIndex}), QList<int>({0, 12, 0, 15}));

    // Nothing more after the last one: the selection collapses to its end.
    editor->setCursorPosition(1, 0);
    action("actSearchAgain")->trigger();
    action("actSearchAgain")->trigger();
    EXPECT_FALSE(editor->hasSelectedText());

    // Replace keeps the texts of the search; Replace All from the caret replaces what follows.
    editor->setCursorPosition(0, 10);
    driver.on(QStringLiteral("Replace text"), [](QDialog* dialog) {
        // The search box is already filled with the text of the earlier Find. The handler leaves
        // the caret option as it finds it.
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("cbSearchText"))->currentText(),
                  QStringLiteral("abc"));
        dialog->findChild<QComboBox*>(QStringLiteral("cbReplaceText"))->setCurrentText("Q");
        dialog->findChild<QPushButton*>(QStringLiteral("btnReplaceAll"))->click();
    });
    action("actSearchReplace")->trigger();
    EXPECT_EQ(editor->text(), QStringLiteral("abc x abc y Q z\nQ"));
    EXPECT_EQ(m_window->searchState().replaceHistory, QStringList{QStringLiteral("Q")});
}

TEST_F(EditorCommandsTest, CutPutsThreeFormatsOnTheClipboard)
{
    QsciScintilla* editor = newEditor(QStringLiteral("SELECT id FROM t"));
    editor->setSelection(0, 0, 0, 9);
    action("EditCut")->trigger();
    // The clipboard owns this object and may replace it when its content changes, so the formats
    // are all read before the paste.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("SELECT id"));
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->html().contains(QStringLiteral("<title>Quillon HTML</title>")));
    // The keyword has a span of its own, so the HTML carries the syntax colouring and not just the
    // text.
    EXPECT_TRUE(data->html().contains(QStringLiteral(">SELECT</span>")));
    ASSERT_TRUE(data->hasFormat(QStringLiteral("text/rtf")));
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("{\\info{\\title Quillon RTF}}"));
    EXPECT_TRUE(rtf.contains("SELECT"));
    EXPECT_EQ(editor->text(), QStringLiteral(" FROM t"));

    // The cut left " FROM t"; pasting at column 0 must give the original line again.
    editor->setCursorPosition(0, 0);
    action("EditPaste")->trigger();
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT id FROM t"));
    editor->setModified(false);
}

TEST_F(EditorCommandsTest, PrintPreviewRendersPagesAndPrintingToPdfReadsBack)
{
    QString text;
    // 150 lines are enough to need a second page, and the number in each line tells later whether
    // the first and the last were printed.
    for (int i = 1; i <= 150; ++i)
        text += QStringLiteral("SELECT %1 AS line_number;\n").arg(i);
    QsciScintilla* editor = newEditor(text);
    m_window->enableConnectedActions(true); // printing is offered as after a connect

    DialogDriver driver;
    int pages = 0;
    driver.on(QStringLiteral("Report designer"), [&pages](QDialog* dialog) {
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(preview, nullptr);
        // Lays the pages out now, so that pageCount() does not depend on when the dialog would
        // have painted itself.
        preview->updatePreview();
        pages = preview->pageCount();
        dialog->reject();
    });
    action("actReportDesigner")->trigger();
    EXPECT_GE(pages, 2);

    const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    // The output goes to a file through the printer of the main window. The handler for the print
    // dialog only accepts, so format and file name have to be set before the action runs.
    m_window->printer()->setOutputFormat(QPrinter::PdfFormat);
    m_window->printer()->setOutputFileName(pdf);
    driver.on(QStringLiteral("Print"), [](QDialog* dialog) { dialog->accept(); });
    editor->setFocus();
    action("actPrint")->trigger();
    ASSERT_TRUE(QFileInfo::exists(pdf));

    QProcess pdftotext;
    // Needs the pdftotext program on the machine; "-" sends the text to standard output. If it
    // cannot be started, waitForFinished() returns false and the test fails there.
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString read = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(read.contains(QStringLiteral("SELECT 1 AS line_number;")))
        << read.left(200).toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("SELECT 150 AS line_number;")));
    editor->setModified(false);
}

TEST_F(EditorCommandsTest, PhpAndJavaEditorsOpenEmptyAndSaveAs)
{
    action("actShowJavaEditor")->trigger();
    auto* java = qobject_cast<FileEditorWindow*>(area()->activeSubWindow()->widget());
    ASSERT_NE(java, nullptr);
    EXPECT_EQ(java->windowTitle(), QStringLiteral("Java editor "));
    java->editor()->setText(QStringLiteral("class A {}\n"));
    java->editor()->setFocus();
    const QString path = m_dir.filePath(QStringLiteral("A.java"));
    DialogDriver driver;
    driver.on(QStringLiteral("Save as"), chooseFile(path));
    // The new editor has no file yet, so plain Save asks for one with the "Save as" dialog. Unlike
    // the Save as command, it enters the file in the recent files.
    action("actSave")->trigger();
    EXPECT_EQ(fileText(path), QStringLiteral("class A {}\n"));
    // This window shows only the file name, whereas the SQL editor shows the full path.
    EXPECT_EQ(java->windowTitle(), QStringLiteral("A.java"));
    EXPECT_EQ(m_window->recentFiles(), QStringList{path});
}

} // namespace

namespace {

TEST(RoutineTemplates, AreTheBuiltInTextsWithCrLf)
{
    // Both templates share this header and differ only in the file name, which replaces %1. The
    // line ends are spelled out as CrLf, so a template with bare line feeds fails the comparison.
    const QString header = QStringLiteral("/") + QString(76, QLatin1Char('*')) +
                           QStringLiteral("\r\n--* File Name    : %1\r\n"
                                          "--* Author       : Drovane\r\n"
                                          "--* Description  : FUNCTION example code. \r\n") +
                           QString(77, QLatin1Char('*')) + QStringLiteral("/\r\n\r\n\r\n");
    EXPECT_EQ(routineTemplate(0),
              header.arg(QStringLiteral("my_procedure.sql")) +
                  QStringLiteral("CREATE PROCEDURE `new_procedure`(param1 INTEGER, OUT param2 "
                                 "INTEGER)\r\n    NOT DETERMINISTIC\r\n    SQL SECURITY "
                                 "DEFINER\r\n    COMMENT ''\r\nBEGIN\r\nEND;\r\n\r\n\r\n"));
    EXPECT_EQ(routineTemplate(1),
              header.arg(QStringLiteral("my_function.sql")) +
                  QStringLiteral("CREATE FUNCTION `my_function`(param1 INT)\r\n    RETURNS "
                                 "INT\r\n    NOT DETERMINISTIC\r\n    READS SQL DATA\r\n    SQL "
                                 "SECURITY DEFINER\r\n"
                                 "    COMMENT ''\r\nBEGIN\r\nRETURN 0;\r\nEND;\r\n\r\n"));
    // Only 0 and 1 have a text; the next index gives an empty string.
    EXPECT_TRUE(routineTemplate(2).isEmpty());
}

} // namespace

namespace {

TEST_F(EditorCommandsTest, WindowCommandsArrangeTheDocumentWindows)
{
    // Both editors are marked unmodified because one of them is closed at the end, and a modified
    // editor could answer that with a save prompt.
    newEditor(QStringLiteral("a"))->setModified(false);
    newEditor(QStringLiteral("b"))->setModified(false);
    m_window->enableConnectedActions(true); // the Window commands are offered after a connect
    const QList<QMdiSubWindow*> subs = area()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    action("WindowTileVertical1")->trigger();
    // Vertical tiling puts the windows side by side, with equal y and different x; horizontal
    // tiling stacks them, so the checks swap.
    EXPECT_EQ(subs[0]->y(), subs[1]->y());
    EXPECT_NE(subs[0]->x(), subs[1]->x());
    action("WindowTileHorizontal1")->trigger();
    EXPECT_EQ(subs[0]->x(), subs[1]->x());
    EXPECT_NE(subs[0]->y(), subs[1]->y());
    action("WindowMinimizeAll1")->trigger();
    EXPECT_TRUE(subs[0]->isMinimized() && subs[1]->isMinimized());
    action("WindowClose1")->trigger();
    EXPECT_EQ(area()->subWindowList().size(), 1);
}

} // namespace

namespace {

TEST_F(EditorCommandsTest, SaveOfANewEditorProposesAPlainCaption)
{
    struct Case
    {
        QString caption;
        QString proposed;
    } cases[] = {{QStringLiteral("report1"), QStringLiteral("report1")},
                 {QStringLiteral("SQL Editor 2"), QString()},
                 {QStringLiteral("a.b"), QString()},
                 {QStringLiteral("x|y"), QString()}};
    // Each round opens another editor, which becomes the active one and gets the caption. Only
    // "report1" is offered as a file name; the captions with a blank, a dot or a bar leave the box
    // empty.
    for (const Case& c : cases) {
        QsciScintilla* editor = newEditor(QStringLiteral("SELECT 1;"));
        activeSqlEditor()->setWindowTitle(c.caption);
        DialogDriver driver;
        // Neither expected value equals this text, so a dialog that never opened shows up as a
        // mismatch and not as an empty proposal.
        QString offered = QStringLiteral("<none>");
        driver.on(QStringLiteral("Save as"), [&offered](QDialog* dialog) {
            offered = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            dialog->reject(); // a silent abort
        });
        editor->setFocus();
        // Called directly and not through the action, because the return value matters: a
        // cancelled save reports false and leaves the text modified.
        EXPECT_FALSE(m_window->saveEditor());
        EXPECT_EQ(offered, c.proposed) << c.caption.toStdString();
        EXPECT_TRUE(driver.errors.isEmpty());
        EXPECT_TRUE(editor->isModified());
        editor->setModified(false);
    }
}

TEST_F(EditorCommandsTest, CancelInTheSavePromptKeepsAModifiedEditorOpen)
{
    action("actShowPHPEditor")->trigger();
    QMdiSubWindow* sub = area()->activeSubWindow();
    auto* php = qobject_cast<FileEditorWindow*>(sub->widget());
    ASSERT_NE(php, nullptr);
    php->editor()->setText(QStringLiteral("<?php ?>"));
    DialogDriver driver;
    QString question;
    driver.on(QStringLiteral("PHP editor"), [&question](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        question = box->text();
        box->button(QMessageBox::Cancel)->click();
    });
    // close() asks about the modified text, and the handler answers Cancel. The window must then
    // refuse to close, so it is still in the area and still modified.
    sub->close();
    EXPECT_EQ(question, QStringLiteral("Save editor to  'PHP editor'?"));
    EXPECT_EQ(area()->subWindowList().size(), 1);
    EXPECT_TRUE(php->editor()->isModified());
    php->editor()->setModified(false);
}

} // namespace
