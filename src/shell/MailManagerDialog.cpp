#include "shell/MailManagerDialog.h"

#include "shell/ExtraTexts.h"
#include "session/MailMessage.h"
#include "session/OptionsStore.h"
#include "resources/session/OptionNames.h"
#include "widgets/ErrorDisplay.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace calvenor::shell {

namespace {

QString text(const char* id)
{
    return extraText(QStringLiteral("mail.") + QLatin1String(id));
}

} // namespace

MailManagerDialog::MailManagerDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MailExampleMainForm"));
    setWindowTitle(text("Caption"));
    m_to = new QLineEdit(this);
    m_to->setObjectName(QStringLiteral("edtTo"));
    m_cc = new QLineEdit(this);
    m_cc->setObjectName(QStringLiteral("edtCC"));
    m_subject = new QLineEdit(this);
    m_subject->setObjectName(QStringLiteral("edtSubject"));
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("memMessage"));
    m_attachments = new QPlainTextEdit(this);
    m_attachments->setObjectName(QStringLiteral("memAttachments"));

    auto* form = new QFormLayout;
    auto addRow = [form](const char* id, QWidget* field) {
        auto* label = new QLabel(text(id));
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addRow("To", m_to);
    addRow("CC", m_cc);
    addRow("Subject", m_subject);

    auto* pages = new QTabWidget(this);
    auto* messagePage = new QWidget;
    auto* messageLayout = new QVBoxLayout(messagePage);
    messageLayout->addWidget(m_message);
    pages->addTab(messagePage, text("Message"));
    auto* attachPage = new QWidget;
    auto* attachLayout = new QVBoxLayout(attachPage);
    attachLayout->addWidget(m_attachments);
    auto* attachButton = new QPushButton(text("Attach"), attachPage);
    attachButton->setObjectName(QStringLiteral("btnAttach"));
    attachLayout->addWidget(attachButton, 0, Qt::AlignLeft);
    pages->addTab(attachPage, text("Attachments"));
    // The mail client: the program that takes the message (xdg-email hands it to the desktop's
    // mail program).
    auto* clientPage = new QWidget;
    auto* clientLayout = new QFormLayout(clientPage);
    m_command = new QLineEdit(clientPage);
    m_command->setObjectName(QStringLiteral("edtMailCommand"));
    m_command->setPlaceholderText(QStringLiteral("xdg-email"));
    m_command->setText(session::readOptionString(session::opt::MailCommand, QString()).trimmed());
    auto* commandLabel = new QLabel(text("MailProgram"), clientPage);
    commandLabel->setBuddy(m_command);
    clientLayout->addRow(commandLabel, m_command);
    m_client = new QLabel(clientPage);
    m_client->setObjectName(QStringLiteral("lblMailClient"));
    m_client->setWordWrap(true);
    clientLayout->addRow(m_client);
    pages->addTab(clientPage, text("MailClient"));
    connect(m_command, &QLineEdit::textChanged, this, &MailManagerDialog::showMailClient);
    showMailClient();

    auto* sendButton = new QPushButton(text("Send"), this);
    sendButton->setObjectName(QStringLiteral("btnSend"));
    sendButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sendButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    resize(520, 420);

    connect(attachButton, &QPushButton::clicked, this, &MailManagerDialog::attach);
    connect(sendButton, &QPushButton::clicked, this, &MailManagerDialog::send);
}

void MailManagerDialog::setRecipient(const QString& value)
{
    m_to->setText(value);
}

void MailManagerDialog::setSubject(const QString& value)
{
    m_subject->setText(value);
}

void MailManagerDialog::setBody(const QString& value)
{
    m_message->setPlainText(value);
    m_body = value;
    m_bodyShown = m_message->toPlainText();
}

void MailManagerDialog::addAttachments(const QStringList& paths)
{
    for (const QString& path : paths)
        m_attachments->appendPlainText(path);
}

void MailManagerDialog::run(QWidget* parent, const QString& recipient, const QString& subject,
                            const QString& body)
{
    MailManagerDialog dialog(parent);
    dialog.setRecipient(recipient);
    dialog.setSubject(subject);
    dialog.setBody(body);
    dialog.exec();
}

void MailManagerDialog::attach()
{
    const QStringList parts = text("AttachFilter").split(QLatin1Char('|'));
    const QString filter = parts.value(0).section(QLatin1Char('('), 0, 0).trimmed() +
                           QStringLiteral(" (") + parts.value(1) + QLatin1Char(')');
    addAttachments(QFileDialog::getOpenFileNames(this, QString(), QString(), filter));
}

void MailManagerDialog::showMailClient()
{
    const QString command = m_command->text().trimmed();
    const QString program = command.isEmpty() ? QStringLiteral("xdg-email") : command;
    const QString found = QStandardPaths::findExecutable(program);
    m_client->setText(found.isEmpty() ? text("ClientMissing").arg(program)
                                      : text("ClientUsed").arg(program, found));
}

void MailManagerDialog::send()
{
    const QString to = m_to->text().trimmed();
    if (to.isEmpty()) {
        widgets::showErrorMessage(text("ReceiverEmpty"));
        return;
    }
    session::MailMessage message;
    message.recipients.append(to);
    const QString cc = m_cc->text().trimmed();
    if (!cc.isEmpty())
        message.copyTo.append(cc);
    message.subject = m_subject->text();
    const QString shown = m_message->toPlainText();
    message.body = shown == m_bodyShown ? m_body : shown;
    for (const QString& line : m_attachments->toPlainText().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            message.attachedFiles.append(line.trimmed());
    }
    // The program chosen here takes every mail of the program from now on.
    const QString command = m_command->text().trimmed();
    if (command != session::readOptionString(session::opt::MailCommand, QString()).trimmed())
        session::writeOptionString(session::opt::MailCommand, command);
    if (!session::sendMail(message)) {
        widgets::showErrorMessage(text("NoMailProgram").arg(session::mailCommand()));
        return;
    }
    accept();
}

} // namespace calvenor::shell
