#pragma once

#include <QDeadlineTimer>
#include <QtGlobal>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace calvenor::test {

// A TCP port on loopback whose connections the kernel completes but nobody ever answers: a
// server that never sends its greeting.
class SilentServer
{
public:
    SilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) ||
            ::listen(m_socket, 8) ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length))
            return;
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    quint16 port() const { return m_port; }

    // Takes the next connection the client made and reads it until the client closed it;
    // false when there was none or it stayed open for `limitMs`.
    bool nextConnectionClosed(int limitMs = 10000)
    {
        pollfd listener{m_socket, POLLIN, 0};
        if (::poll(&listener, 1, 0) != 1)
            return false;
        const int peer = ::accept(m_socket, nullptr, nullptr);
        if (peer < 0)
            return false;
        QDeadlineTimer deadline(limitMs);
        bool closed = false;
        while (!closed && !deadline.hasExpired()) {
            pollfd in{peer, POLLIN, 0};
            if (::poll(&in, 1, int(deadline.remainingTime())) != 1)
                break;
            char buffer[256];
            closed = ::recv(peer, buffer, sizeof buffer, 0) <= 0;
        }
        ::close(peer);
        return closed;
    }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

} // namespace calvenor::test
