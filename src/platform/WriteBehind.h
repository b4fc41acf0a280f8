#pragma once

#include "platform/Error.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace calvenor {

// Writes buffers on a thread of its own, one at a time, so that the caller fills the next one
// meanwhile: hand() waits until the buffer handed before is written, then takes the caller's
// full buffer and gives back the written one, emptied with its room kept. `write` runs on the
// writing thread and returns the failure's message when the device did not take the bytes; after
// a failure nothing more is written and the next hand() or wait() throws it as Error. Destroying
// it lets the buffer being written finish and drops one not yet taken.
template <typename Bytes> class WriteBehind
{
public:
    using Write = std::function<std::optional<QString>(const Bytes&)>;

    explicit WriteBehind(Write write) : m_write(std::move(write))
    {
        m_thread = std::thread([this] { writeLoop(); });
    }
    ~WriteBehind()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    void hand(Bytes& bytes)
    {
        wait();
        {
            std::lock_guard lock(m_mutex);
            m_handed.swap(bytes); // m_handed is written and empty
            m_full = true;
        }
        m_changed.notify_all();
    }
    // Until what was handed is written; throws the write's failure.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_failure || !m_full; });
        if (m_failure)
            throw Error(*m_failure);
    }

private:
    void writeLoop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_full || m_stop; });
            if (m_stop)
                return;
            lock.unlock(); // m_handed is this thread's until m_full goes off
            std::optional<QString> failure = m_write(m_handed);
            m_handed.resize(0);
            lock.lock();
            m_full = false;
            if (failure && !m_failure)
                m_failure = std::move(failure);
            m_changed.notify_all();
            if (m_failure)
                return;
        }
    }

    Write m_write;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Bytes m_handed;      // the bytes being written, the thread's own while m_full
    bool m_full = false; // guarded by m_mutex, as the rest below
    bool m_stop = false;
    std::optional<QString> m_failure;
};

} // namespace calvenor
