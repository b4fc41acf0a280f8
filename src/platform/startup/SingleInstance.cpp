/*
 * Passes a file path between two processes over a local socket, with blocking calls on the sending
 * side and signals on the receiving side. handOff runs the whole exchange in line. On the other
 * side accept gives each connection a Peer in m_peers, and readFrom advances that Peer as bytes
 * arrive, in whatever pieces they come. The entry goes when its socket is destroyed.
 */
#include "platform/startup/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

namespace calvenor {

namespace {

// The identification line a sender writes first.
const QByteArray Query = QByteArrayLiteral("Kestrun : find previous instance\n");

// Big-endian whatever the machine: 1083528 is 0x00108888, sent as 00 10 88 88.
QByteArray answerBytes()
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(SingleInstance::AnswerValue, out.data());
    return out;
}

// Collects `count` bytes under one time limit for all the waits together: with 5000 ms allowed and
// 1200 gone, the next wait gets at most 3800. It asks only for the bytes still lacking, so later
// ones stay in the socket. A timeout or a closed connection gives an empty array, which can never
// equal the answer.
QByteArray readExactly(QLocalSocket& socket, qsizetype count, QElapsedTimer& clock, int timeoutMs)
{
    QByteArray out;
    while (out.size() < count) {
        out += socket.read(count - out.size());
        if (out.size() == count)
            break;
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left))
            return {};
    }
    return out;
}

bool readAnswer(QLocalSocket& socket, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    return readExactly(socket, 4, clock, timeoutMs) == answerBytes();
}

} // namespace

QString SingleInstance::defaultServerName()
{
    const QString name = QStringLiteral("calvenor-%1").arg(getuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QLatin1Char('/') + name;
    return name;
}

bool SingleInstance::handOff(const QString& serverName, const QString& path, int timeoutMs)
{
    const QByteArray bytes = path.toUtf8();
    // The limit counts UTF-8 bytes, not characters. An empty path is refused here because the
    // receiver drops a frame of length 0.
    if (bytes.isEmpty() || bytes.size() > MaxPathBytes)
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    // Each of the five waits from here on gets the full timeoutMs, so with the default a stalling
    // peer can hold the caller for up to 25 seconds.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(Query);
    if (!socket.waitForBytesWritten(timeoutMs) || !readAnswer(socket, timeoutMs))
        return false;
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(bytes.size()), frame.data());
    socket.write(frame + bytes);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    return readAnswer(socket, timeoutMs);
}

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), m_serverName(serverName), m_server(new QLocalServer(this))
{
    // Has to be set before listen(), since the access rights are applied when the socket is
    // created.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::listen()
{
    // A live program accepts a connection; a socket file left behind refuses it. (Listening
    // with user-only access would silently take the name from a live program.)
    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    if (probe.waitForConnected(AnswerTimeoutMs))
        return false;
    // Must stay behind the probe: it deletes the socket file without asking whether anyone still
    // listens on it.
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

bool SingleInstance::isListening() const
{
    return m_server->isListening();
}

void SingleInstance::accept()
{
    // Several connections may be waiting by the time the slot runs, so it takes them until none is
    // left.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        m_peers.insert(socket, Peer{});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_peers.remove(socket); });
        // A peer that says nothing useful in time is dropped.
        QTimer::singleShot(AnswerTimeoutMs * 2, socket, [socket] { socket->abort(); });
    }
}

void SingleInstance::readFrom(QLocalSocket* socket)
{
    const auto found = m_peers.find(socket);
    if (found == m_peers.end())
        return;
    // Points into the hash, so m_peers must not gain or lose entries while it is in use.
    Peer* peer = &found.value();
    peer->buffer += socket->readAll();
    if (!peer->identified) {
        // A short buffer may still grow into the line, so it is kept as long as it is a prefix of
        // it; the first wrong byte ends the connection.
        if (peer->buffer.size() < Query.size()) {
            if (!Query.startsWith(peer->buffer))
                socket->abort();
            return;
        }
        if (!peer->buffer.startsWith(Query)) {
            socket->abort();
            return;
        }
        peer->identified = true;
        // Only the line is cut off; bytes of the path frame that came along with it stay and are
        // handled below.
        peer->buffer.remove(0, Query.size());
        socket->write(answerBytes());
    }
    if (peer->buffer.size() < 4)
        return;
    const quint32 length = qFromBigEndian<quint32>(peer->buffer.constData());
    // Checked before waiting for the rest, so a huge announced length cannot make the buffer grow,
    // and 4 + length below stays at 65540 or less. A path of 6 bytes comes as 00 00 00 06 and is
    // complete at 10 bytes.
    if (length == 0 || length > MaxPathBytes) {
        socket->abort();
        return;
    }
    if (peer->buffer.size() < qsizetype(4 + length))
        return;
    const QString path = QString::fromUtf8(peer->buffer.mid(4, length));
    peer->buffer.clear();
    socket->write(answerBytes());
    socket->flush();
    socket->disconnectFromServer();
    // The sender has its receipt; opening the file may now take as long as it needs.
    QMetaObject::invokeMethod(
        this, [this, path] { emit fileHandedOver(path); }, Qt::QueuedConnection);
}

} // namespace calvenor
