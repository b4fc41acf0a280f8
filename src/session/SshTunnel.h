#pragma once

#include "platform/Error.h"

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
// start() connects, checks the server's host key against known_hosts, logs in and listens on
// 127.0.0.1 only; every local connection gets a forwarding channel of its own. One worker thread
// owns the SSH session and moves every byte; close() (and the destructor) stops it and closes
// the listener, the channels and the SSH connection.
class SshTunnel
{
public:
    // Asked, on the caller's thread, whether to trust a host key that known_hosts does not hold
    // yet; true stores the key there. No password is sent before the key is trusted.
    using HostKeyQuestion = std::function<bool(const QString& host, const QString& fingerprint)>;

    SshTunnel();
    ~SshTunnel();
    SshTunnel(const SshTunnel&) = delete;
    SshTunnel& operator=(const SshTunnel&) = delete;

    // Connects and starts forwarding; blocks the caller for at most the time-out (plus the
    // question's time). Throws SshError: a changed host key (109, with a warning), a refused
    // unknown key (113), a failed login (10), a lost connection (110), a failed key exchange
    // (103); a socket failure (code 0) with the system's message.
    void start(const SshTunnelSettings& settings, const HostKeyQuestion& ask);
    void close();

    bool isActive() const;
    // The port the listener took (the asked one, or the free one chosen for 0).
    unsigned localPort() const;
    // Forwarded local connections open now.
    int openChannels() const;

    // The known_hosts file of the user ($HOME/.ssh/known_hosts).
    static QString defaultKnownHostsFile();

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace calvenor::session
