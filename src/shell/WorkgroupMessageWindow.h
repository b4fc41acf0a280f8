#pragma once

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace calvenor {
class Job;
}
namespace calvenor::session {
class Session;
}

namespace calvenor::shell {

// "Workgroup Message": composes a message to one machine (mode 0, "User Message ") or to every
// machine with a connection to the current server (mode 1), or shows a received one as plain
// text.
class WorkgroupMessageWindow : public QDialog
{
    Q_OBJECT
public:
    // session: for the server's process list in mode 1 (may be null otherwise); port: where the
    // other copies listen.
    WorkgroupMessageWindow(session::Session* session, quint16 port, QWidget* parent = nullptr);

    void setMode(int mode);
    int mode() const { return m_mode; }
    // Shows a received message: the text read-only, no "&Send".
    void setReceivedMessage(const QString& text);
    void appendReceivedMessage(const QString& text);

    // Sends to the machine typed ("To ") or to the machines of the server's process list,
    // which is read in the background first ("&Send" is off meanwhile). sent() tells the
    // machines the message went to. The "&Send" button closes the window once it went.
    void send();
    // The process list is still being read for a send.
    bool isSending() const { return !m_read.isNull(); }

    // The composing window, modal, in a mode.
    static void run(session::Session& session, quint16 port, int mode, QWidget* parent);

signals:
    void sent(const QStringList& machines);

private:
    void sendTo(const QStringList& targets, const QByteArray& bytes);

    session::Session* m_session;
    quint16 m_port;
    int m_mode = 0;
    QWidget* m_toPanel;
    QLineEdit* m_edHost;
    QPlainTextEdit* m_memMessage;
    QPushButton* m_send;
    QPointer<Job> m_read;
    bool m_closeWhenSent = false;
};

} // namespace calvenor::shell
