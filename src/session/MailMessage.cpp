/*
 * Hands a mail to the desktop's mail program as a command line. The sendMail overload for one
 * recipient and sendMailFiles fill a MailMessage, which mailArguments turns into options for the
 * program named by mailCommand. That program is started detached, so nothing here waits for it or
 * learns what became of the mail.
 */
#include "session/MailMessage.h"

#include "resources/session/OptionNames.h"
#include "session/AppTexts.h"
#include "session/OptionsStore.h"

#include <QProcess>

namespace calvenor::session {

QString mailCommand()
{
    // Trimming makes an option of blanks alone count as unset, so xdg-email is used then too.
    const QString command = readOptionString(opt::MailCommand, QString()).trimmed();
    return command.isEmpty() ? QStringLiteral("xdg-email") : command;
}

QStringList mailArguments(const MailMessage& message)
{
    QStringList arguments{QStringLiteral("--utf8")};
    // Each address gets an option of its own: two copies a and b give --cc a --cc b.
    for (const QString& copy : message.copyTo)
        arguments << QStringLiteral("--cc") << copy;
    for (const QString& copy : message.blindCopyTo)
        arguments << QStringLiteral("--bcc") << copy;
    if (!message.subject.isEmpty())
        arguments << QStringLiteral("--subject") << message.subject;
    if (!message.body.isEmpty())
        arguments << QStringLiteral("--body") << message.body;
    for (const QString& file : message.attachedFiles)
        arguments << QStringLiteral("--attach") << file;
    arguments += message.recipients;
    return arguments;
}

bool sendMail(const MailMessage& message)
{
    // The arguments go as a list without a shell, so blanks and quotes in a subject or body need
    // no escaping.
    return QProcess::startDetached(mailCommand(), mailArguments(message));
}

bool sendMail(const QString& recipient, const QString& subject, const QString& body,
              const QString& attachmentPath)
{
    // An empty path must become an empty list, as a list holding one empty string would add
    // --attach with no file.
    return sendMailFiles(recipient, subject, body,
                         attachmentPath.isEmpty() ? QStringList() : QStringList{attachmentPath});
}

bool sendMailFiles(const QString& recipient, const QString& subject, const QString& body,
                   const QStringList& files)
{
    MailMessage message;
    if (!recipient.isEmpty())
        message.recipients.append(recipient);
    message.subject = subject;
    message.body = body;
    message.attachedFiles = files;
    return sendMail(message);
}

QString supportMailBody(const QString& serverVersion, const QString& clientVersion,
                        const QString& charset, const QString& osVersion)
{
    return appText(AppText::ReportServerLabel) + serverVersion + QLatin1Char('\n') +
           appText(AppText::ReportClientLabel) + clientVersion + QLatin1Char('\n') +
           appText(AppText::ReportCharsetLabel) + charset + QStringLiteral("\n\r") +
           appText(AppText::ReportOsLabel) + osVersion;
}

} // namespace calvenor::session
