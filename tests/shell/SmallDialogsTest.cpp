/*
 * Plays a user's part in four small dialogs: choosing a database, going to a line, the about box
 * and the visual compare. exec() blocks, so runDialog first registers a handler under the window
 * title with a DialogDriver; the handler then finds widgets by object name, works them and closes
 * the dialog while exec() is running. Results are read from the dialog object afterwards. The
 * compare tests also need real files and a program at the diff tool's path, which they create and
 * remove themselves.
 */
#include "WidgetTestSupport.h"

#include "shell/AboutDialog.h"
#include "widgets/GoToLineDialog.h"
#include "shell/VisualCompareDialog.h"
#include "shell/ChooseObjectDatabaseDialog.h"
#include "platform/Error.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::widgets;
using namespace calvenor::shell;
using calvenor::test::DialogDriver;

namespace {

// EXPECT is used because ASSERT cannot return from a function with a result. The name of a missing
// widget is therefore reported before the null pointer goes back to the caller.
template <typename T> T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Runs a dialog modally with `user` playing the user's part; returns its result.
int runDialog(QDialog& dialog, DialogDriver::Handler user)
{
    // The handler has to be in place before exec(), which does not return until something closes
    // the dialog. A handler must therefore end by accepting or rejecting it.
    DialogDriver driver;
    driver.on(dialog.windowTitle(), std::move(user));
    return dialog.exec();
}

TEST(ObjectsFromServer, OffersTheCandidatesAndGivesTheChosenOne)
{
    struct Case
    {
        QStringList databases;
        int choose; // index chosen by the user, -1 to keep the first
        bool ok;
        QString result;
    };
    // The third row cancels and still expects "shop": databaseName() gives the current choice
    // whatever the dialog's result. The last row accepts an empty list and expects an empty name.
    const Case cases[] = {
        {{QStringLiteral("shop"), QStringLiteral("shop copy")},
         1,
         true,
         QStringLiteral("shop copy")},
        {{QStringLiteral("shop"), QStringLiteral("shop copy")}, -1, true, QStringLiteral("shop")},
        {{QStringLiteral("shop")}, -1, false, QStringLiteral("shop")},
        {{}, -1, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.databases.join(',').toStdString());
        ChooseObjectDatabaseDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Objects from MySQL Server"));
        dialog.setDatabases(c.databases);
        const int result = runDialog(dialog, [&](QDialog* d) {
            auto* list = child<QComboBox>(d, "cboDatabase");
            QStringList shown;
            for (int i = 0; i < list->count(); ++i)
                shown.append(list->itemText(i));
            EXPECT_EQ(shown, c.databases);
            // A combo box without entries has the current index -1; otherwise the first entry is
            // preselected, which the rows with choose = -1 rely on.
            EXPECT_EQ(list->currentIndex(), c.databases.isEmpty() ? -1 : 0);
            if (c.choose >= 0)
                list->setCurrentIndex(c.choose);
            child<QPushButton>(d, c.ok ? "btnOk" : "btnCancel")->click();
        });
        EXPECT_EQ(result, c.ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.databaseName(), c.result);
    }
}

TEST(gotoLine, EnterAcceptsTheTypedNumber)
{
    struct Case
    {
        QString typed;
        int line; // 0: not a number
    };
    // Blanks around a number are ignored, so " 7 " gives 7. "x1" and an empty field are expected
    // to fail as a whole, not to give 1 or 0.
    const Case cases[] = {{QStringLiteral("12"), 12},
                          {QStringLiteral(" 7 "), 7},
                          {QStringLiteral("x1"), 0},
                          {QString(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        GoToLineDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Go to line number"));
        const int result = runDialog(dialog, [&](QDialog* d) {
            auto* edit = child<QLineEdit>(d, "edLine");
            // keyClicks() sends its events straight to the widget it is given, so the typing below
            // would work without focus. This line checks that a user can type at once.
            EXPECT_TRUE(edit->hasFocus());
            QTest::keyClicks(edit, c.typed);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        // Return accepts the dialog whatever was typed. The text is judged only when lineNumber()
        // is called, so a caller must expect an Error even after Accepted.
        EXPECT_EQ(result, QDialog::Accepted);
        if (c.line > 0)
            EXPECT_EQ(dialog.lineNumber(), c.line);
        else
            EXPECT_THROW(dialog.lineNumber(), Error);
    }
    GoToLineDialog dialog;
    EXPECT_EQ(runDialog(dialog, [](QDialog* d) { child<QPushButton>(d, "btnClose")->click(); }),
              QDialog::Rejected);
}

TEST(AboutBox, ShowsTheVersionAndClosesOnAClickOnThePicture)
{
    AboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(child<QLabel>(&dialog, "lblVersion")->text(), QStringLiteral("3.3 Build(3.4.1.0)"));
    // A QLabel has no click() to call as a button has, so a mouse event is sent to the picture. It
    // closes the dialog as accepted, not as rejected.
    const int result = runDialog(dialog, [](QDialog* d) {
        QTest::mouseClick(child<QLabel>(d, "imgPicture"), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
}

// Provides two existing files to compare and keeps settings out of the user's own folder.
class VisualCompare : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // This affects only QSettings objects created later, so it has to run before a test builds
        // its dialog.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        m_first = m_dir.filePath(QStringLiteral("old version.sql"));
        // The blank in one name and the quotes in the other show whether a path reaches the diff
        // tool as one unchanged argument.
        m_second = m_dir.filePath(QStringLiteral("new 'version'.pkg"));
        for (const QString& path : {m_first, m_second}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("select 1;\n");
        }
    }

    QTemporaryDir m_dir;
    QString m_first, m_second;
};

TEST_F(VisualCompare, CompareIsEnabledWhileBothFilesExist)
{
    VisualCompareDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Visual Compare"));
    runDialog(dialog, [&](QDialog* d) {
        auto* compare = child<QPushButton>(d, "btnCompare");
        auto* first = child<QLineEdit>(d, "edFile1");
        auto* second = child<QLineEdit>(d, "edFile2");
        EXPECT_FALSE(compare->isEnabled());
        first->setText(m_first);
        EXPECT_FALSE(compare->isEnabled());
        second->setText(m_dir.filePath(QStringLiteral("missing.sql")));
        EXPECT_FALSE(compare->isEnabled());
        second->setText(m_second);
        EXPECT_TRUE(compare->isEnabled());
        second->setText(m_dir.path()); // a folder is no file
        EXPECT_FALSE(compare->isEnabled());
        second->setText(m_second);
        // A file deleted after choosing: checked again when an edit changes.
        QFile::remove(m_second);
        // Deleting a file sends no signal to the dialog, so the button keeps its earlier state
        // until an edit changes.
        EXPECT_TRUE(compare->isEnabled());
        // Setting a line edit to the text it already has emits no textChanged. The added blank
        // makes a real change, and restoring the name leaves the missing second file as the only
        // reason for a disabled button.
        first->setText(m_first + QLatin1Char(' '));
        first->setText(m_first);
        EXPECT_FALSE(compare->isEnabled());
        child<QPushButton>(d, "btnClose")->click();
    });
}

TEST_F(VisualCompare, CompareStartsTheDiffToolWithBothFilesAndStaysOpen)
{
    EXPECT_EQ(diffToolPath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/Tools/Diff/FVCSDiff.exe"));
    const QString tool = diffToolPath();
    // A tool left by an earlier run would let the start succeed, and the error expected below
    // would not appear.
    QFile::remove(tool);

    // Without the tool the failure is shown.
    {
        VisualCompareDialog dialog;
        // The driver is made here and not through runDialog because its list of errors is read
        // after the dialog has closed.
        DialogDriver driver;
        driver.on(dialog.windowTitle(), [&](QDialog* d) {
            child<QLineEdit>(d, "edFile1")->setText(m_first);
            child<QLineEdit>(d, "edFile2")->setText(m_second);
            child<QPushButton>(d, "btnCompare")->click();
            EXPECT_TRUE(d->isVisible());
            // Compare leaves the dialog open even when the tool fails, so without this exec()
            // would not return.
            d->reject();
        });
        dialog.exec();
        EXPECT_EQ(driver.errors, QStringList{QStringLiteral("Cannot start ") + tool});
    }

    // A stand-in tool writes down its arguments, one a line.
    const QString out = m_dir.filePath(QStringLiteral("arguments.txt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(tool).absolutePath()));
    {
        // The inner block closes the script before it is run; Linux refuses to execute a file that
        // is still open for writing.
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // printf repeats its format for each argument, giving one line apiece. The output is
        // written under another name and then renamed, so the file waited for below appears only
        // when complete.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part'\nmv '%1.part' '%1'\n")
                .arg(out)
                .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    VisualCompareDialog dialog;
    runDialog(dialog, [&](QDialog* d) {
        child<QLineEdit>(d, "edFile1")->setText(m_first);
        child<QLineEdit>(d, "edFile2")->setText(m_second);
        child<QPushButton>(d, "btnCompare")->click();
        EXPECT_TRUE(d->isVisible());
        d->reject();
    });
    // The click does not report when the tool has finished, so the appearance of its output file
    // serves as the sign, for up to 30 seconds.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(out) && waited.elapsed() < 30000)
        QTest::qWait(20);
    // Removed before the next ASSERT, which could leave the test early and keep the script in the
    // application's folder.
    QFile::remove(tool);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
              diffToolArguments(m_first, m_second).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The check above compares the tool's input with diffToolArguments() itself and would miss an
    // error made in both places. Here the arguments are compared with literal ones: "/s:" with the
    // first file, "/t:" with the second, then "/autostart".
    EXPECT_EQ(diffToolArguments(m_first, m_second),
              (QStringList{QStringLiteral("/s:") + m_first, QStringLiteral("/t:") + m_second,
                           QStringLiteral("/autostart")}));
}

} // namespace
