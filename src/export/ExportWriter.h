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
    // The pending bytes, for writers that put UTF-8 in place themselves; call flushIfFull()
    // after each piece.
    QByteArray& pending() { return m_buffer; }
    void flushIfFull()
    {
        if (m_buffer.size() >= FlushAt)
            flush();
    }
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
