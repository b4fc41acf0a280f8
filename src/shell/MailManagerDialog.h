#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace calvenor::shell {

// "Mail Manager": a mail composed here (to, copy, subject, message, attachments) and handed to
// the desktop's mail client, where the user sends it. Its "Mail client" page sets the mail
// program (the option "Mail Command"; empty for xdg-email) and says which program mail goes
// through.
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

    // "&Send": refuses an empty recipient; else hands the mail on and closes.
    void send();

private:
    void attach();
    void showMailClient();

    QLineEdit* m_to;
    QLineEdit* m_cc;
    QLineEdit* m_subject;
    QPlainTextEdit* m_message;
    QPlainTextEdit* m_attachments;
    QLineEdit* m_command;
    QLabel* m_client;
    // The body as given and as the message box shows it (the box turns a lone CR into a line
    // break): an unchanged box sends the body as given.
    QString m_body;
    QString m_bodyShown;
};

} // namespace calvenor::shell
