/*
 * Composes a text message and sends it to a typed machine or to the machines in the connected
 * server's process list; the same window can show received messages. send() builds the bytes, then
 * calls sendTo() at once or starts a background read whose completion calls it, so sent() may come
 * after send() has returned. m_read marks that read as running and holds off a second send.
 * m_closeWhenSent, set by the button, decides whether the window closes at the end.
 */
#include "shell/WorkgroupMessageWindow.h"

#include "admin/ResultRows.h"
#include "db/Connection.h"
#include "platform/Job.h"
#include "session/ReaderJob.h"
#include "session/Session.h"
#include "session/WorkgroupMessage.h"
#include "shell/ExtraTexts.h"
#include "shell/WorkgroupSlot.h"
#include "widgets/ErrorDisplay.h"

#include <QHBoxLayout>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

namespace calvenor::shell {

namespace {

// Takes the account of the effective user id; the USER variable serves only when the user database
// has no entry for that id.
QString userName()
{
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

WorkgroupMessageWindow::WorkgroupMessageWindow(session::Session* session, quint16 port,
                                               QWidget* parent)
    : QDialog(parent), m_session(session), m_port(port), m_toPanel(new QWidget),
      m_edHost(new QLineEdit), m_memMessage(new QPlainTextEdit),
      m_send(new QPushButton(extraText("workgroup.Send")))
{
    setObjectName(QStringLiteral("formWorkGMessage"));
    setWindowTitle(extraText("workgroup.Caption"));
    m_edHost->setObjectName(QStringLiteral("edHost"));
    m_memMessage->setObjectName(QStringLiteral("memMessage"));
    m_send->setObjectName(QStringLiteral("btnSend"));
    auto* close = new QPushButton(extraText("workgroup.Close"));
    close->setObjectName(QStringLiteral("btnClose"));

    auto* toLayout = new QHBoxLayout(m_toPanel);
    toLayout->setContentsMargins(0, 0, 0, 0);
    toLayout->addWidget(new QLabel(extraText("workgroup.To")));
    toLayout->addWidget(m_edHost, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_send);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_toPanel);
    layout->addWidget(m_memMessage, 1);
    layout->addLayout(buttons);
    resize(380, 220);

    connect(m_send, &QPushButton::clicked, this, [this] {
        // Set before send(), because with a typed machine sendTo() runs inside that call and
        // already looks at the flag.
        m_closeWhenSent = true;
        send();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Mode 0 shows the host field, other values hide it. Mode 1 alone keeps the caption set by the
// constructor.
void WorkgroupMessageWindow::setMode(int mode)
{
    m_mode = mode;
    m_toPanel->setVisible(mode == 0);
    if (mode == 1) {
        resize(width(), 130);
        m_memMessage->setFocus();
    } else {
        setWindowTitle(extraText("workgroup.UserCaption"));
    }
}

void WorkgroupMessageWindow::setReceivedMessage(const QString& text)
{
    m_send->hide();
    m_memMessage->setReadOnly(true);
    // Set as plain text, so markup in a received message shows literally.
    m_memMessage->setPlainText(text);
}

void WorkgroupMessageWindow::appendReceivedMessage(const QString& text)
{
    // Starts a new paragraph below the text already shown instead of replacing it.
    m_memMessage->appendPlainText(text);
}

void WorkgroupMessageWindow::send()
{
    // A second call during the read would start another one and deliver the message twice.
    if (isSending())
        return;
    const QString machine = QSysInfo::machineHostName();
    // Built before the read starts, so typing while the list is on its way does not change what is
    // sent.
    const QByteArray bytes = session::buildWorkgroupMessage(
        userName(), machine, m_memMessage->toPlainText().split(QLatin1Char('\n')));
    // Without a connected session a group message falls through to the end with no targets.
    if (m_mode != 0 && m_session && m_session->isConnected()) {
        // The machines with a session on the server: its process list, read on a reader.
        m_send->setEnabled(false);
        auto finish = [this, machine, bytes](const QStringList& hosts) {
            // Cleared before sendTo(), so that isSending() is already false for receivers of
            // sent().
            m_read = nullptr;
            m_send->setEnabled(true);
            // This computer's own sessions (the program's own connection among them) get
            // nothing.
            QStringList own{machine, QStringLiteral("localhost")};
            // An address such as "fe80::1%eth0" is cut at the percent sign to "fe80::1", so that
            // it can match a host without a scope.
            for (const QHostAddress& address : QNetworkInterface::allAddresses())
                own.append(address.toString().section(QLatin1Char('%'), 0, 0)); // no scope
            sendTo(session::groupMessageTargets(hosts, own), bytes);
        };
        // The work function captures just the SQL text and touches no member of the window, as it
        // runs in the background; the window is changed in finish.
        m_read = session::readOnReader<QStringList>(
            m_session->connection(), this,
            [sql = extraText("workgroup.ProcessList")](db::Connection& reader, Job&) {
                const admin::ResultRows rows = admin::readRows(reader, sql);
                const int field = rows.column(u"host");
                QStringList hosts;
                // A negative column index stops the loop before its first round, so a result
                // without a host column gives an empty list.
                for (int r = 0; field >= 0 && r < rows.rowCount(); ++r)
                    hosts.append(rows.text(r, field));
                return hosts;
            },
            finish,
            // A list that cannot be read names no machine.
            [finish](const QString&) { finish({}); });
        return;
    }
    QStringList targets;
    if (m_mode == 0) {
        const QString host = m_edHost->text().trimmed();
        // A blank host adds no target, but sendTo() still runs, emits sent() with an empty list
        // and may close the window.
        if (!host.isEmpty())
            targets.append(host);
    }
    sendTo(targets, bytes);
}

void WorkgroupMessageWindow::sendTo(const QStringList& targets, const QByteArray& bytes)
{
    // A machine that runs no copy does not answer; that is not reported.
    for (const QString& target : targets)
        WorkgroupSlot::send(target, m_port, bytes);
    // Names each target tried, whatever WorkgroupSlot::send() returned for it.
    emit sent(targets);
    if (m_closeWhenSent)
        accept();
}

void WorkgroupMessageWindow::run(session::Session& session, quint16 port, int mode, QWidget* parent)
{
    WorkgroupMessageWindow window(&session, port, parent);
    window.setMode(mode);
    window.exec();
}

} // namespace calvenor::shell
