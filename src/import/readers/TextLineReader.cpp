/*
 * Hands out the lines of a file as views into one buffer that is refilled block by block. m_pos
 * marks the first unread byte; atEnd and readLine call fill when the buffer runs out. fill moves
 * the unread bytes to the front and may reallocate, so positions are kept relative to m_pos across
 * it and earlier views become invalid.
 */
#include "import/readers/TextLineReader.h"

#include "import/ImportTexts.h"
#include "import/ImportConstants.h"

#include <cstring>

namespace calvenor::importer {

namespace {
constexpr qint64 BlockSize = 1 << 20;
}

void TextLineReader::open(const QString& path)
{
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        throw ImportError(importText(ids::FileReadError, {path, m_file.errorString()}));
    // fill() does nothing while m_eof is set, and close() has just set it.
    m_eof = false;
    fill();
    if (m_buffer.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
}

void TextLineReader::close()
{
    m_file.close();
    m_buffer.clear();
    m_pos = 0;
    m_eof = true;
    m_lineEnd = {};
    m_lineNumber = 0;
}

bool TextLineReader::fill()
{
    if (m_eof)
        return false;
    // The unread rest moves to the front of the buffer's own memory: removing the read part
    // from the front would leave that room unused, and the buffer would grow with the file.
    if (m_pos > 0) {
        const qsizetype rest = m_buffer.size() - m_pos;
        char* data = m_buffer.data();
        std::memmove(data, data + m_pos, size_t(rest));
        m_buffer.truncate(rest);
        m_pos = 0;
    }
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + BlockSize);
    const qint64 n = m_file.read(m_buffer.data() + old, BlockSize);
    if (n < 0) {
        m_buffer.resize(old);
        throw ImportError(
            importText(ids::FileReadError, {m_file.fileName(), m_file.errorString()}));
    }
    m_buffer.resize(old + qsizetype(n));
    if (n == 0)
        m_eof = true;
    return n > 0;
}

bool TextLineReader::atEnd()
{
    // May read from the file. A line end at the very end of the file therefore does not produce
    // another, empty line.
    while (m_pos >= m_buffer.size()) {
        if (!fill())
            return true;
    }
    return false;
}

QByteArrayView TextLineReader::readLine()
{
    m_lineEnd = {};
    // At the end an empty view comes back and the line number stays; a blank line looks the same
    // but is counted, so callers ask atEnd() first.
    if (atEnd())
        return {};
    qsizetype scan = m_pos;
    for (;;) {
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        const void* lf = std::memchr(data + scan, '\n', size_t(size - scan));
        const qsizetype lfAt = lf ? static_cast<const char*>(lf) - data : size;
        // Searched only up to the LF, so scan stops at whichever comes first.
        const void* cr = std::memchr(data + scan, '\r', size_t(lfAt - scan));
        scan = cr ? static_cast<const char*>(cr) - data : lfAt;
        if (scan < size || m_eof)
            break;
        // Keeps the progress within the line, so bytes already searched are not searched again
        // after the refill.
        const qsizetype offset = scan - m_pos;
        fill();
        scan = m_pos + offset;
    }
    // A CR that ends the buffer: the LF of a CR LF pair may come with the next block.
    if (scan + 1 == m_buffer.size() && m_buffer[scan] == '\r' && !m_eof) {
        const qsizetype offset = scan - m_pos;
        fill();
        scan = m_pos + offset;
    }
    // Built after the last fill() of this call. For "ab\r\ncd" scan is 2, the view is "ab" and
    // m_pos ends at 4; the next call returns "cd" with an empty line end.
    const QByteArrayView line(m_buffer.constData() + m_pos, scan - m_pos);
    m_pos = scan;
    if (scan < m_buffer.size()) {
        if (m_buffer[scan] == '\n') {
            m_lineEnd = "\n";
        } else if (scan + 1 < m_buffer.size() && m_buffer[scan + 1] == '\n') {
            m_lineEnd = "\r\n";
        } else {
            m_lineEnd = "\r";
        }
        m_pos += m_lineEnd.size();
    }
    ++m_lineNumber;
    return line;
}

} // namespace calvenor::importer
