#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <string>

class QIODevice;

namespace calvenor::admin {

// Where the script goes: lines into a string list, or bytes into a device through a buffer.
// A line is built at the end of buffer() and finished with endLine().
class DumpOutput
{
public:
    DumpOutput(QStringList* list, QIODevice* device, const QByteArray& lineBreak);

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
            flush();
    }
    void line(QByteArrayView text)
    {
        m_buffer.append(text.data(), size_t(text.size()));
        endLine();
    }
    void line(const QString& text) { line(QByteArrayView(text.toUtf8())); }
    void line(const char* text) { line(QByteArrayView(text)); }

    // Writes the finished lines to the device. Throws calvenor::Error when it cannot.
    void flush();

private:
    static constexpr size_t FlushSize = 1024 * 1024;
    QStringList* m_list;
    QIODevice* m_device;
    std::string m_lineBreak;
    std::string m_buffer;
    size_t m_lineStart = 0;
};

} // namespace calvenor::admin
