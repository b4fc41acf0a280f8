#pragma once

#include <QHostAddress>
#include <QObject>

class QUdpSocket;

namespace calvenor::shell {

// The receiving end of workgroup messages: a UDP socket bound, exclusively, to one address and
// port. Each datagram up to the size limit becomes one message; longer ones are dropped.
// GUI thread.
class WorkgroupSlot : public QObject
{
    Q_OBJECT
public:
    explicit WorkgroupSlot(QObject* parent = nullptr);
    ~WorkgroupSlot() override;

    // Binds the socket, closing an open one first. Throws calvenor::Error "Mailslot already
    // exists" when another program holds the port, "Cannot open mailslot" on other failures.
    void open(const QHostAddress& address, quint16 port);
    void close();
    bool isActive() const;
    quint16 port() const;

    // Sends the bytes to the machine (a name or an address; "." is this machine) on the port;
    // false when the machine is unknown or the datagram did not go out.
    static bool send(const QString& machine, quint16 port, const QByteArray& bytes);

signals:
    void messageAvailable(const QString& text);

private:
    void readPending();

    QUdpSocket* m_socket = nullptr;
};

} // namespace calvenor::shell
