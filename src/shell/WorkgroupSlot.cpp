/*
 * Receives and sends messages as single UDP datagrams. open() binds a socket, whose readyRead
 * signal then drives readPending(); that emits messageAvailable() for each datagram within the
 * size limit. m_socket is set only while a bound socket is held, and isActive() and port() rest on
 * it. send() is independent of this state and uses a short-lived socket of its own.
 */
#include "shell/WorkgroupSlot.h"

#include "session/WorkgroupMessage.h"
#include "shell/ExtraTexts.h"

#include "platform/Error.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace calvenor::shell {

WorkgroupSlot::WorkgroupSlot(QObject* parent) : QObject(parent) {}

WorkgroupSlot::~WorkgroupSlot() = default;

void WorkgroupSlot::open(const QHostAddress& address, quint16 port)
{
    close();
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(address, port, QUdpSocket::DontShareAddress)) {
        // The error must be read before the socket is deleted. m_socket is still null here, so a
        // failed open() leaves the slot closed.
        const bool inUse = socket->error() == QAbstractSocket::AddressInUseError;
        delete socket;
        throw Error(extraText(inUse ? "workgroup.AlreadyExists" : "workgroup.CannotOpen"));
    }
    m_socket = socket;
    connect(m_socket, &QUdpSocket::readyRead, this, &WorkgroupSlot::readPending);
}

void WorkgroupSlot::close()
{
    delete m_socket;
    m_socket = nullptr;
}

bool WorkgroupSlot::isActive() const
{
    return m_socket != nullptr;
}

quint16 WorkgroupSlot::port() const
{
    // Asks the socket, so after open() with port 0 this gives the port the system chose.
    return m_socket ? m_socket->localPort() : 0;
}

void WorkgroupSlot::readPending()
{
    // m_socket is tested again in each round, because a receiver of messageAvailable() can call
    // close().
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->pendingDatagramSize();
        if (size > session::MaxWorkgroupDatagram) {
            // Read into a buffer too small, which discards the datagram.
            char dropped = 0;
            m_socket->readDatagram(&dropped, 0);
            continue;
        }
        const QNetworkDatagram datagram = m_socket->receiveDatagram(session::MaxWorkgroupDatagram);
        emit messageAvailable(session::workgroupMessageText(datagram.data()));
    }
}

bool WorkgroupSlot::send(const QString& machine, quint16 port, const QByteArray& bytes)
{
    QHostAddress address;
    if (machine == QLatin1String("."))
        address = QHostAddress::LocalHost;
    else if (!address.setAddress(machine)) {
        // Blocks the calling thread until the lookup ends; the first address found is used.
        const QHostInfo info = QHostInfo::fromName(machine);
        if (info.addresses().isEmpty())
            return false;
        address = info.addresses().first();
    }
    QUdpSocket socket;
    return socket.writeDatagram(bytes, address, port) == bytes.size();
}

} // namespace calvenor::shell
