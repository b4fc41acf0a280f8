/*
 * Passes finished script lines from the buffer to a writing thread, created at the first
 * hand-over; with a string list as target, handOver() and flush() do nothing.
 */
#include "admin/DumpOutput.h"

#include "admin/AdminTexts.h"
#include "platform/Error.h"

#include <QIODevice>

namespace calvenor::admin {

DumpOutput::DumpOutput(QStringList* list, QIODevice* device, const QByteArray& lineBreak)
    : m_list(list), m_device(device), m_lineBreak(lineBreak.toStdString())
{
    // endLine() checks the size only after a whole line, so the buffer can pass FlushSize; the
    // extra 64 KiB usually spares a reallocation.
    if (m_device)
        m_buffer.reserve(FlushSize + 64 * 1024);
}

DumpOutput::~DumpOutput() = default;

void DumpOutput::handOver()
{
    if (!m_device || m_lineStart == 0)
        return;
    if (!m_writer) {
        m_writer = std::make_unique<WriteBehind<std::string>>(
            [device = m_device](const std::string& bytes) -> std::optional<QString> {
                // A short write counts as a failure too.
                if (device->write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()))
                    return std::nullopt;
                return adminText("dump.cannotWrite")
                    .arg(device->objectName(), device->errorString());
            });
    }
    // The finished lines go over, an open line stays.
    if (m_lineStart == m_buffer.size()) {
        m_writer->hand(m_buffer);
    } else {
        // With 100 bytes and m_lineStart 80, 80 go over and the open 20 move to the front, where
        // m_lineStart 0 fits them.
        std::string finished(m_buffer, 0, m_lineStart);
        m_buffer.erase(0, m_lineStart);
        m_writer->hand(finished);
    }
    m_lineStart = 0;
}

void DumpOutput::flush()
{
    // A line not yet ended with endLine() is not written.
    handOver();
    if (m_writer)
        m_writer->wait();
}

} // namespace calvenor::admin
