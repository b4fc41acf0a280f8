#include "MainWindowFixture.h"

#include "shell/EditorStatusBar.h"
#include "shell/FileEditorWindow.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <Qsci/qsciscintilla.h>

using namespace calvenor;

namespace {

// The PHP and the Java editor window show the same status bar.
struct EditorCase
{
    const char* fileName;
    void (shell::MainWindow::*open)(const QString& path);
};

void PrintTo(const EditorCase& c, std::ostream* out)
{
    *out << c.fileName;
}

class EditorStatusBarTest : public test::MainWindowFixture,
                            public ::testing::WithParamInterface<EditorCase>
{
};

TEST_P(EditorStatusBarTest, ShowsCaretModifiedInsertModeAndPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(GetParam().fileName));
    {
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
        return QString::fromLatin1(info.param.fileName).section(QLatin1Char('.'), 1).toStdString();
    });

} // namespace
