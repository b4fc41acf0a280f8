/*
 * Checks how errors reach the user and how the error dialog passes its report on to a mail
 * program. Error dialogs are modal, so a DialogDriver has to exist before the call that opens one;
 * it reads and closes them from its timer and keeps their texts for the checks. The report sender
 * and the stored options are shared by the whole process, so the tests clear the sender again and
 * direct the options to a temporary folder.
 */
#include "WidgetTestSupport.h"

#include "platform/SystemInfo.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ErrorDialog.h"
#include "platform/Error.h"
#include "session/OptionsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <QLabel>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::widgets;
using calvenor::test::DialogDriver;

namespace {

TEST(ErrorDisplay, ShowsTheMessageAsPlainTextInErrorManager)
{
    DialogDriver driver;
    // Markup in a server message must appear as typed, and the Windows line end comes back as a
    // single "\n".
    const QString message = QStringLiteral("1146 Table 'x.<b>t</b>' doesn't exist\r\nsecond line");
    showErrorMessage(message);
    // An empty message still opens a dialog.
    showErrorMessage(QString());
    EXPECT_EQ(driver.titles, (QStringList{"Error Manager", "Error Manager"}));
    ASSERT_EQ(driver.errors.size(), 2);
    EXPECT_EQ(driver.errors[0],
              QStringLiteral("1146 Table 'x.<b>t</b>' doesn't exist\nsecond line"));
    EXPECT_EQ(driver.errors[1], QString());
}

TEST(ErrorDisplay, AnErrorAlreadyShownIsNotShownAgain)
{
    DialogDriver driver;
    Error reported(QStringLiteral("1064 shown by the connection"));
    // Marks the error as already seen by the user, so the first call below opens no dialog and
    // only the second message is recorded.
    reported.setReported();
    showErrorMessage(reported);
    showErrorMessage(Error(QStringLiteral("not yet shown")));
    EXPECT_EQ(driver.errors, QStringList{QStringLiteral("not yet shown")});
}

TEST(ErrorDisplay, DialogControlsAndReportWithoutConnection)
{
    ErrorDialog dialog;
    dialog.setMessage(QStringLiteral("boom"));
    EXPECT_EQ(dialog.iconKind(), ErrorDialog::ErrorIcon);
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("imgType"))->pixmap().isNull());
    // A number outside the known kinds leaves the dialog with the error icon.
    dialog.setIconKind(7);
    EXPECT_EQ(dialog.iconKind(), ErrorDialog::ErrorIcon);
    dialog.setIconKind(ErrorDialog::Question);
    EXPECT_EQ(dialog.iconKind(), ErrorDialog::Question);
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("btnClose"));
    EXPECT_TRUE(close->isDefault());
    // QDialog settles its initial focus when it is shown, so the focus can only be checked after
    // this.
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), close);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("btnSend"))->text(),
              QStringLiteral("&Send "));
    // With no connection the report is just the message and the system line, parted by a bare
    // carriage return. The version text is asked for at run time because it differs between
    // machines.
    EXPECT_EQ(dialog.errorReport(), QStringLiteral("boom\rOS Version     ") + getOSVersionText());
}

TEST(ErrorDisplay, SendHandsTheReportToTheMailFeature)
{
    QString subject, body;
    setErrorReportSender([&](const QString& s, const QString& b) {
        subject = s;
        body = b;
    });
    ErrorDialog dialog;
    dialog.setMessage(QStringLiteral("boom"));
    dialog.findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
    // The sender outlives this test and refers to its local strings, so it must be removed before
    // they go. It would also take the reports of later tests in place of the mail command.
    setErrorReportSender({});
    EXPECT_EQ(subject, QStringLiteral("MySQL Calvenor 3.4.1.0 - Bugs and Suggestions"));
    EXPECT_EQ(body, dialog.errorReport());
}

// Without a mail program on the desktop "Send" says so, with the system's reason; a mail
// program that takes the report gets subject, body and the support address.
TEST(ErrorDisplay, SendSaysSoWhenNoMailProgramTakesTheReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Redirects the user's INI settings, so the options written below end up in the temporary
    // folder. QSettings applies this only to objects created afterwards, so it comes before the
    // first write.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    const QString received = dir.filePath(QStringLiteral("received"));
    // Writes a small shell script that plays the mail program and returns its path.
    auto script = [&](const char* name, const QByteArray& body) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        // Linux won't run a file that is still open for writing, so it is closed before anything
        // can start it.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    // Three outcomes: a command that can't be started, one that fails with its reason on the error
    // output, and one that succeeds and saves its arguments one to a line.
    const struct
    {
        const char* what;
        QString command;
        const char* reason; // in the message; none: no message
    } cases[] = {
        {"not installed", dir.filePath(QStringLiteral("no-such-mail")), "no-such-mail"},
        {"no mail client",
         script("gives-up", "echo \"xdg-email: no method available for opening 'mailto:'\" >&2\n"
                            "exit 3\n"),
         "xdg-email: no method available for opening 'mailto:'"},
        {"mail client", script("takes-it", "printf '%s\\n' \"$@\" > '" + received.toUtf8() + "'\n"),
         nullptr},
    };
    session::writeOptionString(session::opt::SupportAddress, QStringLiteral("support@example.org"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        session::writeOptionString(session::opt::MailCommand, c.command);
        // A new driver for each case keeps the errors of the earlier ones out of the count.
        DialogDriver driver;
        ErrorDialog dialog;
        dialog.setMessage(QStringLiteral("boom"));
        dialog.findChild<QPushButton*>(QStringLiteral("btnSend"))->click();
        // The click doesn't wait for the mail program. Its process is a direct child of the
        // application, so the results are read only once no such child is left.
        ASSERT_TRUE(test::waitUntil(
            [] { return qApp->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).isEmpty(); }));
        if (!c.reason) {
            EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
            QFile file(received);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString arguments = QString::fromUtf8(file.readAll());
            // With one argument to a line, this match shows that the option and its value arrived
            // as two neighbouring arguments, the subject unbroken despite its blanks.
            EXPECT_TRUE(arguments.contains(QStringLiteral("--subject\nMySQL Calvenor 3.4.1.0 - "
                                                          "Bugs and Suggestions\n")));
            EXPECT_TRUE(arguments.contains(QStringLiteral("--body\n") + dialog.errorReport()));
            // The address is the last argument, after the options.
            EXPECT_TRUE(arguments.endsWith(QStringLiteral("support@example.org\n")));
            continue;
        }
        ASSERT_EQ(driver.errors.size(), 1);
        EXPECT_TRUE(driver.errors[0].startsWith(
            QStringLiteral("The error report could not be handed to a mail program")));
        // For the missing program the reason holds its file name, for the failing one the line it
        // printed.
        EXPECT_TRUE(driver.errors[0].contains(QLatin1String(c.reason)))
            << driver.errors[0].toStdString();
    }
}

} // namespace
