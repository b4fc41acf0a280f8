#pragma once

#include "platform/WriteBehind.h"

#include <memory>

#include "export/ExportTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

class QIODevice;

namespace calvenor::exporter {

class Exporter;

// Puts the text of a run into its output: UTF-8, buffered; lines end with CR LF.
//
// A writer that only appends may write behind (setWritesBehind): each full buffer is then
// handed to a thread of the writer's own, which writes it to the device while the run goes on
// filling the other buffer. The device is that thread's from the first hand-over until flush()
// or setDevice() returns; a device that refuses bytes fails the run at its next hand-over (or
// at flush) and nothing more is written.
class ExportWriter
{
public:
    ExportWriter(Exporter& exporter, QIODevice* device);
    virtual ~ExportWriter();
    ExportWriter(const ExportWriter&) = delete;
    ExportWriter& operator=(const ExportWriter&) = delete;

    Exporter& exporter() const { return m_exporter; }
    QIODevice* device() const { return m_device; }
    // Flushes what is pending into the old device first.
    void setDevice(QIODevice* device);
    // Writes full buffers on a thread of their own (see above). The two buffers are then half
    // the size of the one: a run holds the same memory either way.
    void setWritesBehind(bool on)
    {
        m_writesBehind = on;
        m_flushAt = on ? FlushAt / 2 : FlushAt;
    }

    void write(QStringView text);
    void writeLn(QStringView text);
    void emptyLine();
    void charLine(QChar c, int count);
    void writeBytes(QByteArrayView bytes);
    // Room for at most `bytes` more bytes of UTF-8 at the end of the output, for writers that
    // put bytes in place themselves: they write from the pointer returned and hand the end of
    // what they wrote to commit() before anything else is written.
    char* claim(qsizetype bytes)
    {
        const qsizetype old = m_buffer.size();
        m_buffer.resize(old + bytes);
        return m_buffer.data() + old;
    }
    void commit(const char* end)
    {
        m_buffer.resize(end - m_buffer.constData());
        if (m_buffer.size() >= m_flushAt)
            flushFull();
    }
    // `text` in UTF-8 at `at` (room for 3 bytes a UTF-16 unit); returns the end.
    char* encodeAt(char* at, QStringView text) { return m_encoder.appendToBuffer(at, text); }
    // Everything pending into the device (waits until it is written); throws calvenor::Error
    // when it fails.
    void flush();
    // Bytes written to the current device so far, pending ones included.
    qint64 position() const;

    static QString padLeft(const QString& text, QChar c, int width);
    static QString padRight(const QString& text, QChar c, int width);
    static QString padCenter(const QString& text, QChar c, int width);
    virtual QString alignmentText(ColumnAlignment align) const;

private:
    // A full buffer: written out, or handed to the writing thread.
    void flushFull();
    void handOver();
    QString failureText() const;

    // Pending bytes are written out from this size on.
    static constexpr qsizetype FlushAt = 1024 * 1024;

    Exporter& m_exporter;
    QIODevice* m_device;
    QByteArray m_buffer;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
    qint64 m_flushed = 0;

    bool m_writesBehind = false;
    qsizetype m_flushAt = FlushAt;
    std::unique_ptr<WriteBehind<QByteArray>> m_behind; // from the first hand-over on
};

} // namespace calvenor::exporter
