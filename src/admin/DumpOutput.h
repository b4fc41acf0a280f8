#pragma once

#include "platform/WriteBehind.h"

#include <memory>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <string>

class QIODevice;

namespace calvenor::admin {

// Where the script goes: lines into a string list, or bytes into a device through a buffer.
// A line is built at the end of buffer() and finished with endLine().
//
// Into a device the bytes are written by a thread of the output's own, so that the dump reads
// and formats the next rows while the finished ones are written (a file's kernel copy, or a
// transfer's statements run on the target): each full buffer is handed over whole and the dump
// goes on in the other one. The device is used by that thread alone from the first hand-over
// until flush() returns or the output is destroyed.
class DumpOutput
{
public:
    DumpOutput(QStringList* list, QIODevice* device, const QByteArray& lineBreak);
    // Stops the writing thread: the bytes it is writing are written, those not yet taken are
    // dropped (flush() writes them all).
    ~DumpOutput();
    DumpOutput(const DumpOutput&) = delete;
    DumpOutput& operator=(const DumpOutput&) = delete;

    std::string& buffer() { return m_buffer; }
    qsizetype lineLength() const { return qsizetype(m_buffer.size() - m_lineStart); }

    void endLine()
    {
        if (m_list) {
            m_list->append(QString::fromUtf8(m_buffer.data() + m_lineStart, lineLength()));
            m_buffer.resize(m_lineStart);
            return;
        }
        m_buffer += m_lineBreak;
        m_lineStart = m_buffer.size();
        if (m_buffer.size() >= FlushSize)
            handOver();
    }
    void line(QByteArrayView text)
    {
        m_buffer.append(text.data(), size_t(text.size()));
        endLine();
    }
    void line(const QString& text) { line(QByteArrayView(text.toUtf8())); }
    void line(const char* text) { line(QByteArrayView(text)); }

    // Writes the finished lines to the device and waits until they are written. Throws
    // calvenor::Error when the device takes them not.
    void flush();

private:
    // Hands the finished lines to the writing thread (once it has written the ones before).
    void handOver();

    // Two buffers of this size are in use: the one filled and the one written.
    static constexpr size_t FlushSize = 512 * 1024;
    QStringList* m_list;
    QIODevice* m_device;
    std::string m_lineBreak;
    std::string m_buffer;
    size_t m_lineStart = 0;

    std::unique_ptr<WriteBehind<std::string>> m_writer; // from the first hand-over on
};

} // namespace calvenor::admin
