#pragma once

#include <QString>
#include <QStringList>

namespace calvenor::session {

// One mail handed to the desktop's mail client, which shows it for the user to complete and send.
struct MailMessage
{
    QStringList recipients;
    QStringList copyTo;
    QStringList blindCopyTo;
    QString subject;
    QString body;
    QStringList attachedFiles;
};

// The program that opens the mail client: the option "Mail Command", else xdg-email.
QString mailCommand();
// The argument list of the mail command for the message: copies, blind copies, subject, body and
// attachments as options, then the recipients. An empty list adds no option.
QStringList mailArguments(const MailMessage& message);
// Starts the mail command with the message; false when it could not be started.
bool sendMail(const MailMessage& message);
// One recipient, one attachment when the path is not empty.
bool sendMail(const QString& recipient, const QString& subject, const QString& body,
              const QString& attachmentPath);
bool sendMailFiles(const QString& recipient, const QString& subject, const QString& body,
                   const QStringList& files);

// The body of the support mail: the server's and the client library's versions, the character
// set and the operating system, each behind its label.
QString supportMailBody(const QString& serverVersion, const QString& clientVersion,
                        const QString& charset, const QString& osVersion);

} // namespace calvenor::session
