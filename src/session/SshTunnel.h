#pragma once

#include "platform/Error.h"
#include "platform/Job.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace calvenor::session {

// Where the tunnel goes: the SSH server and its account, the local port it listens on (0: any
// free port) and the database server as seen from the SSH server.
struct SshTunnelSettings
{
    QString sshHost;
    unsigned sshPort = 22;
    QString user;
    QString password;
    unsigned localPort = 3306;
    QString targetHost;
    unsigned targetPort = 3306;
    // Bounds connecting and the handshake, in seconds.
    int timeoutSeconds = 15;
    // The known_hosts file checked and extended; empty: the user's ~/.ssh/known_hosts.
    QString knownHostsFile;
};

// A failure of the SSH side: the number of the SSH error names ("10:ERROR_SSH_..." is the text
// shown), or 0 for a failure outside SSH (a socket that cannot be opened), whose text is the
// system's.
class SshError : public Error
{
public:
    SshError(int code, const QString& message) : Error(message), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// "10:ERROR_SSH_AUTHENTICATION_FAILED": the number, ":" and the name of the SSH error; numbers
// without a name give "INTERNAL_ERROR".
QString sshErrorText(int code);

// Local port forwarding through an SSH server (SSH-2 only), with password authentication.
// start() returns at once: a worker connects, checks the server's host key against known_hosts,
// logs in and listens on 127.0.0.1 only, then another thread owns the SSH session and moves
// every byte; every local connection gets a forwarding channel of its own. close() (and the
// destructor) stops it and closes the listener, the channels and the SSH connection; a start on
// its way is abandoned without a wait (its worker cuts its connection and ends on its own).
// Owner: the application's main thread.
class SshTunnel
{
public:
    // Takes the user's answer to the host-key question: true trusts the key (and stores it in
    // known_hosts). Any thread; only the first answer counts.
    using HostKeyAnswer = std::function<void(bool trusted)>;
    // Asked on the main thread when known_hosts does not hold the server's key yet; the start
    // waits, on its worker, until `answer` is called. No password is sent before the key is
    // trusted.
    using HostKeyQuestion = std::function<void(const QString& host, const QString& fingerprint,
                                               const HostKeyAnswer& answer)>;
    // The end of a start, on the main thread: nullptr when the tunnel forwards, else why it
    // failed. Not called for a start abandoned by close().
    using Started = std::function<void(const SshError* error)>;

    SshTunnel();
    ~SshTunnel();
    SshTunnel(const SshTunnel&) = delete;
    SshTunnel& operator=(const SshTunnel&) = delete;

    // Starts connecting and returns at once (closing what was open). The start's steps are each
    // bounded by the time-out (plus the question's time). The error given to `started`: a changed
    // host key (109, with a warning), a refused unknown key (113), a failed login (10), a lost
    // connection or a time-out (110), a failed key exchange (103); a socket failure (code 0)
    // with the system's message.
    void start(const SshTunnelSettings& settings, HostKeyQuestion ask, Started started);
    // A start on its way (started not called yet).
    bool isStarting() const;
    void close();

    bool isActive() const;
    // The port the listener took (the asked one, or the free one chosen for 0).
    unsigned localPort() const;
    // Forwarded local connections open now.
    int openChannels() const;

    // The known_hosts file of the user ($HOME/.ssh/known_hosts).
    static QString defaultKnownHostsFile();

private:
    struct Handshake;
    struct Worker;
    void startEnded(const QString& failure);

    std::shared_ptr<Handshake> m_handshake;
    QPointer<Job> m_job;
    Started m_started;
    std::unique_ptr<Worker> m_worker;
};

} // namespace calvenor::session
