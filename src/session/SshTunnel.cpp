#include "session/SshTunnel.h"

#include "session/SshTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace calvenor::session {

namespace {

struct ErrorName
{
    int code;
    const char* name;
};

constexpr ErrorName ErrorNames[] = {
    {1, "ERROR_SSH_INVALID_IDENTIFICATION_STRING"},
    {2, "ERROR_SSH_INVALID_VERSION"},
    {3, "ERROR_SSH_INVALID_MESSAGE_CODE"},
    {4, "ERROR_SSH_INVALID_CRC"},
    {5, "ERROR_SSH_INVALID_PACKET_TYPE"},
    {6, "ERROR_SSH_INVALID_PACKET"},
    {7, "ERROR_SSH_UNSUPPORTED_CIPHER"},
    {8, "ERROR_SSH_UNSUPPORTED_AUTH_TYPE"},
    {9, "ERROR_SSH_INVALID_RSA_CHALLENGE"},
    {10, "ERROR_SSH_AUTHENTICATION_FAILED"},
    {11, "ERROR_SSH_INVALID_PACKET_SIZE"},
    {101, "ERROR_SSH_HOST_NOT_ALLOWED_TO_CONNECT"},
    {102, "ERROR_SSH_PROTOCOL_ERROR"},
    {103, "ERROR_SSH_KEY_EXCHANGE_FAILED"},
    {105, "ERROR_SSH_INVALID_MAC"},
    {106, "ERROR_SSH_COMPRESSION_ERROR"},
    {107, "ERROR_SSH_SERVICE_NOT_AVAILABLE"},
    {108, "ERROR_SSH_PROTOCOL_VERSION_NOT_SUPPORTED"},
    {109, "ERROR_SSH_HOST_KEY_NOT_VERIFIABLE"},
    {110, "ERROR_SSH_CONNECTION_LOST"},
    {111, "ERROR_SSH_APPLICATION_CLOSED"},
    {112, "ERROR_SSH_TOO_MANY_CONNECTIONS"},
    {113, "ERROR_SSH_AUTH_CANCELLED_BY_USER"},
    {114, "ERROR_SSH_NO_MORE_AUTH_METHODS_AVAILABLE"},
    {115, "ERROR_SSH_ILLEGAL_USERNAME"},
    {200, "ERROR_SSH_INTERNAL_ERROR"},
    {222, "ERROR_SSH_NOT_CONNECTED"},
};

constexpr int AuthenticationFailed = 10;
constexpr int ProtocolError = 102;
constexpr int KeyExchangeFailed = 103;
constexpr int HostKeyNotVerifiable = 109;
constexpr int ConnectionLost = 110;
constexpr int AuthCancelledByUser = 113;
constexpr int NoMoreAuthMethods = 114;

// Bytes read from a local socket at a time, and from a channel at a time.
constexpr std::size_t LocalChunk = 4096;
constexpr std::size_t ChannelChunk = 64 * 1024;

SshError sshError(int code)
{
    return SshError(code, sshErrorText(code));
}

SshError systemError(const QString& what)
{
    return SshError(0, what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

// The error number of a failed connect or key exchange, from what the library says.
SshError connectError(ssh_session ssh)
{
    const QString text = QString::fromUtf8(ssh_get_error(ssh));
    // Failures of the TCP connection itself (refused, unreachable, no such host) are shown with
    // the library's message, as the socket's own errors are; a time-out, which the library
    // reports alike for a silent server and an unreachable one, is a lost connection.
    if (text.startsWith(QLatin1String("Failed to connect")) ||
        text.startsWith(QLatin1String("Failed to resolve")) ||
        text.contains(QLatin1String("Connection refused")))
        return SshError(0, text);
    if (text.contains(QLatin1String("kex"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("key exchange"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("no match"), Qt::CaseInsensitive))
        return sshError(KeyExchangeFailed);
    if (text.contains(QLatin1String("closed"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("Socket error"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("disconnect"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("timeout"), Qt::CaseInsensitive))
        return sshError(ConnectionLost);
    return sshError(ProtocolError);
}

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

enum class KeyState
{
    Known,
    Unknown,
    Changed
};

// One forwarded local connection: its socket, its channel and the bytes of the channel that
// the socket has not taken yet.
// Closes the listener and ends the SSH session (freeing it closes its socket).
void closeSession(ssh_session& ssh, int& listenFd)
{
    if (listenFd >= 0) {
        ::close(listenFd);
        listenFd = -1;
    }
    if (ssh) {
        if (ssh_is_connected(ssh))
            ssh_disconnect(ssh);
        ssh_free(ssh);
        ssh = nullptr;
    }
}

struct Forward
{
    int fd = -1;
    ssh_channel channel = nullptr;
    std::string pending;
    bool localClosed = false;
};

} // namespace

QString sshErrorText(int code)
{
    for (const ErrorName& e : ErrorNames)
        if (e.code == code)
            return QString::number(code) + QLatin1Char(':') + QLatin1String(e.name);
    return QString::number(code) + QStringLiteral(":INTERNAL_ERROR");
}

// A start on its way, shared by the owner and the worker that makes the SSH connection. The
// worker connects, checks the host key (asking the owner), logs in and listens; what it made
// stays here until the owner takes it, or is closed with the last reference.
struct SshTunnel::Handshake : std::enable_shared_from_this<Handshake>
{
    SshTunnelSettings settings;

    // Main thread only.
    HostKeyQuestion ask;
    bool abandoned = false;

    // Guarded by `mutex`: the user's answer, the cancel and a second descriptor of the SSH
    // socket that a cancel shuts down (whatever the worker is blocked in then fails at once).
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<bool> trusted;
    bool cancelled = false;
    int cutFd = -1;

    // The worker's result, read by the owner once the worker has ended.
    ssh_session ssh = nullptr;
    int listenFd = -1;
    unsigned boundPort = 0;
    std::optional<SshError> error;
    std::atomic<bool> ended{false}; // the worker no longer touches any of it

    ~Handshake() { release(); }

    // Any thread: stops the worker at its next step, or now when it blocks on the network or
    // on the question.
    void cancel()
    {
        const std::lock_guard lock(mutex);
        cancelled = true;
        if (cutFd >= 0)
            ::shutdown(cutFd, SHUT_RDWR);
        answered.notify_all();
    }

    bool isCancelled()
    {
        const std::lock_guard lock(mutex);
        return cancelled;
    }

    void answer(bool trust)
    {
        const std::lock_guard lock(mutex);
        if (!trusted)
            trusted = trust;
        answered.notify_all();
    }

    // Worker thread.
    void run()
    {
        try {
            connectLoginAndListen();
            if (!isCancelled()) {
                ended = true;
                return;
            }
        } catch (const SshError& e) {
            if (!isCancelled())
                error = e;
        }
        release(); // the local port is free again before the worker ends
        ended = true;
    }

    void release()
    {
        forgetCut();
        closeSession(ssh, listenFd);
    }

    void forgetCut()
    {
        const std::lock_guard lock(mutex);
        if (cutFd >= 0)
            ::close(cutFd);
        cutFd = -1;
    }

    void connectLoginAndListen()
    {
        ssh = ssh_new();
        if (!ssh)
            throw sshError(200);
        const QByteArray host = settings.sshHost.toUtf8(), user = settings.user.toUtf8();
        const QByteArray knownHosts = QFile::encodeName(
            settings.knownHostsFile.isEmpty() ? defaultKnownHostsFile() : settings.knownHostsFile);
        QDir().mkpath(QFileInfo(QFile::decodeName(knownHosts)).absolutePath());
        unsigned port = settings.sshPort;
        long timeout = std::max(1, settings.timeoutSeconds);
        int no = 0;
        ssh_options_set(ssh, SSH_OPTIONS_PROCESS_CONFIG, &no);
        ssh_options_set(ssh, SSH_OPTIONS_HOST, host.constData());
        ssh_options_set(ssh, SSH_OPTIONS_PORT, &port);
        ssh_options_set(ssh, SSH_OPTIONS_USER, user.constData());
        ssh_options_set(ssh, SSH_OPTIONS_TIMEOUT, &timeout);
        // The database protocol is question and answer: small packets go out at once.
        int yes = 1;
        ssh_options_set(ssh, SSH_OPTIONS_NODELAY, &yes);
        ssh_options_set(ssh, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
        ssh_options_set(ssh, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/etc/ssh/ssh_known_hosts");

        // The TCP connection is made here, so that a cancel can cut it; the SSH session owns
        // the socket from the connect on.
        int fd = openSocket();
        ssh_options_set(ssh, SSH_OPTIONS_FD, &fd);
        if (ssh_connect(ssh) != SSH_OK)
            throw connectError(ssh);

        QString fingerprint;
        const KeyState state = checkHostKey(fingerprint);
        const QString hostName =
            settings.sshHost + QLatin1Char(':') + QString::number(settings.sshPort);
        if (state == KeyState::Changed)
            throw SshError(HostKeyNotVerifiable,
                           sshErrorText(HostKeyNotVerifiable) + QLatin1Char('\n') +
                               sshText(SshText::HostKeyChanged).arg(hostName, fingerprint));
        if (state == KeyState::Unknown) {
            if (!askOwner(hostName, fingerprint))
                throw sshError(AuthCancelledByUser);
            ssh_session_update_known_hosts(ssh); // trusted by the user
        }
        if (isCancelled())
            return;
        login();
        if (isCancelled())
            return;
        listen();
    }

    // Connects to the SSH server's address within the time-out; a cancel ends the wait.
    int openSocket()
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        const QByteArray host = settings.sshHost.toUtf8();
        const QByteArray service = QByteArray::number(settings.sshPort);
        if (const int rc = ::getaddrinfo(host.constData(), service.constData(), &hints, &list))
            throw SshError(0, QStringLiteral("Failed to resolve hostname %1 (%2)")
                                  .arg(settings.sshHost, QString::fromLocal8Bit(gai_strerror(rc))));
        const std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(list, ::freeaddrinfo);
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::seconds(std::max(1, settings.timeoutSeconds));
        int failure = ECONNREFUSED;
        for (const addrinfo* a = list; a; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                    a->ai_protocol);
            if (fd < 0) {
                failure = errno;
                continue;
            }
            {
                const std::lock_guard lock(mutex);
                cutFd = cancelled ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
                if (cutFd < 0) {
                    ::close(fd);
                    throw sshError(ConnectionLost); // cancelled: nobody reads it
                }
            }
            int result = 0;
            if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0)
                result = errno == EINPROGRESS ? waitConnected(fd, deadline) : errno;
            if (result == 0)
                return fd;
            forgetCut();
            ::close(fd);
            if (result == ETIMEDOUT || isCancelled())
                throw sshError(ConnectionLost);
            failure = result;
        }
        throw SshError(0, QString::fromLocal8Bit(std::strerror(failure))); // "Connection refused"
    }

    // 0 when the connect in progress on `fd` succeeded, else its error (ETIMEDOUT at the
    // deadline or on a cancel).
    int waitConnected(int fd, std::chrono::steady_clock::time_point deadline)
    {
        using namespace std::chrono;
        while (!isCancelled()) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
            if (left.count() <= 0)
                return ETIMEDOUT;
            pollfd out{fd, POLLOUT, 0};
            const int ready = ::poll(&out, 1, int(std::min<long long>(left.count(), 50)));
            if (ready < 0 && errno != EINTR)
                return errno;
            if (ready > 0) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                return error;
            }
        }
        return ETIMEDOUT;
    }

    KeyState checkHostKey(QString& fingerprintText)
    {
        ssh_key key = nullptr;
        if (ssh_get_server_publickey(ssh, &key) != SSH_OK)
            throw sshError(HostKeyNotVerifiable);
        unsigned char* hash = nullptr;
        size_t hashLength = 0;
        const int hashed =
            ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength);
        ssh_key_free(key);
        if (hashed != 0)
            throw sshError(HostKeyNotVerifiable);
        char* fingerprint = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLength);
        ssh_clean_pubkey_hash(&hash);
        fingerprintText = QString::fromLatin1(fingerprint);
        ssh_string_free_char(fingerprint);

        switch (ssh_session_is_known_server(ssh)) {
        case SSH_KNOWN_HOSTS_OK:
            return KeyState::Known;
        case SSH_KNOWN_HOSTS_CHANGED:
        case SSH_KNOWN_HOSTS_OTHER:
            return KeyState::Changed;
        case SSH_KNOWN_HOSTS_NOT_FOUND:
        case SSH_KNOWN_HOSTS_UNKNOWN:
            return KeyState::Unknown;
        default:
            throw sshError(HostKeyNotVerifiable);
        }
    }

    // Hands the question to the main thread and waits for the answer (or a cancel).
    bool askOwner(const QString& host, const QString& fingerprint)
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return false; // nobody to ask
        const std::weak_ptr<Handshake> self = weak_from_this();
        QMetaObject::invokeMethod(
            application,
            [self, host, fingerprint] {
                if (const std::shared_ptr<Handshake> handshake = self.lock())
                    handshake->askOnMainThread(host, fingerprint);
            },
            Qt::QueuedConnection);
        std::unique_lock lock(mutex);
        answered.wait(lock, [this] { return trusted.has_value() || cancelled; });
        return !cancelled && *trusted;
    }

    void askOnMainThread(const QString& host, const QString& fingerprint)
    {
        if (abandoned || !ask) {
            answer(false);
            return;
        }
        const std::weak_ptr<Handshake> self = weak_from_this();
        ask(host, fingerprint, [self](bool trust) {
            if (const std::shared_ptr<Handshake> handshake = self.lock())
                handshake->answer(trust);
        });
    }

    void login()
    {
        const QByteArray password = settings.password.toUtf8();
        int rc = ssh_userauth_none(ssh, nullptr);
        if (rc == SSH_AUTH_SUCCESS)
            return;
        if (rc == SSH_AUTH_ERROR)
            throw sshError(ConnectionLost);
        const int methods = ssh_userauth_list(ssh, nullptr);
        if (methods & SSH_AUTH_METHOD_PASSWORD) {
            rc = ssh_userauth_password(ssh, nullptr, password.constData());
        } else if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
            rc = ssh_userauth_kbdint(ssh, nullptr, nullptr);
            while (rc == SSH_AUTH_INFO) {
                // Every question the server asks gets the password.
                const int prompts = ssh_userauth_kbdint_getnprompts(ssh);
                for (int i = 0; i < prompts; ++i)
                    ssh_userauth_kbdint_setanswer(ssh, unsigned(i), password.constData());
                rc = ssh_userauth_kbdint(ssh, nullptr, nullptr);
            }
        } else {
            throw sshError(NoMoreAuthMethods);
        }
        if (rc == SSH_AUTH_ERROR && ssh_is_connected(ssh) == 0)
            throw sshError(ConnectionLost);
        if (rc != SSH_AUTH_SUCCESS)
            throw sshError(AuthenticationFailed);
    }

    void listen()
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd < 0)
            throw systemError(QStringLiteral("socket"));
        const int on = 1;
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never any other address
        address.sin_port = htons(quint16(settings.localPort));
        if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw systemError(QStringLiteral("127.0.0.1:") + QString::number(settings.localPort));
        if (::listen(listenFd, 16) != 0)
            throw systemError(QStringLiteral("listen"));
        socklen_t length = sizeof address;
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
        boundPort = ntohs(address.sin_port);
        setNonBlocking(listenFd);
    }
};

// The forwarding of a started tunnel: owns the SSH session and the listener on a thread of
// its own.
struct SshTunnel::Worker
{
    SshTunnelSettings settings;
    ssh_session ssh = nullptr;
    int listenFd = -1;
    int wakeFds[2] = {-1, -1};
    unsigned boundPort = 0;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::atomic<int> channels{0};
    std::list<Forward> forwards;

    // Takes what the handshake made and starts forwarding.
    explicit Worker(Handshake& made)
    {
        if (::pipe2(wakeFds, O_CLOEXEC) != 0)
            throw systemError(QStringLiteral("pipe"));
        made.forgetCut();
        settings = made.settings;
        ssh = std::exchange(made.ssh, nullptr);
        listenFd = std::exchange(made.listenFd, -1);
        boundPort = made.boundPort;
        running = true;
        thread = std::thread([this] {
            forwardLoop();
            running = false;
            release();
        });
    }

    ~Worker() { finish(); }

    void finish()
    {
        stop = true;
        if (wakeFds[1] >= 0) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t n = ::write(wakeFds[1], &byte, 1);
        }
        if (thread.joinable())
            thread.join();
        for (int& fd : wakeFds) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
        release();
    }

    void accept()
    {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ssh_channel channel = ssh_channel_new(ssh);
        const QByteArray target = settings.targetHost.toUtf8();
        if (!channel ||
            ssh_channel_open_forward(channel, target.constData(), int(settings.targetPort),
                                     "127.0.0.1", ntohs(peer.sin_port)) != SSH_OK) {
            // The database client then sees its connection closed and reports it.
            if (channel)
                ssh_channel_free(channel);
            ::close(fd);
            return;
        }
        forwards.push_back(Forward{fd, channel, {}, false});
        ++channels;
    }

    void drop(std::list<Forward>::iterator it)
    {
        ::close(it->fd);
        if (ssh_channel_is_open(it->channel))
            ssh_channel_close(it->channel);
        ssh_channel_free(it->channel);
        --channels;
        forwards.erase(it);
    }

    // Local socket to channel: what the socket has, up to one chunk.
    bool fromLocal(Forward& f)
    {
        char buffer[LocalChunk];
        const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        if (n <= 0) {
            f.localClosed = true;
            ssh_channel_send_eof(f.channel);
            return false;
        }
        // Writes block while the channel's window is full; every byte goes out.
        ssize_t written = 0;
        while (written < n) {
            const int w = ssh_channel_write(f.channel, buffer + written, uint32_t(n - written));
            if (w == SSH_ERROR)
                return false;
            written += w;
        }
        return true;
    }

    // Socket takes what it can of the pending bytes; false when the socket is gone.
    static bool flush(Forward& f)
    {
        while (!f.pending.empty()) {
            const ssize_t n = ::send(f.fd, f.pending.data(), f.pending.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    return true;
                return false;
            }
            f.pending.erase(0, std::size_t(n));
        }
        return true;
    }

    // Channel to local socket, for every forward whose socket has taken everything before;
    // false for a forward that has ended.
    bool fromChannel(Forward& f)
    {
        static thread_local std::string buffer(ChannelChunk, '\0');
        while (f.pending.empty()) {
            const int n =
                ssh_channel_read_nonblocking(f.channel, buffer.data(), uint32_t(buffer.size()), 0);
            if (n == SSH_EOF)
                return false; // everything before the end went out already
            if (n < 0)
                return false;
            if (n == 0)
                break;
            f.pending.assign(buffer.data(), std::size_t(n));
            if (!flush(f))
                return false;
        }
        if (f.pending.empty() &&
            (ssh_channel_is_eof(f.channel) || ssh_channel_is_closed(f.channel)))
            return false;
        return true;
    }

    // Processes the packets waiting on the SSH socket while no forward is open; false when the
    // session has ended.
    bool handleIdlePackets()
    {
        ssh_event event = ssh_event_new();
        if (!event)
            return false;
        bool alive = ssh_event_add_session(event, ssh) == SSH_OK;
        if (alive) {
            alive = ssh_event_dopoll(event, 0) != SSH_ERROR;
            ssh_event_remove_session(event, ssh);
        }
        ssh_event_free(event);
        return alive && ssh_is_connected(ssh) != 0;
    }

    void forwardLoop()
    {
        std::vector<pollfd> fds;
        while (!stop) {
            // Bytes the library has already taken off the SSH socket go out first.
            for (auto it = forwards.begin(); it != forwards.end();) {
                auto next = std::next(it);
                if (!fromChannel(*it))
                    drop(it);
                it = next;
            }
            if (ssh_is_connected(ssh) == 0)
                break;

            fds.clear();
            fds.push_back({wakeFds[0], POLLIN, 0});
            fds.push_back({listenFd, POLLIN, 0});
            bool anyReceiving = forwards.empty();
            for (const Forward& f : forwards) {
                short events = f.localClosed ? short(0) : short(POLLIN);
                if (!f.pending.empty())
                    events |= POLLOUT;
                else
                    anyReceiving = true;
                fds.push_back({f.fd, events, 0});
            }
            const int sshFd = ssh_get_fd(ssh);
            fds.push_back({sshFd, short(anyReceiving ? POLLIN : 0), 0});
            if (::poll(fds.data(), nfds_t(fds.size()), 1000) < 0 && errno != EINTR)
                break;
            if (fds[0].revents)
                break;
            if (fds[1].revents & POLLIN)
                accept();
            // With no channel to read, what the server sends on its own (a keepalive request)
            // is taken off the socket here, and answered; left there it would wake the poll at
            // once, again and again.
            if (forwards.empty() && (fds.back().revents & POLLIN) && !handleIdlePackets())
                break;
            std::size_t i = 2;
            for (auto it = forwards.begin(); it != forwards.end() && i < fds.size() - 1; ++i) {
                auto next = std::next(it);
                if (fds[i].fd == it->fd) {
                    bool alive = true;
                    if (fds[i].revents & POLLOUT)
                        alive = flush(*it);
                    if (alive && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                        alive = fromLocal(*it);
                    if (!alive)
                        drop(it);
                }
                it = next;
            }
        }
    }

    void release()
    {
        while (!forwards.empty())
            drop(forwards.begin());
        closeSession(ssh, listenFd);
    }
};

SshTunnel::SshTunnel() = default;

SshTunnel::~SshTunnel()
{
    close();
}

QString SshTunnel::defaultKnownHostsFile()
{
    return QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
}

void SshTunnel::start(const SshTunnelSettings& settings, HostKeyQuestion ask, Started started)
{
    close();
    auto handshake = std::make_shared<Handshake>();
    handshake->settings = settings;
    handshake->ask = std::move(ask);
    auto* job = new Job([handshake](Job& job) {
        job.setCancelHook([handshake] { handshake->cancel(); });
        handshake->run();
    });
    // Abandoned, it leaves at once: its worker cuts the connection and closes what it made.
    job->setDetachable(true);
    m_handshake = handshake;
    m_job = job;
    m_started = std::move(started);
    QObject::connect(job, &Job::finished, job, [this, job](const QString& failure) {
        job->deleteLater();
        if (!job->isCancelled() && m_job == job)
            startEnded(failure);
    });
    job->start();
}

void SshTunnel::startEnded(const QString& failure)
{
    const std::shared_ptr<Handshake> handshake = std::exchange(m_handshake, nullptr);
    m_job = nullptr;
    const Started started = std::exchange(m_started, nullptr);
    std::optional<SshError> error = handshake->error;
    if (!error && !failure.isEmpty())
        error = SshError(0, failure);
    if (!error) {
        try {
            m_worker = std::make_unique<Worker>(*handshake);
        } catch (const SshError& e) {
            error = e;
        }
    }
    handshake->release();
    // Last: the callback may close or destroy this tunnel.
    if (started)
        started(error ? &*error : nullptr);
}

bool SshTunnel::isStarting() const
{
    return !m_job.isNull();
}

void SshTunnel::close()
{
    if (Job* job = m_job) {
        m_job = nullptr;
        job->cancel();
        delete job; // detachable: returns at once
    }
    if (m_handshake) {
        m_handshake->abandoned = true;
        m_handshake->ask = nullptr;
        // Made already but not taken yet: the listener closes now, not when the last
        // reference goes.
        if (m_handshake->ended)
            m_handshake->release();
        m_handshake.reset();
    }
    m_started = nullptr;
    if (m_worker) {
        m_worker->finish();
        m_worker.reset();
    }
}

bool SshTunnel::isActive() const
{
    return m_worker && m_worker->running;
}

unsigned SshTunnel::localPort() const
{
    return m_worker ? m_worker->boundPort : 0;
}

int SshTunnel::openChannels() const
{
    return m_worker ? m_worker->channels.load() : 0;
}

} // namespace calvenor::session
