/*
 * Checks the New dialog from the action that opens it to the editor that results. Each case first
 * writes the settings the dialog reads, then registers handlers by dialog title, and only then
 * triggers "actNew". The handlers pick a tab and a template and confirm or cancel, while the test
 * body compares what they captured with the window's state afterwards. An SQL template leads to a
 * second dialog when no database is current, which the two middle cases decline and accept.
 */
#include "MainWindowFixture.h"

#include "session/OptionsStore.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "widgets/ChooseDatabaseDialog.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>

using namespace calvenor;
using calvenor::test::DialogDriver;

namespace {

// Holds both values used here: TemplateDir, the folder the templates come from, and LastTemplate,
// the tab to open on, which the dialog updates when a template is confirmed.
const QString MainKey = QStringLiteral("\\Software\\Pellidor\\syn\\Main");

// Keeps the order of the tabs, so a position in the result is also a valid index for
// setCurrentIndex.
QStringList tabTexts(QTabBar* tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out.append(tabs->tabText(i));
    return out;
}

QStringList itemTexts(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// Returns void because ASSERT_TRUE needs that; a failure ends only this helper and the caller goes
// on. The file is closed, and its bytes written out, when the QFile goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opening a file for writing does not create its folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Chooses the shipped SQL template "Insert" in the New dialog and confirms.
void chooseSqlInsert(QDialog* dialog)
{
    auto* tabBar = dialog->findChild<QTabBar*>(QStringLiteral("tabTemplates"));
    // Switching the tab refills the template list, so this must happen before the list is searched
    // for "Insert".
    tabBar->setCurrentIndex(int(tabTexts(tabBar).indexOf(QStringLiteral("SQL"))));
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lvwTemplates"));
    list->item(int(itemTexts(list).indexOf(QStringLiteral("Insert"))))->setSelected(true);
    dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
}

using NewFileDialogTest = test::MainWindowFixture;

TEST_F(NewFileDialogTest, ListsTheShippedTemplatesAndOpensTheChosenOne)
{
    // Both values are written anew so that what an earlier test stored does not decide which tab
    // or folder is shown.
    session::regWriteString(MainKey, QStringLiteral("TemplateDir"), QString());
    session::regWriteString(MainKey, QStringLiteral("LastTemplate"), QString());
    QFile shipped(QStringLiteral(":/session/templates/SQL/Insert.sql"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // The expected text is read from the same resource the dialog offers, so an edit to the
    // template needs no change here.
    const QString insertText = QString::fromUtf8(shipped.readAll());

    DialogDriver driver;
    // Filled inside the handler, because the dialog is closed by the time the checks run.
    QStringList tabs;
    QStringList general;
    QStringList sql;
    QString description;
    driver.on(QStringLiteral("New"), [&](QDialog* dialog) {
        auto* tabBar = dialog->findChild<QTabBar*>(QStringLiteral("tabTemplates"));
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lvwTemplates"));
        tabs = tabTexts(tabBar);
        // Must be read before the tab changes: the same list widget serves all tabs and holds only
        // the current one's templates.
        general = itemTexts(list);
        tabBar->setCurrentIndex(int(tabs.indexOf(QStringLiteral("SQL"))));
        sql = itemTexts(list);
        list->item(int(sql.indexOf(QStringLiteral("Insert"))))->setSelected(true);
        // The description belongs to the selected template, so it is read after the selection.
        description = dialog->findChild<QLabel*>(QStringLiteral("lblDescription"))->text();
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    m_window->action("actNew")->trigger();
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("General"), QStringLiteral("Java"),
                                 QStringLiteral("PHP"), QStringLiteral("SQL")}));
    EXPECT_EQ(general, QStringList{QStringLiteral("Script")});
    // Templates are listed without their extension: "Insert.sql" appears as "Insert".
    EXPECT_EQ(sql, (QStringList{QStringLiteral("CreateTable"), QStringLiteral("Insert")}));
    EXPECT_EQ(description, QStringLiteral("Insert rows"));

    QMdiSubWindow* sub = m_window->documentArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto* editor = qobject_cast<sqledit::SqlEditorWindow*>(sub->widget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(m_window->activeEditor()->text(), insertText);
    // Confirming stores the name of the tab, "SQL", not that of the template.
    EXPECT_EQ(session::regReadString(MainKey, QStringLiteral("LastTemplate"), QString()),
              QStringLiteral("SQL"));
}

// An SQL template needs a current database: when the user declines to choose one, no window
// opens and the editor in front keeps its text and its undo history.
TEST_F(NewFileDialogTest, DecliningTheDatabaseLeavesTheEditorInFrontAlone)
{
    session::regWriteString(MainKey, QStringLiteral("TemplateDir"), QString());
    // The session must have no current database, or the second dialog would not appear.
    ASSERT_TRUE(connectTo(QString()));
    m_window->action("actShowPHPEditor")->trigger();
    QsciScintilla* front = m_window->activeEditor();
    ASSERT_NE(front, nullptr);
    // Leaves text and an undo step behind; the last two checks would notice if the template had
    // been loaded into this editor.
    front->insert(QStringLiteral("<?php echo 1; ?>"));
    const int windows = int(m_window->documentArea()->subWindowList().size());

    DialogDriver driver;
    driver.on(QStringLiteral("New"), chooseSqlInsert);
    driver.on(QStringLiteral("Choose database"), [](QDialog* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    m_window->action("actNew")->trigger();
    // The order matters: the database is asked for only after the template was confirmed.
    EXPECT_EQ(driver.titles,
              (QStringList{QStringLiteral("New"), QStringLiteral("Choose database")}));
    EXPECT_EQ(int(m_window->documentArea()->subWindowList().size()), windows);
    EXPECT_EQ(front->text(), QStringLiteral("<?php echo 1; ?>"));
    EXPECT_TRUE(front->isUndoAvailable());
}

// Chosen then, the database gets the new SQL editor, which holds the template.
TEST_F(NewFileDialogTest, ChoosingTheDatabaseOpensTheTemplateInIt)
{
    session::regWriteString(MainKey, QStringLiteral("TemplateDir"), QString());
    QFile shipped(QStringLiteral(":/session/templates/SQL/Insert.sql"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QString insertText = QString::fromUtf8(shipped.readAll());
    ASSERT_TRUE(connectTo(QString()));
    DialogDriver driver;
    driver.on(QStringLiteral("New"), chooseSqlInsert);
    driver.on(QStringLiteral("Choose database"), [&](QDialog* dialog) {
        auto* choose = qobject_cast<widgets::ChooseDatabaseDialog*>(dialog);
        // The null check comes first, so the wait is not started on a dialog of another type.
        ASSERT_TRUE(choose && test::waitUntil([&] { return !choose->isLoading(); }));
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("cobodb"));
        combo->setCurrentIndex(combo->findText(m_database->name()));
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    m_window->action("actNew")->trigger();
    // The database is made current in the background and the editor opens after that, so its
    // window has to be awaited.
    ASSERT_TRUE(test::waitUntil([&] {
        QMdiSubWindow* sub = m_window->documentArea()->activeSubWindow();
        return sub && qobject_cast<sqledit::SqlEditorWindow*>(sub->widget());
    }));
    EXPECT_EQ(driver.titles,
              (QStringList{QStringLiteral("New"), QStringLiteral("Choose database")}));
    EXPECT_EQ(session().database(), m_database->name());
    EXPECT_EQ(m_window->activeEditor()->text(), insertText);
}

TEST_F(NewFileDialogTest, FolderOfSubFoldersOpensOnTheLastTabWithoutHiddenEntries)
{
    QTemporaryDir folder;
    // Folder A gets one template to list and two entries to leave out: a hidden file and a file
    // one level deeper. The hidden folder ".secret" must not become a tab.
    writeFile(folder.filePath(QStringLiteral("A/a.sql")), "-- a\n");
    writeFile(folder.filePath(QStringLiteral("A/.hidden.sql")), "-- hidden\n");
    writeFile(folder.filePath(QStringLiteral("A/inner/b.sql")), "-- inner\n");
    writeFile(folder.filePath(QStringLiteral("B/c.php")), "<?php ?>\n");
    writeFile(folder.filePath(QStringLiteral(".secret/d.sql")), "-- d\n");
    session::regWriteString(MainKey, QStringLiteral("TemplateDir"), folder.path());

    // The first pass has no stored tab and expects A, the first one; the second has "B" stored and
    // expects that tab with its own list.
    for (const QString& last : {QString(), QStringLiteral("B")}) {
        session::regWriteString(MainKey, QStringLiteral("LastTemplate"), last);
        DialogDriver driver;
        QStringList tabs;
        QString current;
        QStringList items;
        // Starts as false, so the check below also fails if the dialog never opened.
        bool stayedOpen = false;
        driver.on(QStringLiteral("New"), [&](QDialog* dialog) {
            auto* tabBar = dialog->findChild<QTabBar*>(QStringLiteral("tabTemplates"));
            tabs = tabTexts(tabBar);
            current = tabBar->tabText(tabBar->currentIndex());
            items = itemTexts(dialog->findChild<QListWidget*>(QStringLiteral("lvwTemplates")));
            // Ok without a selection does nothing.
            dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            // Noted before Cancel is clicked, since the dialog is closed after that in either
            // case.
            stayedOpen = dialog->isVisible();
            dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        const int windows = int(m_window->documentArea()->subWindowList().size());
        m_window->action("actNew")->trigger();
        EXPECT_EQ(tabs, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(int(m_window->documentArea()->subWindowList().size()), windows);
        if (last.isEmpty()) {
            EXPECT_EQ(current, QStringLiteral("A"));
            EXPECT_EQ(items, QStringList{QStringLiteral("a")});
        } else {
            EXPECT_EQ(current, QStringLiteral("B"));
            EXPECT_EQ(items, QStringList{QStringLiteral("c")});
        }
    }
}

} // namespace
