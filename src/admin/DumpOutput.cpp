#include "admin/DumpOutput.h"

#include "admin/AdminTexts.h"
#include "platform/Error.h"

#include <QIODevice>

namespace calvenor::admin {

DumpOutput::DumpOutput(QStringList* list, QIODevice* device, const QByteArray& lineBreak)
    : m_list(list), m_device(device), m_lineBreak(lineBreak.toStdString())
{
    if (m_device)
        m_buffer.reserve(FlushSize + 64 * 1024);
}

DumpOutput::~DumpOutput()
{
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_writer.join();
}

void DumpOutput::writeLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_full || m_stop; });
        if (m_stop)
            return;
        // m_handed is this thread's until m_full goes off.
        lock.unlock();
        std::optional<QString> failure;
        if (m_device->write(m_handed.data(), qint64(m_handed.size())) != qint64(m_handed.size()))
            failure =
                adminText("dump.cannotWrite").arg(m_device->objectName(), m_device->errorString());
        m_handed.clear();
        lock.lock();
        m_full = false;
        if (failure && !m_failure)
            m_failure = failure;
        m_changed.notify_all();
        // After a failure the rest is dropped: the dump stops at its next hand-over.
        if (m_failure)
            return;
    }
}

void DumpOutput::waitForWriter()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_failure || !m_full; });
    if (m_failure)
        throw Error(*m_failure);
}

void DumpOutput::handOver()
{
    if (!m_device || m_lineStart == 0)
        return;
    if (!m_writer.joinable())
        m_writer = std::thread([this] { writeLoop(); });
    waitForWriter();
    {
        std::lock_guard lock(m_mutex);
        // m_handed is written and empty: the finished lines go over, an open line stays.
        if (m_lineStart == m_buffer.size()) {
            m_handed.swap(m_buffer);
            m_buffer.clear();
        } else {
            m_handed.assign(m_buffer, 0, m_lineStart);
            m_buffer.erase(0, m_lineStart);
        }
        m_full = true;
    }
    m_changed.notify_all();
    m_lineStart = 0;
}

void DumpOutput::flush()
{
    handOver();
    if (m_writer.joinable())
        waitForWriter();
}

} // namespace calvenor::admin
