#include "MainWindowFixture.h"

#include "shell/EditorStatusBar.h"
#include "shell/FileEditorWindow.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>

using namespace calvenor;

namespace {

using EditorStatusBarTest = test::MainWindowFixture;

TEST_F(EditorStatusBarTest, DISABLED_PhpEditorShowsStateAndPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.php"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 20; ++i)
            file.write("<?php echo 1; ?>\n");
    }
    m_window->openPHPEditor(path);
    QMdiSubWindow* sub = m_window->documentArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto* form = qobject_cast<shell::FileEditorWindow*>(sub->widget());
    ASSERT_NE(form, nullptr);
    auto* bar = form->findChild<shell::EditorStatusBar*>(QStringLiteral("stbaPHP"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->pathText(), path);

    QsciScintilla* editor = form->editor();
    editor->setCursorPosition(11, 4);
    EXPECT_EQ(bar->stateText(), QStringLiteral("  12:5"));
    editor->insert(QStringLiteral("x"));
    EXPECT_EQ(bar->stateText(), QStringLiteral("Modified"));
    editor->setModified(false);
    EXPECT_EQ(bar->stateText(), QStringLiteral("Not modified"));
}

} // namespace
