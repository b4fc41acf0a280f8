#pragma once

#include <QDialog>

#include "session/MailClients.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTreeWidget;

namespace calvenor::shell {

// "Mail Manager": a mail composed here (to, copy, subject, message, attachments) and handed to
// the desktop's mail client, where the user sends it. Its "Mail client" page lists the desktop's
// mail clients (the handlers of mailto: links) and chooses how mail reaches one: "Automatic"
// through the mail command (the option "Mail Command"; empty for xdg-email), which opens the
// desktop's default client, or "Direct" to the client picked in the list, with the page's
// sender for a client that takes one. Simple MAPI ("MAPI") does not exist on Linux.
class MailManagerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MailManagerDialog(QWidget* parent = nullptr);

    void setRecipient(const QString& value);
    void setSubject(const QString& value);
    void setBody(const QString& value);
    void addAttachments(const QStringList& paths);

    // Composes a mail with these values, modal.
    static void run(QWidget* parent, const QString& recipient, const QString& subject,
                    const QString& body);

    // "&Send": refuses an empty recipient; else hands the mail on and closes. A program that
    // cannot take it is told through the error display and the dialog stays as it was.
    void send();

private:
    QWidget* buildClientPage();
    void attach();
    void showMailClient();
    // Starts the program with the message; false (the error shown) when it could not be started
    // or gave up at once. `waitForExit`: a launcher that ends soon, whose exit status tells
    // whether a client took the message; else the client is started on its own.
    bool launch(const QString& program, const QStringList& arguments, bool waitForExit);
    const session::MailClient* selectedClient() const;

    QLineEdit* m_to;
    QLineEdit* m_cc;
    QLineEdit* m_subject;
    QPlainTextEdit* m_message;
    QPlainTextEdit* m_attachments;
    QLineEdit* m_command;
    QLineEdit* m_sender;
    QLabel* m_client;
    QTreeWidget* m_clientList;
    QRadioButton* m_automatic;
    QRadioButton* m_mapi;
    QRadioButton* m_direct;
    session::MailClientList m_clients;
    // The body as given and as the message box shows it (the box turns a lone CR into a line
    // break): an unchanged box sends the body as given.
    QString m_body;
    QString m_bodyShown;
};

} // namespace calvenor::shell
