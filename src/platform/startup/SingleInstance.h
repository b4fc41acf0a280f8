#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace calvenor {

// One running program per user: a second start with a file path hands the path to the running
// one and ends. The rendezvous is a local socket that only the same user can reach. Handshake:
// the sender writes the identification line, the running program answers AnswerValue within
// AnswerTimeoutMs, the sender writes the path (length-prefixed UTF-8) and waits for the same
// answer as receipt. A peer that does not answer in time, or answers anything else, is no
// running program. The receiving side lives on the GUI thread.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 AnswerValue = 1083528;
    static constexpr int AnswerTimeoutMs = 5000;
    static constexpr qsizetype MaxPathBytes = 65536;

    // "$XDG_RUNTIME_DIR/calvenor-<uid>", or "calvenor-<uid>" in the temporary folder when the
    // runtime folder is not set.
    static QString defaultServerName();

    // Sender side; needs no event loop. True when a running program answered and took the path;
    // false when none answered (the caller then starts normally) or the path is too long.
    static bool handOff(const QString& serverName, const QString& path,
                        int timeoutMs = AnswerTimeoutMs);

    explicit SingleInstance(const QString& serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Starts answering. A socket left behind by a program that ended is replaced; false when a
    // live program holds the name already (this one then runs without taking hand-offs) or the
    // socket cannot be made.
    bool listen();
    bool isListening() const;
    const QString& serverName() const { return m_serverName; }

signals:
    // A path arrived; emitted after its receipt was sent, so the sender is already gone.
    void fileHandedOver(const QString& path);

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    struct Peer
    {
        QByteArray buffer;
        bool identified = false;
    };

    QString m_serverName;
    QLocalServer* m_server;
    QHash<QLocalSocket*, Peer> m_peers;
};

} // namespace calvenor
