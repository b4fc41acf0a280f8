#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace calvenor::test {

// A TCP proxy that makes a server on loopback look far away: it listens on 127.0.0.1 on a port
// of its own (ephemeral) and forwards every connection to the target, holding back each piece of
// data for `delayMs` in each direction (50 ms each way: 100 ms round trip). Bytes keep their
// order and are never merged or split beyond what TCP does; a close on one side reaches the other
// after the same delay.
//
// It runs on threads of its own, so a thread that blocks on the server (the GUI thread of a
// window under test) never stops it. Safe to use from any thread.
class DelayProxy
{
public:
    DelayProxy(const QString& targetHost, quint16 targetPort, int delayMs);
    // Stops listening, closes every forwarded connection and joins its threads.
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    quint16 port() const { return m_port; }
    // The delay of each direction for data read from now on.
    void setDelay(int delayMs) { m_delayMs.store(delayMs); }
    int delay() const { return m_delayMs.load(); }
    // Connections accepted so far.
    int connectionCount() const { return m_accepted.load(); }

private:
    struct Link;

    void acceptLoop();
    void reapEnded();

    QString m_targetHost;
    quint16 m_targetPort;
    std::atomic<int> m_delayMs;
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_stopping{false};
    int m_listener = -1;
    int m_wake[2] = {-1, -1}; // written to on stop: wakes the accept loop
    quint16 m_port = 0;
    std::mutex m_mutex; // guards m_links
    std::list<std::unique_ptr<Link>> m_links;
    std::thread m_acceptThread;
};

} // namespace calvenor::test
