#pragma once

#include "export/ExportTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

class QIODevice;

namespace calvenor::exporter {

class Exporter;

// Puts the text of a run into its output: UTF-8, buffered; lines end with CR LF.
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
        if (m_buffer.size() >= FlushAt)
            flush();
    }
    // `text` in UTF-8 at `at` (room for 3 bytes a UTF-16 unit); returns the end.
    char* encodeAt(char* at, QStringView text) { return m_encoder.appendToBuffer(at, text); }
    // Everything pending into the device; throws calvenor::Error when it fails.
    void flush();
    // Bytes written to the current device so far, pending ones included.
    qint64 position() const;

    static QString padLeft(const QString& text, QChar c, int width);
    static QString padRight(const QString& text, QChar c, int width);
    static QString padCenter(const QString& text, QChar c, int width);
    virtual QString alignmentText(ColumnAlignment align) const;

private:
    // Pending bytes are written out from this size on.
    static constexpr qsizetype FlushAt = 1024 * 1024;

    Exporter& m_exporter;
    QIODevice* m_device;
    QByteArray m_buffer;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
    qint64 m_flushed = 0;
};

} // namespace calvenor::exporter
