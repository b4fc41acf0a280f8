// The main window's format code and Unformat code actions on the active editor window.

#include "shell/MainWindow.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using calvenor::shell::MainWindow;

namespace {

// Drives a real main window through its format and Unformat actions and checks the text, undo
// history and cursor of the editors. SetUp points the user's data folder at a temporary directory
// before a test builds its window, so the copied settings file lands there. Each test opens a
// script through openInEditor, which also makes its subwindow the active one, and then calls
// trigger. The actions work on the active subwindow, so the test with two editors calls focus
// whenever it changes sides.
class FormatActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        // The formatter's settings file is copied into the user's data folder on first use.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    }

    // Returns null when the file can't be written or no subwindow is there, so callers assert the
    // result before using it.
    QsciScintilla* openInEditor(MainWindow& window, const QByteArray& text,
                                const QString& name = QStringLiteral("script.sql"))
    {
        const QString path = m_data.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(text);
        // Closing flushes the buffered bytes, so the window finds the whole script on disk when it
        // gets the path.
        file.close();
        window.fileHandedOver(path);
        // With no subwindow the index is -1, for which value() gives a null pointer where last()
        // would be invalid.
        QMdiSubWindow* sub = window.documentArea()->subWindowList().value(
            window.documentArea()->subWindowList().size() - 1);
        if (!sub)
            return nullptr;
        window.documentArea()->setActiveSubWindow(sub);
        return sub->findChild<QsciScintilla*>();
    }

    // The user clicks into the editor's window.
    static void focus(MainWindow& window, QsciScintilla* editor)
    {
        for (QMdiSubWindow* sub : window.documentArea()->subWindowList()) {
            if (sub->isAncestorOf(editor))
                window.documentArea()->setActiveSubWindow(sub);
        }
        editor->setFocus();
    }

    // Triggering a disabled action does nothing, so the enabled check tells that case apart from a
    // format that changed nothing.
    static void trigger(MainWindow& window, const char* name)
    {
        auto* act = window.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(act, nullptr) << name;
        EXPECT_TRUE(act->isEnabled());
        act->trigger();
    }

    QTemporaryDir m_data;
};

TEST_F(FormatActions, FormatWithTheShippedSettingsAndUnformatRestores)
{
    MainWindow window;
    window.show();
    const QByteArray original = "select a, b from t where x = 1 and y = 2;\n";
    QsciScintilla* editor = openInEditor(window, original);
    ASSERT_NE(editor, nullptr);
    editor->setEolMode(QsciScintilla::EolUnix);

    trigger(window, "actUnformat"); // nothing formatted yet: the text stays
    EXPECT_EQ(editor->text(), QString::fromUtf8(original));

    trigger(window, "actFormat");
    // The keywords end in a common column six wide: FROM gets two blanks before it, WHERE one and
    // AND three, and the comma stands right after that column.
    EXPECT_EQ(editor->text(),
              QStringLiteral("SELECT a\n      ,b\n  FROM t\n WHERE x = 1\n   AND y = 2;\n"));

    trigger(window, "actUnformat");
    EXPECT_EQ(editor->text(), QString::fromUtf8(original));
}

TEST_F(FormatActions, EachEditorGetsBackItsOwnTextAndBothStepsCanBeUndone)
{
    MainWindow window;
    window.show();
    const QString textA = QStringLiteral("select a, b from t where x = 1 and y = 2;\n");
    const QString formattedA =
        QStringLiteral("SELECT a\n      ,b\n  FROM t\n WHERE x = 1\n   AND y = 2;\n");
    const QString textB = QStringLiteral("select c from u where z = 3;\n");
    const QString formattedB = QStringLiteral("SELECT c\n  FROM u\n WHERE z = 3;\n");
    QsciScintilla* a = openInEditor(window, textA.toUtf8(), QStringLiteral("a.sql"));
    QsciScintilla* b = openInEditor(window, textB.toUtf8(), QStringLiteral("b.sql"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // openInEditor takes the last subwindow, so if the second file opened none, both calls would
    // return the same editor.
    ASSERT_NE(a, b);
    a->setEolMode(QsciScintilla::EolUnix);
    b->setEolMode(QsciScintilla::EolUnix);

    focus(window, a);
    trigger(window, "actFormat");
    EXPECT_EQ(a->text(), formattedA);
    focus(window, b);
    trigger(window, "actUnformat"); // B was never formatted: it keeps its text
    EXPECT_EQ(b->text(), textB);
    trigger(window, "actFormat");
    EXPECT_EQ(b->text(), formattedB);
    focus(window, a);
    trigger(window, "actUnformat");
    EXPECT_EQ(a->text(), textA);
    EXPECT_EQ(b->text(), formattedB);

    // Format and Unformat are one step each in the editor's undo history.
    QTest::keyClick(a, Qt::Key_Z, Qt::ControlModifier);
    // The history of A now holds original, formatted, original, so the first undo brings the
    // formatted text back and the second the original.
    EXPECT_EQ(a->text(), formattedA);
    QTest::keyClick(a, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(a->text(), textA);
    QTest::keyClick(a, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(a->text(), formattedA);
    focus(window, b);
    // B has one step, its Format. Had the earlier Unformat without effect left a step too, undo
    // would still be available after this.
    QTest::keyClick(b, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(b->text(), textB);
    EXPECT_FALSE(b->isUndoAvailable()); // opening the file is no step
}

TEST_F(FormatActions, GiveTheEditorItsOwnLineEnds)
{
    MainWindow window;
    window.show();
    QsciScintilla* editor = openInEditor(window, "select a from t;\r\n");
    ASSERT_NE(editor, nullptr);
    editor->setEolMode(QsciScintilla::EolWindows);
    trigger(window, "actFormat");
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT a\r\n  FROM t;\r\n"));
}

TEST_F(FormatActions, LeaveATextThatDoesNotParseAndGoToItsLine)
{
    MainWindow window;
    window.show();
    const QByteArray original = "select a\nfrom t\nwhere a = | 1;\n";
    QsciScintilla* editor = openInEditor(window, original);
    ASSERT_NE(editor, nullptr);
    trigger(window, "actFormat");
    EXPECT_EQ(editor->text(), QString::fromUtf8(original));
    int line = -1, index = -1;
    editor->getCursorPosition(&line, &index);
    // Cursor lines count from 0, so 2 is the third line, the one with the stray bar.
    EXPECT_EQ(line, 2);
    EXPECT_EQ(index, 0);
}

} // namespace
