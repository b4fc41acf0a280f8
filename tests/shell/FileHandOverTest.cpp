/*
 * Hands file paths to a main window and checks, in one test on one window, that a file opens once
 * with its text, that reaching it again adds no second window, and that an absent file gives one
 * error and no window.
 */
#include "WidgetTestSupport.h"

#include "shell/MainWindow.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "sqledit/ui/SqlEditorWindow.h"

#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor::session;
using namespace calvenor::widgets;
using namespace calvenor::shell;
using calvenor::test::DialogDriver;

namespace {

TEST(FileHandOver, OpensTheFileOnceAndReportsWhatCannotBeRead)
{
    // The folder is deleted with its contents when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.sql"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SELECT 'über' FROM dual;\n");
    file.close();

    MainWindow window;
    window.show();
    // Minimised first, so the check after the hand-over shows that taking a file restores the
    // window.
    window.showMinimized();
    window.fileHandedOver(path);
    EXPECT_FALSE(window.isMinimized());
    QList<QMdiSubWindow*> windows = window.documentArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    // The canonical path has symbolic links resolved, so the title compares equal even where the
    // temporary folder is reached through one.
    EXPECT_EQ(windows[0]->widget()->windowTitle(), QDir(path).canonicalPath());
    auto* editor = qobject_cast<calvenor::sqledit::SqlEditorWindow*>(windows[0]->widget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->fraSQL()->sySQLEdit()->text(), QStringLiteral("SELECT 'über' FROM dual;\n"));

    window.fileHandedOver(path); // already shown: brought to the front, not opened again
    // A relative path is taken from the current folder: the same file, already shown.
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back right after the call.
    QDir::setCurrent(dir.path());
    window.openFileInEditor(QStringLiteral("report.sql"));
    QDir::setCurrent(before);
    EXPECT_EQ(window.documentArea()->subWindowList().size(), 1);

    // Made only now, so the one error counted below comes from the missing file.
    DialogDriver driver;
    const QString missing = dir.filePath(QStringLiteral("gone.sql"));
    window.fileHandedOver(missing);
    ASSERT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(driver.errors[0].startsWith(QStringLiteral("Error opening ") + missing +
                                            QStringLiteral(" - Cannot open file \"") + missing))
        << driver.errors[0].toStdString();
    EXPECT_EQ(window.documentArea()->subWindowList().size(), 1);
}

} // namespace
