// The main window's "Go to line" on the text of the active editor window.

#include "WidgetTestSupport.h"

#include "shell/MainWindow.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace calvenor::session;
using namespace calvenor::widgets;
using namespace calvenor::shell;
using calvenor::test::DialogDriver;

namespace {

TEST(gotoLine, SelectsTheTypedLineAndReportsWhatIsNoNumber)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("three.sql"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The line ends are CR LF while the expected selections hold neither character, so the
    // selection of a line has to stop before both.
    file.write("select a\r\nfrom t\r\nwhere a = 1;\r\n");
    file.close();

    MainWindow window;
    window.show();
    window.fileHandedOver(path);
    QMdiSubWindow* sub = window.documentArea()->subWindowList().value(0);
    ASSERT_NE(sub, nullptr);
    window.documentArea()->setActiveSubWindow(sub);
    auto* editor = sub->findChild<QsciScintilla*>();
    ASSERT_NE(editor, nullptr);
    auto* action = window.findChild<QAction*>(QStringLiteral("actGotoLine"));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled()); // the editor window switched the editor actions on

    struct Case
    {
        QString typed;
        QString selected; // empty: the number is refused
    };
    // Typed numbers count from 1: "2" selects the second line of the file, "from t". The last case
    // is text that is no number.
    const Case cases[] = {{QStringLiteral("2"), QStringLiteral("from t")},
                          {QStringLiteral("3"), QStringLiteral("where a = 1;")},
                          {QStringLiteral("two"), QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Moving the cursor also drops the selection of the case before. Without it the refused
        // case would still find "where a = 1;" selected.
        editor->setCursorPosition(0, 0);
        // A driver for each case, so its error count starts at zero.
        DialogDriver driver;
        // Registered before the trigger, because the results are checked as soon as trigger()
        // returns.
        driver.on(QStringLiteral("Go to line number"), [&](QDialog* dialog) {
            // Key events go through the field's own input handling, which setText() would bypass.
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("edLine")), c.typed);
            dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        });
        action->trigger();
        if (c.selected.isEmpty()) {
            ASSERT_EQ(driver.errors.size(), 1);
            // The error has to quote what was typed, here "two".
            EXPECT_TRUE(driver.errors[0].contains(c.typed)) << driver.errors[0].toStdString();
            EXPECT_FALSE(editor->hasSelectedText());
        } else {
            EXPECT_TRUE(driver.errors.isEmpty());
            EXPECT_EQ(editor->selectedText(), c.selected);
        }
    }
}

} // namespace
