/*
 * Shows errors in a modal dialog and routes error reports to whoever can send them. Two
 * replaceable functions hold the shared state: the sender and the source of the connection
 * details. A report goes to the installed sender, or without one to a separate mail process that
 * runs on while the user continues. If that process fails, its signals lead back to
 * showErrorMessage, which opens a new dialog with the reason.
 */
#include "widgets/ErrorDisplay.h"

#include "session/ErrorReport.h"
#include "session/AppTexts.h"
#include "session/OptionsStore.h"
#include "widgets/ErrorDialog.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QProcess>

namespace calvenor::widgets {

namespace {

// The static is created on first use, so a sender can be installed at any point of startup. The
// reference lets setErrorReportSender replace it.
ErrorReportSender& reportSender()
{
    static ErrorReportSender sender;
    return sender;
}

ReportConnectionSource& connectionSource()
{
    static ReportConnectionSource source;
    return source;
}

// Says that the report did not reach a mail program, with the system's reason.
void reportNoMailProgram(const QString& reason)
{
    showErrorMessage(session::appText(session::AppText::NoMailProgram).arg(reason));
}

// Opens the desktop's mail client with the report through the mail command (xdg-email). It
// runs on its own; when it cannot start or gives up (no mail program on this desktop), the
// user is told so.
void mailThroughDesktop(const QString& subject, const QString& body)
{
    const QString command =
        session::readOptionString(session::opt::MailCommand, QString()).trimmed();
    // The whole option is taken as the program's name or path; it is not split into a program and
    // arguments.
    const QString program = command.isEmpty() ? QStringLiteral("xdg-email") : command;
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                          QStringLiteral("--body"), body};
    const QString address =
        session::readOptionString(session::opt::SupportAddress, QString()).trimmed();
    if (!address.isEmpty())
        arguments.append(address);

    // Owned by the application and not by a dialog, so the process object outlives the window that
    // started it. The handlers below delete it.
    auto* mail = new QProcess(qApp);
    mail->setProgram(program);
    mail->setArguments(arguments);
    mail->setStandardInputFile(QProcess::nullDevice());
    mail->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(mail, &QProcess::errorOccurred, mail, [mail](QProcess::ProcessError error) {
        // A process that failed to start emits no finished signal, so it is reported and deleted
        // here. A crash is followed by finished and is left to that handler; otherwise the user
        // would be told twice.
        if (error != QProcess::FailedToStart)
            return;
        reportNoMailProgram(mail->program() + QStringLiteral(": ") + mail->errorString());
        mail->deleteLater();
    });
    QObject::connect(
        mail, &QProcess::finished, mail, [mail](int exitCode, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || exitCode != 0) {
                // Standard error is the one channel not sent to the null device, so that it can be
                // read here. If it is empty, exit code 3 reads as "xdg-email: 3".
                QString reason = QString::fromLocal8Bit(mail->readAllStandardError()).trimmed();
                if (reason.isEmpty())
                    reason = mail->program() + QStringLiteral(": ") + QString::number(exitCode);
                reportNoMailProgram(reason);
            }
            // Deferred, because this code still runs inside a signal of the process itself.
            mail->deleteLater();
        });
    mail->start();
}

} // namespace

void showErrorMessage(const QString& message)
{
    ErrorDialog dialog;
    dialog.setMessage(message);
    dialog.exec();
}

void showErrorMessage(const Error& error)
{
    if (!error.isReported())
        showErrorMessage(error.message());
}

// An empty function is accepted and brings back the mail command.
void setErrorReportSender(ErrorReportSender sender)
{
    reportSender() = std::move(sender);
}

void sendErrorReport(const QString& subject, const QString& body)
{
    if (reportSender())
        reportSender()(subject, body);
    else
        mailThroughDesktop(subject, body);
}

void setReportConnectionSource(ReportConnectionSource source)
{
    connectionSource() = std::move(source);
}

std::optional<session::ReportConnectionInfo> reportConnectionInfo()
{
    // Calling an empty std::function would throw, so a source that is not installed is handled
    // first.
    if (!connectionSource())
        return std::nullopt;
    return connectionSource()();
}

} // namespace calvenor::widgets
