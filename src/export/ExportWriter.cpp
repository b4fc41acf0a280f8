#include "export/ExportWriter.h"

#include "export/ExportTexts.h"
#include "export/Exporter.h"

#include "platform/Error.h"

#include <QFileDevice>

namespace calvenor::exporter {

ExportWriter::ExportWriter(Exporter& exporter, QIODevice* device)
    : m_exporter(exporter), m_device(device)
{
    m_buffer.reserve(FlushAt + 64 * 1024);
    m_flushed = device ? device->pos() : 0;
}

ExportWriter::~ExportWriter()
{
    if (!m_writerThread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_writerThread.join();
}

void ExportWriter::setDevice(QIODevice* device)
{
    flush();
    if (m_writerThread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_writerThread.join();
        m_stop = false;
    }
    m_device = device;
    m_flushed = device ? device->pos() : 0;
}

void ExportWriter::write(QStringView text)
{
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + m_encoder.requiredSpace(text.size()));
    char* end = m_encoder.appendToBuffer(m_buffer.data() + old, text);
    m_buffer.resize(end - m_buffer.constData());
    if (m_buffer.size() >= FlushAt)
        flushFull();
}

void ExportWriter::writeLn(QStringView text)
{
    write(text);
    m_buffer.append("\r\n", 2);
    if (m_buffer.size() >= FlushAt)
        flushFull();
}

void ExportWriter::emptyLine()
{
    m_buffer.append("\r\n", 2);
}

void ExportWriter::charLine(QChar c, int count)
{
    if (count > 0)
        write(QString(count, c));
    emptyLine();
}

void ExportWriter::writeBytes(QByteArrayView bytes)
{
    m_buffer.append(bytes);
    if (m_buffer.size() >= FlushAt)
        flushFull();
}

QString ExportWriter::failureText() const
{
    // A file or a file saved whole (QSaveFile) names its target.
    const QFileDevice* file = qobject_cast<const QFileDevice*>(m_device);
    return exportText(ExportText::CannotWriteFile,
                      {file ? file->fileName() : QString(), m_device->errorString()});
}

void ExportWriter::flushFull()
{
    if (m_writesBehind && m_device)
        handOver();
    else
        flush();
}

void ExportWriter::flush()
{
    if (m_writerThread.joinable()) {
        handOver();
        waitForWriter();
        return;
    }
    if (m_buffer.isEmpty())
        return;
    if (m_device) {
        if (m_device->write(m_buffer) != m_buffer.size())
            throw Error(failureText());
        m_flushed += m_buffer.size();
    }
    m_buffer.resize(0);
}

void ExportWriter::writeLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_full || m_stop; });
        if (m_stop)
            return;
        // m_handed is this thread's until m_full goes off.
        lock.unlock();
        std::optional<QString> failure;
        if (m_device->write(m_handed) != m_handed.size())
            failure = failureText();
        m_handed.resize(0);
        lock.lock();
        m_full = false;
        if (failure && !m_failure)
            m_failure = failure;
        m_changed.notify_all();
        // After a failure the rest is dropped: the run stops at its next hand-over.
        if (m_failure)
            return;
    }
}

void ExportWriter::waitForWriter()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_failure || !m_full; });
    if (m_failure)
        throw Error(*m_failure);
}

void ExportWriter::handOver()
{
    if (!m_writerThread.joinable())
        m_writerThread = std::thread([this] { writeLoop(); });
    waitForWriter();
    if (m_buffer.isEmpty())
        return;
    m_flushed += m_buffer.size();
    {
        std::lock_guard lock(m_mutex);
        // m_handed is written and empty, with its room kept: the buffers change places.
        m_handed.swap(m_buffer);
        m_full = true;
    }
    m_changed.notify_all();
    if (m_buffer.capacity() < FlushAt + 64 * 1024)
        m_buffer.reserve(FlushAt + 64 * 1024);
}

qint64 ExportWriter::position() const
{
    return m_flushed + m_buffer.size();
}

QString ExportWriter::padLeft(const QString& text, QChar c, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), c) + text;
}

QString ExportWriter::padRight(const QString& text, QChar c, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), c);
}

QString ExportWriter::padCenter(const QString& text, QChar c, int width)
{
    if (text.size() >= width)
        return text;
    const qsizetype left = (width - text.size()) / 2;
    return QString(left, c) + text + QString(width - text.size() - left, c);
}

QString ExportWriter::alignmentText(ColumnAlignment align) const
{
    switch (align) {
    case ColumnAlignment::Left:
        return QStringLiteral("Left alignment");
    case ColumnAlignment::Center:
        return QStringLiteral("Center alignment");
    case ColumnAlignment::Right:
        return QStringLiteral("Right alignment");
    }
    return QStringLiteral("Unknown alignment");
}

} // namespace calvenor::exporter
