/*
 * Collects the run's output in m_buffer and passes it on once it reaches m_flushAt, either
 * straight to the device or, when writing behind, through m_behind. Both paths add to m_flushed,
 * from which position() is computed, so it must grow by exactly what leaves the buffer for the
 * device. The destructor does not flush: the owner calls flush() at the end, and a late write
 * error shows up there.
 */
#include "export/ExportWriter.h"

#include "export/ExportFiles.h"
#include "export/ExportTexts.h"
#include "export/Exporter.h"

#include "platform/Error.h"

#include <QFileDevice>

#include <fcntl.h>

namespace calvenor::exporter {

ExportWriter::ExportWriter(Exporter& exporter, QIODevice* device)
    : m_exporter(exporter), m_device(device)
{
    m_buffer.reserve(FlushAt + 64 * 1024);
    m_flushed = device ? device->pos() : 0;
}

ExportWriter::~ExportWriter() = default;

void ExportWriter::setDevice(QIODevice* device)
{
    // Pending bytes belong to the old device, and the writing function reads m_device when it
    // runs. So the flush and the end of m_behind have to come before the pointer changes.
    flush();
    m_behind.reset();
    m_device = device;
    m_flushed = device ? device->pos() : 0;
}

void ExportWriter::write(QStringView text)
{
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + m_encoder.requiredSpace(text.size()));
    char* end = m_encoder.appendToBuffer(m_buffer.data() + old, text);
    m_buffer.resize(end - m_buffer.constData());
    if (m_buffer.size() >= m_flushAt)
        flushFull();
}

void ExportWriter::writeLn(QStringView text)
{
    write(text);
    m_buffer.append("\r\n", 2);
    if (m_buffer.size() >= m_flushAt)
        flushFull();
}

void ExportWriter::emptyLine()
{
    // No size check here: these two bytes wait for the next write that makes one, or for flush().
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
    if (m_buffer.size() >= m_flushAt)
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
    // Once m_behind exists everything goes through it, even after setWritesBehind(false), so later
    // bytes cannot overtake a buffer still being written.
    if (m_behind) {
        handOver();
        m_behind->wait();
        return;
    }
    if (m_buffer.isEmpty())
        return;
    if (m_device) {
        if (!writeAll(*m_device, m_buffer))
            throw Error(failureText());
        // Counted only after the write succeeded; without a device the pending bytes are dropped
        // uncounted.
        m_flushed += m_buffer.size();
    }
    m_buffer.resize(0);
}

void ExportWriter::handOver()
{
    if (!m_behind) {
        // A file's written bytes start on their way to the disk at once: the file saved whole
        // waits at its commit until its data is on the disk, which is then little more than the
        // last buffer instead of the whole file.
        QFileDevice* file = qobject_cast<QFileDevice*>(m_device);
        m_behind = std::make_unique<WriteBehind<QByteArray>>(
            [this, file,
             from = qint64(-1)](const QByteArray& bytes) mutable -> std::optional<QString> {
                if (!writeAll(*m_device, bytes))
                    return failureText();
                if (file && !file->flush())
                    return failureText();
                if (file && file->handle() >= 0) {
                    const qint64 end = file->pos();
                    // The first call works out where its own bytes began: a 600-byte buffer ending
                    // at 1000 starts at 400. Later calls go on from the previous end.
                    if (from < 0)
                        from = end - bytes.size();
                    ::sync_file_range(file->handle(), qMax<qint64>(from, 0), end - from,
                                      SYNC_FILE_RANGE_WRITE);
                    from = end;
                }
                return std::nullopt;
            });
    }
    if (m_buffer.isEmpty()) {
        m_behind->wait();
        return;
    }
    // Has to be added before hand(), which leaves an emptied buffer behind. The bytes count as
    // written from here on, though the thread may still be busy with them.
    m_flushed += m_buffer.size();
    m_behind->hand(m_buffer); // gives back the written buffer, emptied
    if (m_buffer.capacity() < m_flushAt + 64 * 1024)
        m_buffer.reserve(m_flushAt + 64 * 1024);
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
    // An odd remainder goes to the right: "abc" in width 6 gets one fill character before it and
    // two after.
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
