/*
 * Drives the project panel through the main window's actions, the panel's tools and double-clicks
 * in its tree, then compares what must agree: the tree, the panel's file list and the bytes of the
 * project file. Dialogs are answered by handlers that a DialogDriver holds under a caption,
 * registered before the action that opens the dialog. Project files and scripts live in a
 * temporary folder of the fixture, so each test starts with an empty one. Which editors are open
 * is read from a property of the windows in the document area.
 */
#include "MainWindowFixture.h"

#include "shell/ProjectPanel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolBox>
#include <QTreeWidget>

using namespace calvenor;
using calvenor::test::DialogDriver;

namespace {

// Builds a handler that answers a file dialog with `path`. The path is captured by value, so the
// handler does not depend on the caller's string.
test::DialogDriver::Handler chooseFile(const QString& path)
{
    return [path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files) {
            ADD_FAILURE() << "not a file dialog";
            // Closing the unexpected dialog lets the action that opened it return, so the test
            // fails instead of hanging.
            dialog->reject();
            return;
        }
        // The folder is set first because only the bare file name is typed below, and the dialog
        // resolves it against its current folder.
        files->setDirectory(QFileInfo(path).absolutePath());
        // Typing into the name field of Qt's own dialog also works for a file that does not exist
        // yet, such as a new project. Without that field the path is selected instead.
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(path).fileName());
        else
            files->selectFile(path);
        dialog->accept();
        // QFileDialog::accept can return with the dialog still open, for instance when it rejects
        // the name; done then ends it with the accepted result.
        if (dialog->isVisible())
            dialog->done(QDialog::Accepted);
    };
}

class ProjectPanelTest : public test::MainWindowFixture
{
protected:
    shell::ProjectPanel* panel() { return m_window->projectPanel(); }
    QTreeWidget* tree() { return panel()->tree(); }
    // Finds a panel action by object name. The result is null for an unknown name, and the tests
    // trigger it unchecked.
    QAction* tool(const char* name)
    {
        return panel()->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Shown means being a page of the side bar, whether or not it is the current page; indexOf
    // gives -1 for a widget that is no page.
    bool panelShown() { return m_window->sideBar()->indexOf(panel()) >= 0; }
    QString path(const QString& name) { return m_dir.filePath(name); }
    // Creates missing parent folders, so a name like "a/x.sql" works, and returns the full path.
    // The file is closed on return, so its bytes are on disk for the caller.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString full = path(name);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return full;
    }
    QByteArray bytes(const QString& full)
    {
        QFile file(full);
        // The marker keeps a missing or unreadable file apart from an empty one when a comparison
        // fails.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // Lists one path per subwindow in order of creation, which is the order the expected lists
    // use. A window without a path adds an empty string, so it still counts.
    QStringList openPaths()
    {
        QStringList out;
        for (QMdiSubWindow* sub : m_window->documentArea()->subWindowList())
            out.append(sub->widget()->property("editorPath").toString());
        return out;
    }
    QTemporaryDir m_dir;
};

TEST_F(ProjectPanelTest, NewProjectThenAddingAFileTwiceAddsItOnce)
{
    // The project file is only named here, as the action has to create it; the script is really
    // written.
    const QString project = path(QStringLiteral("p.myprj"));
    const QString script = writeFile(QStringLiteral("a/x.sql"), "select 1;\n");
    EXPECT_FALSE(panelShown());
    {
        DialogDriver driver;
        driver.on(QStringLiteral("New project "), chooseFile(project));
        m_window->action("actAddPrj")->trigger();
    }
    // The header is written as soon as the project is created, before any file is added.
    EXPECT_EQ(bytes(project), QByteArray("[FILES]\r\n"));
    ASSERT_TRUE(panelShown());
    EXPECT_EQ(m_window->sideBar()->currentWidget(), panel());
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), QStringLiteral("p.myprj"));
    EXPECT_EQ(tree()->topLevelItem(0)->childCount(), 0);

    // Both passes choose the same script, so the second must leave one child and one line in the
    // project file.
    for (int i = 0; i < 2; ++i) {
        DialogDriver driver;
        driver.on(QStringLiteral("Add File"), chooseFile(script));
        tool("tbAddFile")->trigger();
    }
    ASSERT_EQ(tree()->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("x.sql"));
    // The tree shows just "x.sql", while the project file and files() keep the full path.
    EXPECT_EQ(bytes(project), QByteArray("[FILES]\r\n") + script.toUtf8() + "\r\n");
    EXPECT_EQ(panel()->files(), QStringList{script});
}

TEST_F(ProjectPanelTest, RemoveTakesTheSelectedEntryFromListAndFile)
{
    // Both entries are called x.sql and differ only by folder, so removing by the shown name could
    // hit the wrong one. Neither file exists on disk; listing and removing need only their paths.
    const QString first = path(QStringLiteral("a/x.sql"));
    const QString second = path(QStringLiteral("b/x.sql"));
    const QString project =
        writeFile(QStringLiteral("p.myprj"),
                  "[FILES]\r\n" + first.toUtf8() + "\r\n" + second.toUtf8() + "\r\n");
    DialogDriver driver;
    driver.on(QStringLiteral("Open project"), chooseFile(project));
    m_window->action("actOpenProject")->trigger();
    ASSERT_EQ(tree()->topLevelItem(0)->childCount(), 2);
    // The tool acts on the current item: with child 1 current, b/x.sql goes and a/x.sql stays.
    tree()->setCurrentItem(tree()->topLevelItem(0)->child(1));
    tool("tbRemoveFile")->trigger();
    EXPECT_EQ(panel()->files(), QStringList{first});
    EXPECT_EQ(bytes(project), "[FILES]\r\n" + first.toUtf8() + "\r\n");
    EXPECT_EQ(tree()->topLevelItem(0)->childCount(), 1);
}

TEST_F(ProjectPanelTest, CloseProjectClosesItsEditorsOnlyAndOpenFileWarns)
{
    const QString inProject = writeFile(QStringLiteral("a.sql"), "select 1;\n");
    const QString other = writeFile(QStringLiteral("b.sql"), "select 2;\n");
    const QString project =
        writeFile(QStringLiteral("p.myprj"), "[FILES]\r\n" + inProject.toUtf8() + "\r\n");
    // Opening through the panel itself shows no file dialog, so no handler is needed yet.
    panel()->openProject(project);
    QTreeWidgetItem* node = tree()->topLevelItem(0)->child(0);
    ASSERT_NE(node, nullptr);
    // A double-click opens the file; again, it warns.
    emit tree()->itemDoubleClicked(node, 0);
    EXPECT_EQ(openPaths(), QStringList{inProject});
    // Collected outside the driver's scope and compared as a whole list, so a second warning would
    // fail the test too.
    QStringList warnings;
    {
        DialogDriver driver;
        driver.on(QStringLiteral("Project Manager"), [&](QDialog* dialog) {
            warnings.append(qobject_cast<QMessageBox*>(dialog)->text());
            dialog->accept();
        });
        emit tree()->itemDoubleClicked(node, 0);
    }
    EXPECT_EQ(warnings, QStringList{QStringLiteral("File is already open !!")});
    EXPECT_EQ(openPaths(), QStringList{inProject});

    // This editor's file is not in the project, so closing must pick editors by path and leave it
    // open.
    m_window->openFileInEditor(other);
    m_window->action("actCloseProjects")->trigger();
    EXPECT_EQ(openPaths(), QStringList{other});
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    // Closing a project only takes it out of the panel; its file stays on disk.
    EXPECT_TRUE(QFile::exists(project));
}

// Of the four lines after which the list is built, the two in brackets are skipped, the blank one
// becomes an entry with an empty path and the last one names the script, which gives two entries.
TEST_F(ProjectPanelTest, SectionLinesAreNoEntriesAndAnEmptyEntryNamesNoFile)
{
    const QString script = writeFile(QStringLiteral("a.sql"), "select 1;\n");
    const QString project = writeFile(QStringLiteral("p.myprj"),
                                      "[FILES]\r\n[OTHER]\r\n\r\n" + script.toUtf8() + "\r\n");
    m_window->action("actSqlEditor")->trigger(); // an editor never saved: no path
    // The unsaved editor's path is empty, just like the blank entry's. A plain comparison of paths
    // would take that entry for an open file, or close this editor along with the project.
    ASSERT_EQ(openPaths(), QStringList{QString()});
    DialogDriver driver;
    driver.on(QStringLiteral("Open project"), chooseFile(project));
    m_window->action("actOpenProject")->trigger();
    EXPECT_EQ(panel()->files(), (QStringList{QString(), script}));
    QTreeWidgetItem* root = tree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);

    // The empty entry opens nothing and warns of nothing.
    emit tree()->itemDoubleClicked(root->child(0), 0);
    EXPECT_EQ(openPaths(), QStringList{QString()});
    // Closing the project closes its files' editors only, not the editor without a file.
    emit tree()->itemDoubleClicked(root->child(1), 0);
    EXPECT_EQ(openPaths(), (QStringList{QString(), script}));
    m_window->action("actCloseProjects")->trigger();
    EXPECT_EQ(openPaths(), QStringList{QString()});
    // The driver lives through the whole test, so a single recorded title shows that neither the
    // double-clicks nor the closing raised a dialog.
    EXPECT_EQ(driver.titles, QStringList{QStringLiteral("Open project")});
}

TEST_F(ProjectPanelTest, DropProjectAsksFirst)
{
    const QString project = writeFile(QStringLiteral("p.myprj"), "[FILES]\r\n");
    panel()->openProject(project);
    // No has to come first: it leaves the project open and its file in place for the second pass,
    // where Yes deletes the file and takes the panel away.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        DialogDriver driver;
        driver.on(QStringLiteral("Drop Project"), [answer](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            box->button(answer)->click();
        });
        tool("tbDropProject")->trigger();
        EXPECT_EQ(driver.titles, QStringList{QStringLiteral("Drop Project")});
        // For No the right side is true, so the file must still exist; for Yes it is false, so the
        // file must be gone. The panel follows the same pattern.
        EXPECT_EQ(QFile::exists(project), answer == QMessageBox::No);
        EXPECT_EQ(panelShown(), answer == QMessageBox::No);
    }
}

} // namespace
