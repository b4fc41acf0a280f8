#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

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

    // "&Send": sends to the machine typed ("To ") or to the process list's machines, then
    // closes. Returns the machines the message went to.
    QStringList send();

    // The composing window, modal, in a mode.
    static void run(session::Session& session, quint16 port, int mode, QWidget* parent);

private:
    session::Session* m_session;
    quint16 m_port;
    int m_mode = 0;
    QWidget* m_toPanel;
    QLineEdit* m_edHost;
    QPlainTextEdit* m_memMessage;
    QPushButton* m_send;
};

} // namespace calvenor::shell
