#include "MainWindowFixture.h"

#include "admin/ui/ProcedureBuilder.h"
#include "admin/ui/ReportWindow.h"
#include "sqledit/ui/SqlTextFrame.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>

using namespace calvenor;
using calvenor::test::DialogDriver;

namespace {

// Save and Save as of the main window on the procedure builder and the report viewer.
class DocumentSaveTest : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }

    QAction* action(const char* name) { return m_window->action(name); }
    template <typename Window> Window* activeWindow()
    {
        QMdiSubWindow* sub = m_window->documentArea()->activeSubWindow();
        return sub ? qobject_cast<Window*>(sub->widget()) : nullptr;
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Answers the "Save as" dialog with a name typed into its file name box (the dialog adds its
    // default suffix to a name without one).
    static DialogDriver::Handler chooseFile(const QString& folder, const QString& name)
    {
        return [folder, name](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            if (!files) {
                ADD_FAILURE() << "not a file dialog";
                dialog->reject();
                return;
            }
            files->setDirectory(folder);
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
            dialog->accept();
            if (dialog->isVisible())
                dialog->done(QDialog::Accepted);
        };
    }

    QTemporaryDir m_dir;
};

TEST_F(DocumentSaveTest, ProcedureBuilderSavesItsSourceAsSqlAndThenWithoutAsking)
{
    action("actProcBuilder")->trigger();
    auto* builder = activeWindow<admin::ProcedureBuilder>();
    ASSERT_NE(builder, nullptr);
    QsciScintilla* editor = builder->fraSQL()->sySQLEdit();
    editor->setText(QStringLiteral("CREATE PROCEDURE p() SELECT 'é';\n"));
    editor->setFocus();
    ASSERT_TRUE(editor->isModified());

    DialogDriver driver;
    driver.on(QStringLiteral("Save as"), chooseFile(m_dir.path(), QStringLiteral("proc")));
    action("actSave")->trigger();
    const QString path = m_dir.filePath(QStringLiteral("proc.sql"));
    EXPECT_EQ(fileBytes(path), QByteArray("CREATE PROCEDURE p() SELECT '\xc3\xa9';\n"));
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(builder->panelText(3), QStringLiteral("proc.sql"));
    EXPECT_EQ(m_window->recentFiles(), QStringList{path});

    // Save again writes there without a dialog; Save as asks for a new file.
    editor->setText(QStringLiteral("CREATE PROCEDURE p() SELECT 2;\n"));
    editor->setFocus();
    action("actSave")->trigger();
    EXPECT_EQ(fileBytes(path), QByteArray("CREATE PROCEDURE p() SELECT 2;\n"));
    EXPECT_EQ(driver.titles, QStringList{QStringLiteral("Save as")});
    driver.on(QStringLiteral("Save as"), chooseFile(m_dir.path(), QStringLiteral("copy.sql")));
    action("actSaveAs")->trigger();
    EXPECT_EQ(fileBytes(m_dir.filePath(QStringLiteral("copy.sql"))),
              QByteArray("CREATE PROCEDURE p() SELECT 2;\n"));
    EXPECT_EQ(builder->panelText(3), QStringLiteral("copy.sql"));
    EXPECT_EQ(m_window->recentFiles(), QStringList{path}); // Save as leaves the list alone
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
}

TEST_F(DocumentSaveTest, ReportViewerSavesItsXmlOrTheHtmlOfTheFocusedBrowser)
{
    m_database->exec(QStringLiteral("CREATE TABLE `Orders` (id INT PRIMARY KEY, note TEXT)"));
    action("actRepTables")->trigger();
    auto* report = activeWindow<admin::ReportWindow>();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(test::waitUntil([report] { return !report->isLoading(); }));
    ASSERT_TRUE(report->xmlText().contains(QStringLiteral("Orders")));
    ASSERT_TRUE(report->htmlText().contains("Orders"));
    auto* pages = report->findChild<QTabWidget*>(QStringLiteral("pacoReport"));
    auto* xml = report->findChild<QsciScintilla*>(QStringLiteral("fraXML"));
    auto* browser = report->findChild<QTextBrowser*>(QStringLiteral("webReport"));

    DialogDriver driver;
    // The XML editor focused: Save writes the XML (the file enters the recent files) ...
    pages->setCurrentWidget(xml);
    xml->setFocus();
    driver.on(QStringLiteral("Save as"), chooseFile(m_dir.path(), QStringLiteral("report")));
    action("actSave")->trigger();
    const QString xmlPath = m_dir.filePath(QStringLiteral("report.xml"));
    EXPECT_EQ(fileBytes(xmlPath), report->xmlText().toUtf8());
    EXPECT_EQ(m_window->recentFiles(), QStringList{xmlPath});
    // ... and Save as too, leaving the recent files alone.
    driver.on(QStringLiteral("Save as"), chooseFile(m_dir.path(), QStringLiteral("again")));
    action("actSaveAs")->trigger();
    EXPECT_EQ(fileBytes(m_dir.filePath(QStringLiteral("again.xml"))), report->xmlText().toUtf8());
    EXPECT_EQ(m_window->recentFiles(), QStringList{xmlPath});

    // The browser focused (the user clicks into it, which brings the main window back to the
    // front after the file dialogs): Save as writes the HTML.
    m_window->activateWindow();
    ASSERT_TRUE(test::waitUntil([this] { return QApplication::activeWindow() == m_window.get(); }));
    pages->setCurrentWidget(browser);
    browser->setFocus();
    driver.on(QStringLiteral("Save as"), chooseFile(m_dir.path(), QStringLiteral("report")));
    action("actSaveAs")->trigger();
    const QString htmlPath = m_dir.filePath(QStringLiteral("report.html"));
    EXPECT_EQ(fileBytes(htmlPath), report->htmlText());
    EXPECT_EQ(m_window->recentFiles(), (QStringList{htmlPath, xmlPath}));
    EXPECT_EQ(driver.titles.size(), 3);
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
}

} // namespace
