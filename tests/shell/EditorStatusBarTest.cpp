/*
 * Opens PHP and Java files in the editor windows of the main window and checks what surrounds the
 * text: the status bar, the options, the popup menu and the template list. Files, options and
 * shipped templates are put in place before a window opens, since the editor is checked right
 * after opening. Real key events then go to the focused editor. Effects that arrive with a later
 * view update or after a delay are awaited with waitUntil(), while the others are compared at
 * once.
 */
#include "MainWindowFixture.h"

#include "shell/EditorStatusBar.h"
#include "shell/FileEditorWindow.h"
#include "session/OptionsStore.h"
#include "session/ShippedFiles.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QListWidget>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

using namespace calvenor;

namespace {

// The PHP and the Java editor window show the same status bar.
struct EditorCase
{
    const char* fileName;
    // A member function of the main window, called on m_window, so that one test body can open
    // either kind of editor.
    void (shell::MainWindow::*open)(const QString& path);
};

// GoogleTest finds this overload through the namespace of EditorCase and uses it to show the
// parameter in its messages; otherwise it would print the raw bytes of the struct.
void PrintTo(const EditorCase& c, std::ostream* out)
{
    *out << c.fileName;
}

// Serves both kinds of tests: TEST_P bodies run once for each EditorCase, while TEST_F bodies run
// once and must not call GetParam().
class EditorStatusBarTest : public test::MainWindowFixture,
                            public ::testing::WithParamInterface<EditorCase>
{
};

TEST_P(EditorStatusBarTest, ShowsCaretModifiedInsertModeAndPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(GetParam().fileName));
    {
        // The inner block closes the file before the window opens it. The same PHP lines go into
        // the Java file, as only their number matters: the caret is later put on line index 11,
        // and 20 lines leave room for that.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 20; ++i)
            file.write("<?php echo 1; ?>\n");
    }
    (m_window.get()->*GetParam().open)(path);
    QMdiSubWindow* sub = m_window->documentArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto* form = qobject_cast<shell::FileEditorWindow*>(sub->widget());
    ASSERT_NE(form, nullptr);
    auto* bar = form->findChild<shell::EditorStatusBar*>(QStringLiteral("stbaPHP"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->pathText(), path);
    EXPECT_EQ(bar->stateText(), QStringLiteral("Insert"));

    QsciScintilla* editor = form->editor();
    editor->setFocus();
    // The editor reports a moved caret and a changed insert mode when it next updates its view.
    editor->setCursorPosition(11, 4);
    EXPECT_TRUE(test::waitUntil([&] { return bar->stateText() == QStringLiteral("  12:5"); }))
        << bar->stateText().toStdString();
    editor->insert(QStringLiteral("x"));
    EXPECT_EQ(bar->stateText(), QStringLiteral("Modified"));
    editor->setModified(false);
    EXPECT_EQ(bar->stateText(), QStringLiteral("Not modified"));
    QTest::keyClick(editor, Qt::Key_Insert);
    EXPECT_TRUE(editor->overwriteMode());
    EXPECT_TRUE(test::waitUntil([&] { return bar->stateText() == QStringLiteral("Overwrite"); }))
        << bar->stateText().toStdString();
    QTest::keyClick(editor, Qt::Key_Insert);
    EXPECT_TRUE(test::waitUntil([&] { return bar->stateText() == QStringLiteral("Insert"); }))
        << bar->stateText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Editors, EditorStatusBarTest,
    ::testing::Values(EditorCase{"page.php", &shell::MainWindow::openPHPEditor},
                      EditorCase{"Main.java", &shell::MainWindow::openJavaEditor}),
    [](const ::testing::TestParamInfo<EditorCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the part
        // after the dot is used: "php" and "java".
        return QString::fromLatin1(info.param.fileName).section(QLatin1Char('.'), 1).toStdString();
    });

// The code templates of the shipped "Utils/php.dci" reach the editor through "Sql List" (Ctrl+J)
// and, once listed, a moment after a typed "."; the editor takes the look of the options store and
// its popup carries the main window's edit and search actions, then "Sql List".
TEST_F(EditorStatusBarTest, TemplatesOptionsAndPopupReachThePhpEditor)
{
    // Templates and options have to be stored before openPHPEditor(), because the new editor is
    // compared with them straight away.
    session::installShippedFiles();
    session::writeOptionString(session::opt::TabWidth, QStringLiteral("3"));
    session::writeOptionString(session::opt::RightEdge, QStringLiteral("80"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.php"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?php\n\n");
    }
    m_window->openPHPEditor(path);
    auto* form = qobject_cast<shell::FileEditorWindow*>(
        m_window->documentArea()->activeSubWindow()->widget());
    ASSERT_NE(form, nullptr);
    QsciScintilla* editor = form->editor();
    EXPECT_EQ(editor->tabWidth(), 3);
    EXPECT_EQ(editor->edgeColumn(), 80);
    EXPECT_EQ(editor->edgeMode(), QsciScintilla::EdgeLine);

    QStringList popup;
    for (QAction* act : form->popupMenu()->actions())
        popup.append(act->objectName());
    EXPECT_EQ(popup, (QStringList{"EditCopy", "EditPaste", "EditCut", "EditSelectAll", "EditUndo",
                                  "dxEditRedo", "actFind", "actSearchAgain", "actSearchPrevius",
                                  "actSearchReplace", "actSqlList"}));
    EXPECT_EQ(form->popupMenu()->actions().last()->text(), QStringLiteral("Sql List"));

    // Key events and focus depend on the window being the active one, so the test waits for that
    // before it types.
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    editor->setFocus();
    editor->setCursorPosition(1, 0);
    QTest::keyClick(editor, Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return editor->isListActive(); }));
    // At least three items are needed, because two presses of Down from the first one lead to the
    // third.
    ASSERT_GE(form->completionItems().size(), 3);
    EXPECT_EQ(form->completionItems().first(), QStringLiteral("con\tConnect with mysqli"));
    // The third template ("fe", foreach) goes in with the keys a user presses.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isListActive());
    EXPECT_EQ(editor->text(1), QStringLiteral("foreach ($items as $key => $value) {\n"));
    EXPECT_EQ(editor->text(2), QStringLiteral("}\n"));
    int line = -1;
    int column = -1;
    editor->getCursorPosition(&line, &column);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 1);

    QTest::keyClicks(editor, QStringLiteral(" $x."));
    // Right after the dot the list must still be closed; it opens only after a delay, which the
    // next line waits for.
    EXPECT_FALSE(editor->isListActive());
    EXPECT_TRUE(test::waitUntil([&] { return editor->isListActive(); }));
}

// The completion list shows ten lines at most, 260 pixels wide at most, and only the templates
// that go on from the word being typed: typing narrows it, and the choice replaces the word.
TEST_F(EditorStatusBarTest, TheCompletionListIsLimitedToTheTypedWord)
{
    session::installShippedFiles();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.php"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Leaves two empty lines, one for each half of the test, so the letters typed in the first
        // half do not affect the second.
        file.write("<?php\n\n\n");
    }
    m_window->openPHPEditor(path);
    auto* form = qobject_cast<shell::FileEditorWindow*>(
        m_window->documentArea()->activeSubWindow()->widget());
    ASSERT_NE(form, nullptr);
    QsciScintilla* editor = form->editor();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    editor->setFocus();
    // Reads the list as the user sees it: hidden list widgets add nothing, and each entry is cut
    // at the tab, so "con\tConnect with mysqli" becomes "con".
    auto listed = [editor] {
        QStringList items;
        for (auto* list : editor->findChildren<QListWidget*>()) {
            for (int i = 0; list->isVisible() && i < list->count(); ++i)
                items.append(list->item(i)->text().section(QLatin1Char('\t'), 0, 0));
        }
        return items;
    };

    editor->setCursorPosition(1, 0);
    QTest::keyClick(editor, Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return editor->isListActive(); }));
    EXPECT_EQ(listed(), (QStringList{"con", "qry", "fe"}));
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_AUTOCGETMAXHEIGHT), 10);
    // Scintilla keeps this limit in characters, and 0 would mean no limit. Multiplied by the
    // average character width of the lexer's font, it gives the pixels to compare with 260.
    const long widthInCharacters = editor->SendScintilla(QsciScintillaBase::SCI_AUTOCGETMAXWIDTH);
    EXPECT_GT(widthInCharacters, 0);
    EXPECT_LE(widthInCharacters * QFontMetrics(editor->lexer()->defaultFont()).averageCharWidth(),
              260);
    QTest::keyClick(editor, Qt::Key_Q);
    EXPECT_TRUE(test::waitUntil([&] { return listed() == QStringList{"qry"}; }))
        << listed().join(',').toStdString();
    // The word is now "qx", which no template starts with, so the list closes.
    QTest::keyClick(editor, Qt::Key_X);
    EXPECT_TRUE(test::waitUntil([&] { return !editor->isListActive(); }));

    // A word typed before the list: only what matches it, in any letter case; the choice takes
    // the word's place.
    editor->setCursorPosition(2, 0);
    QTest::keyClicks(editor, QStringLiteral("F"));
    QTest::keyClick(editor, Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return editor->isListActive(); }));
    // The capital "F" finds "fe", and a single match is still listed and not inserted by itself.
    EXPECT_EQ(listed(), QStringList{"fe"});
    QTest::keyClick(editor, Qt::Key_Return);
    // The line starts with "foreach" and not with "Fforeach", so the typed letter was replaced.
    EXPECT_EQ(editor->text(2), QStringLiteral("foreach ($items as $key => $value) {\n"));
}

} // namespace
