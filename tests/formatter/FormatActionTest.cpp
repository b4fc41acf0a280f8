// The main window's format code and Unformat code actions on the active editor window.

#include "shell/MainWindow.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using calvenor::shell::MainWindow;

namespace {

class FormatActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        // The formatter's settings file is copied into the user's data folder on first use.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    }

    QsciScintilla* openInEditor(MainWindow& window, const QByteArray& text)
    {
        const QString path = m_data.filePath(QStringLiteral("script.sql"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(text);
        file.close();
        window.fileHandedOver(path);
        QMdiSubWindow* sub = window.documentArea()->subWindowList().value(0);
        if (!sub)
            return nullptr;
        window.documentArea()->setActiveSubWindow(sub);
        return sub->findChild<QsciScintilla*>();
    }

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
    EXPECT_EQ(editor->text(),
              QStringLiteral("SELECT a\n      ,b\n  FROM t\n WHERE x = 1\n   AND y = 2;\n"));

    trigger(window, "actUnformat");
    EXPECT_EQ(editor->text(), QString::fromUtf8(original));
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
    EXPECT_EQ(line, 2);
    EXPECT_EQ(index, 0);
}

} // namespace
