/*
 * Forwards loopback connections to a target, holding every piece of data for a set time. The
 * accept loop takes a client, connects to the target and hands both sockets to a Link, which then
 * owns and closes them. In each direction a reader queues chunks with a due time and a writer
 * sends them in queue order once due, so waiting never holds up reading. Shutdown runs from the
 * outside in: the accept thread is joined first, so no new Link can appear while the existing ones
 * are ended and joined.
 */
#include "DelayProxy.h"

#include <QByteArray>

#include <chrono>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace calvenor::test {

namespace {

using Clock = std::chrono::steady_clock;

// Turns off Nagle's algorithm, which could hold small writes back and add waiting time beyond the
// delay asked for.
void noDelay(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Tries each resolved address in turn, IPv4 or IPv6, and returns the first socket that connects,
// or -1 if the name does not resolve or no address answers. The caller owns the socket.
int connectTo(const QString& host, quint16 port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints,
                      &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            // Back to -1, since the loop goes on only while there is no socket.
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0)
        noDelay(fd);
    return fd;
}

} // namespace

// One forwarded connection: two directions, each a reader thread that stamps what it reads with
// the time it may leave and a writer thread that sends it then.
struct DelayProxy::Link
{
    struct Chunk
    {
        Clock::time_point due;
        QByteArray bytes; // empty: the source closed
    };

    struct Direction
    {
        int from = -1;
        int to = -1;
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Chunk> queue;
        bool stop = false;
        std::thread reader;
        std::thread writer;
    };

    Link(int client, int server, const std::atomic<int>& delayMs)
        : m_client(client), m_server(server), m_delayMs(delayMs)
    {
        m_up.from = client;
        m_up.to = server;
        m_down.from = server;
        m_down.to = client;
        // The threads start in the constructor body, when the mutexes, queues and counter they use
        // at once are already built.
        for (Direction* d : {&m_up, &m_down}) {
            d->reader = std::thread([this, d] { read(*d); });
            d->writer = std::thread([this, d] { write(*d); });
        }
    }

    ~Link()
    {
        // Must come before the joins: a reader may be blocked in recv and a writer may be waiting
        // for a chunk to fall due.
        end();
        for (Direction* d : {&m_up, &m_down}) {
            d->reader.join();
            d->writer.join();
        }
        ::close(m_client);
        ::close(m_server);
    }

    // Breaks both sockets: blocked reads return, writers stop.
    void end()
    {
        ::shutdown(m_client, SHUT_RDWR);
        ::shutdown(m_server, SHUT_RDWR);
        for (Direction* d : {&m_up, &m_down}) {
            std::lock_guard lock(d->mutex);
            d->stop = true;
            d->wake.notify_all();
        }
    }

    // Two readers and two writers make four. Each thread counts itself once as its last step, so
    // at 4 the joins in the destructor return without a real wait.
    bool ended() const { return m_threadsEnded.load() == 4; }

private:
    void read(Direction& d)
    {
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const ssize_t n = ::recv(d.from, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            // The due time is fixed on reading, so a new delay applies only to later data. If the
            // delay drops from 50 to 10 ms, a chunk read 5 ms after another is due at 15 ms but
            // still leaves behind the first, at 50 ms.
            const auto due = Clock::now() + std::chrono::milliseconds(m_delayMs.load());
            std::lock_guard lock(d.mutex);
            // End of stream and errors are queued as an empty chunk, so the close follows the data
            // read before it and is delayed like it.
            d.queue.push_back({due, n > 0 ? QByteArray(buffer.data(), n) : QByteArray()});
            d.wake.notify_all();
            if (n <= 0)
                break;
        }
        ++m_threadsEnded;
    }

    void write(Direction& d)
    {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(d.mutex);
                d.wake.wait(lock, [&] { return d.stop || !d.queue.empty(); });
                if (d.stop)
                    break;
                const auto due = d.queue.front().due;
                // The predicate looks only at stop, so a newly queued chunk does not cut the wait
                // short. The lock is released while waiting, which lets the reader go on queueing.
                if (d.wake.wait_until(lock, due, [&] { return d.stop; }))
                    break;
                chunk = std::move(d.queue.front());
                d.queue.pop_front();
            }
            // Closes only the sending half: the opposite direction may still have data to deliver.
            if (chunk.bytes.isEmpty()) {
                ::shutdown(d.to, SHUT_WR);
                break;
            }
            qsizetype sent = 0;
            while (sent < chunk.bytes.size()) {
                const ssize_t n = ::send(d.to, chunk.bytes.constData() + sent,
                                         size_t(chunk.bytes.size() - sent), MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    // A failed send ends both directions. No lock may be held here, because end()
                    // takes the mutex of each direction, this one included.
                    end();
                    ++m_threadsEnded;
                    return;
                }
                sent += n;
            }
        }
        ++m_threadsEnded;
    }

    int m_client;
    int m_server;
    // A reference to the proxy's own value, so a changed delay reaches open links; the proxy must
    // outlive them.
    const std::atomic<int>& m_delayMs;
    std::atomic<int> m_threadsEnded{0};
    Direction m_up;
    Direction m_down;
};

DelayProxy::DelayProxy(const QString& targetHost, quint16 targetPort, int delayMs)
    : m_targetHost(targetHost), m_targetPort(targetPort), m_delayMs(delayMs)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 64) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        // Taken before close, which may overwrite errno.
        const std::string reason = std::strerror(errno);
        if (m_listener >= 0)
            ::close(m_listener);
        throw std::runtime_error("delay proxy: cannot listen on 127.0.0.1: " + reason);
    }
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

DelayProxy::~DelayProxy()
{
    // Set before the wake byte is written, so the loop finds it true when poll returns.
    m_stopping = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    m_acceptThread.join();
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    std::lock_guard lock(m_mutex);
    m_links.clear();
}

void DelayProxy::acceptLoop()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        noDelay(client);
        const int server = connectTo(m_targetHost, m_targetPort);
        if (server < 0) {
            ::close(client);
            continue;
        }
        ++m_accepted;
        reapEnded();
        // Locked only after reapEnded has returned, as that takes the same non-recursive mutex.
        std::lock_guard lock(m_mutex);
        m_links.push_back(std::make_unique<Link>(client, server, m_delayMs));
    }
}

// Destroying a finished Link joins its threads and closes its sockets. This happens when a new
// connection arrives, so finished links stay in the list until then.
void DelayProxy::reapEnded()
{
    std::lock_guard lock(m_mutex);
    m_links.remove_if([](const std::unique_ptr<Link>& link) { return link->ended(); });
}

} // namespace calvenor::test
