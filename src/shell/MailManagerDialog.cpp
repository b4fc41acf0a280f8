/*
 * Builds a dialog that composes a mail and hands it to a desktop mail client or to a mail command.
 * buildClientPage() reads the desktop's clients once and wires the controls from which
 * showMailClient() derives the summary text and the enabled fields. send() gathers the fields into
 * a message, takes one of two routes by the radio buttons, stores a changed sender or command as
 * an option and calls launch(). The dialog closes only when launch() reports success, so after a
 * failure the text is still there for another try.
 */
#include "shell/MailManagerDialog.h"

#include "shell/ExtraTexts.h"
#include "session/MailMessage.h"
#include "session/OptionsStore.h"
#include "resources/session/OptionNames.h"
#include "widgets/ErrorDisplay.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::shell {

namespace {

// How long "&Send" waits for the mail command to say whether a client took the message.
constexpr int LauncherGrace = 3000;

// Looks up a text of this dialog by its short id: "To" reads the extra text "mail.To".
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
        // With a buddy set, a mnemonic in the label's text moves the focus to the field.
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
    pages->addTab(buildClientPage(), text("MailClient"));

    auto* sendButton = new QPushButton(text("Send"), this);
    sendButton->setObjectName(QStringLiteral("btnSend"));
    // Enter in one of the line edits presses the default button and so sends the mail.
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

// The mail client page: the desktop's clients, how mail reaches one, the command that opens the
// default one (xdg-email unless the user gives another) and the sender for clients that take one.
QWidget* MailManagerDialog::buildClientPage()
{
    auto* clientPage = new QWidget;
    auto* clientLayout = new QVBoxLayout(clientPage);
    m_clientList = new QTreeWidget(clientPage);
    m_clientList->setObjectName(QStringLiteral("lvClients"));
    m_clientList->setRootIsDecorated(false);
    m_clientList->setHeaderLabels(
        {text("ColumnKeyValue"), text("ColumnClient"), text("ColumnPath")});
    // Row n of the tree stands for clients[n]; selectedClient() depends on that, so the rows must
    // keep the order of this list.
    m_clients = session::desktopMailClients();
    const QColor inactive = palette().color(QPalette::Disabled, QPalette::Text);
    for (const session::MailClient& client : m_clients.clients) {
        auto* row = new QTreeWidgetItem(
            m_clientList, {client.desktopId, client.name,
                           client.program.isEmpty() ? client.exec.value(0) : client.program});
        // A client that cannot be started is only greyed. It can still be picked, and
        // showMailClient() then shows the text for a missing program.
        if (!client.startable) {
            for (int column = 0; column < 3; ++column)
                row->setForeground(column, inactive);
        }
    }
    // A negative defaultIndex means that there is no default client; qMax(0, -1) then selects the
    // first row.
    if (!m_clients.clients.isEmpty())
        m_clientList->setCurrentItem(m_clientList->topLevelItem(qMax(0, m_clients.defaultIndex)));
    clientLayout->addWidget(m_clientList, 1);
    m_client = new QLabel(clientPage);
    m_client->setObjectName(QStringLiteral("lblMailClient"));
    m_client->setWordWrap(true);
    clientLayout->addWidget(m_client);

    auto* clientType = new QGroupBox(text("ClientType"), clientPage);
    clientType->setObjectName(QStringLiteral("grpClientType"));
    auto* typeLayout = new QHBoxLayout(clientType);
    m_automatic = new QRadioButton(text("Automatic"), clientType);
    m_automatic->setObjectName(QStringLiteral("rbAutomatic"));
    m_mapi = new QRadioButton(text("Mapi"), clientType);
    m_mapi->setObjectName(QStringLiteral("rbMapi"));
    // This button can never be checked, so showMailClient() and send() only have to tell "Direct"
    // from everything else.
    m_mapi->setEnabled(false);
    m_mapi->setToolTip(text("MapiMissing"));
    m_direct = new QRadioButton(text("Direct"), clientType);
    m_direct->setObjectName(QStringLiteral("rbDirect"));
    // Direct sending needs a client to go to, so an empty list leaves only the automatic way.
    m_direct->setEnabled(!m_clients.clients.isEmpty());
    m_automatic->setChecked(true);
    typeLayout->addWidget(m_automatic);
    typeLayout->addWidget(m_mapi);
    typeLayout->addWidget(m_direct);
    typeLayout->addStretch();
    clientLayout->addWidget(clientType);

    auto* commandLayout = new QFormLayout;
    m_command = new QLineEdit(clientPage);
    m_command->setObjectName(QStringLiteral("edtMailCommand"));
    m_command->setPlaceholderText(QStringLiteral("xdg-email"));
    m_command->setText(session::readOptionString(session::opt::MailCommand, QString()).trimmed());
    auto* commandLabel = new QLabel(text("MailProgram"), clientPage);
    commandLabel->setBuddy(m_command);
    commandLayout->addRow(commandLabel, m_command);
    m_sender = new QLineEdit(clientPage);
    m_sender->setObjectName(QStringLiteral("edtFrom"));
    m_sender->setToolTip(text("SenderHint"));
    m_sender->setText(session::readOptionString(session::opt::MailSender, QString()).trimmed());
    auto* senderLabel = new QLabel(text("Sender"), clientPage);
    senderLabel->setBuddy(m_sender);
    commandLayout->addRow(senderLabel, m_sender);
    clientLayout->addLayout(commandLayout);
    // The signals are connected after all fields have their first values. Connected earlier,
    // filling m_command would run showMailClient() before m_sender exists. The single call below
    // sets the first state.
    connect(m_command, &QLineEdit::textChanged, this, &MailManagerDialog::showMailClient);
    connect(m_clientList, &QTreeWidget::currentItemChanged, this,
            &MailManagerDialog::showMailClient);
    connect(m_automatic, &QRadioButton::toggled, this, &MailManagerDialog::showMailClient);
    connect(m_direct, &QRadioButton::toggled, this, &MailManagerDialog::showMailClient);
    showMailClient();
    return clientPage;
}

void MailManagerDialog::setRecipient(const QString& value)
{
    m_to->setText(value);
}

void MailManagerDialog::setSubject(const QString& value)
{
    m_subject->setText(value);
}

// Keeps the given body beside the text the box gives back for it, so that send() can tell whether
// the user changed anything. For "a" CR "b" the box gives back two lines; as long as it still
// does, send() uses the form with the CR.
void MailManagerDialog::setBody(const QString& value)
{
    m_message->setPlainText(value);
    m_body = value;
    m_bodyShown = m_message->toPlainText();
}

// Adds one line per path below what the box already holds; send() splits the box into lines again.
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
    // The filter text has its name and its patterns on the two sides of a "|". A text such as "All
    // files (*.*)|*.*" is cut to "All files" and joined again as "All files (*.*)", the form Qt
    // expects.
    const QStringList parts = text("AttachFilter").split(QLatin1Char('|'));
    const QString filter = parts.value(0).section(QLatin1Char('('), 0, 0).trimmed() +
                           QStringLiteral(" (") + parts.value(1) + QLatin1Char(')');
    // A cancelled file dialog returns an empty list, and then nothing is added.
    addAttachments(QFileDialog::getOpenFileNames(this, QString(), QString(), filter));
}

// Without a current row the index is -1 and the result is null. Otherwise the pointer leads into
// m_clients, which is filled once while the page is built, so it holds as long as the dialog
// lives.
const session::MailClient* MailManagerDialog::selectedClient() const
{
    const int row = m_clientList->indexOfTopLevelItem(m_clientList->currentItem());
    return row >= 0 && row < m_clients.clients.size() ? &m_clients.clients[row] : nullptr;
}

void MailManagerDialog::showMailClient()
{
    m_command->setEnabled(m_automatic->isChecked());
    const session::MailClient* picked = selectedClient();
    // send() passes a sender on only when this field is enabled, so the rule for who gets one is
    // decided here.
    m_sender->setEnabled(m_direct->isChecked() && picked &&
                         session::mailClientTakesSender(*picked));
    if (m_direct->isChecked()) {
        if (!picked)
            m_client->clear();
        else if (picked->startable)
            m_client->setText(text("DirectClient").arg(picked->name, picked->program));
        else
            m_client->setText(text("DirectMissing").arg(picked->name, picked->exec.value(0)));
        return;
    }
    const QString client =
        m_clients.defaultIndex < 0
            ? text("NoDefaultClient")
            : text("AutomaticClient").arg(m_clients.clients[m_clients.defaultIndex].name);
    const QString command = m_command->text().trimmed();
    const QString program = command.isEmpty() ? QStringLiteral("xdg-email") : command;
    // A bare name is searched for in PATH. An empty result only changes the text shown; it does
    // not keep send() from trying.
    const QString found = QStandardPaths::findExecutable(program);
    m_client->setText(client + QLatin1Char('\n') +
                      (found.isEmpty() ? text("ClientMissing").arg(program)
                                       : text("ClientUsed").arg(program, found)));
}

// Reports whether the message counts as handed over. A detached client counts as soon as it
// started. A launcher counts when it exits with code 0 or still runs after the 3000 ms of
// LauncherGrace; a failed start, a crash or another exit code shows an error and gives false.
bool MailManagerDialog::launch(const QString& program, const QStringList& arguments,
                               bool waitForExit)
{
    const QString cannotStart = text("NoMailProgram").arg(program);
    if (!waitForExit) {
        // A client runs on its own: it outlives this program, which it does not belong to.
        QProcess client;
        client.setProgram(program);
        client.setArguments(arguments);
        client.setStandardInputFile(QProcess::nullDevice());
        if (!client.startDetached()) {
            widgets::showErrorMessage(cannotStart);
            return false;
        }
        return true;
    }
    // The launcher (xdg-email) ends once a client has the message, or says that none takes
    // it. One still running after a moment has handed the message on; it is left to finish.
    auto* launcher = new QProcess(this);
    launcher->setProgram(program);
    launcher->setArguments(arguments);
    launcher->setStandardInputFile(QProcess::nullDevice());
    // Standard error stays connected, because it is read below for the failure message.
    launcher->setStandardOutputFile(QProcess::nullDevice());
    QEventLoop wait;
    // Whichever comes first ends the wait: the timer, the end of the process or its error. The
    // loop is the receiver in all three cases, so nothing reaches it after it is gone.
    QTimer::singleShot(LauncherGrace, &wait, &QEventLoop::quit);
    connect(launcher, &QProcess::finished, &wait, &QEventLoop::quit);
    connect(launcher, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    // The local loop goes on handling events, so the dialog is disabled to keep a second click on
    // Send from starting another launcher.
    setEnabled(false);
    launcher->start();
    wait.exec();
    setEnabled(true);
    // This is checked before the state, since a process that failed to start is not running either
    // and has no exit code to judge.
    if (launcher->error() == QProcess::FailedToStart) {
        delete launcher;
        widgets::showErrorMessage(cannotStart);
        return false;
    }
    if (launcher->state() == QProcess::NotRunning) {
        const bool taken =
            launcher->exitStatus() == QProcess::NormalExit && launcher->exitCode() == 0;
        // The user sees what the launcher wrote to standard error or, if it wrote nothing, its
        // exit code. Both must be read before the process object is deleted.
        QString reason = QString::fromLocal8Bit(launcher->readAllStandardError()).trimmed();
        if (reason.isEmpty())
            reason = QString::number(launcher->exitCode());
        delete launcher;
        if (!taken)
            widgets::showErrorMessage(text("MailProgramFailed").arg(program, reason));
        return taken;
    }
    // Destroying a QProcess kills a process that still runs, and this one is a child of the
    // dialog, which is about to close. It moves to the application object and deletes itself when
    // it finishes.
    launcher->setParent(qApp);
    connect(launcher, &QProcess::finished, launcher, &QObject::deleteLater);
    return true;
}

void MailManagerDialog::send()
{
    const QString to = m_to->text().trimmed();
    if (to.isEmpty()) {
        widgets::showErrorMessage(text("ReceiverEmpty"));
        return;
    }
    session::MailMessage message;
    // The field goes in as one entry, whatever it holds; it is not split into addresses here.
    message.recipients.append(to);
    const QString cc = m_cc->text().trimmed();
    if (!cc.isEmpty())
        message.copyTo.append(cc);
    message.subject = m_subject->text();
    const QString shown = m_message->toPlainText();
    message.body = shown == m_bodyShown ? m_body : shown;
    for (const QString& line : m_attachments->toPlainText().split(QLatin1Char('\n'))) {
        // Blank lines are dropped, so a stray line break in the box does not become an empty file
        // name.
        if (!line.trimmed().isEmpty())
            message.attachedFiles.append(line.trimmed());
    }
    if (m_direct->isChecked()) {
        const session::MailClient* client = selectedClient();
        if (!client)
            return;
        // The sender goes to a client that takes one, and stays for the next mail.
        QString sender;
        // When the field is disabled, the client gets an empty sender and the stored one stays
        // untouched.
        if (m_sender->isEnabled()) {
            sender = m_sender->text().trimmed();
            if (sender != session::readOptionString(session::opt::MailSender, QString()).trimmed())
                session::writeOptionString(session::opt::MailSender, sender);
        }
        const session::MailLaunch command = session::directMailLaunch(*client, message, sender);
        if (!launch(command.program, command.arguments, false))
            return;
        accept();
        return;
    }
    // The program chosen here takes every mail of the program from now on.
    const QString command = m_command->text().trimmed();
    // The option must be written before the launch below: session::mailCommand() is given nothing
    // from this field, so the typed command can reach it only through the store.
    if (command != session::readOptionString(session::opt::MailCommand, QString()).trimmed())
        session::writeOptionString(session::opt::MailCommand, command);
    if (!launch(session::mailCommand(), session::mailArguments(message), true))
        return;
    accept();
}

} // namespace calvenor::shell
