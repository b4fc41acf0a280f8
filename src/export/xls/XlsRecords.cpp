/*
 * Builds little-endian record bodies and appends records to a buffer that is written to a device,
 * kept in memory or merely counted. Records get their space from grow, which may flush first, so a
 * pointer it returned is good only until the next call. m_flushed counts the bytes that have left
 * the buffer; pos and patch rely on it to turn stream positions into buffer positions. The
 * destructor writes nothing, so a stream with a device needs a flush at the end.
 */
#include "export/xls/XlsRecords.h"

#include "export/ExportFiles.h"
#include "export/ExportTexts.h"
#include "platform/Error.h"

#include <QIODevice>

namespace calvenor::exporter::xls {

namespace {
constexpr qsizetype kFlushAt = 1 << 16;
}

Body& Body::f64(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    const quint64 le = qToLittleEndian(bits);
    m_data.append(reinterpret_cast<const char*>(&le), 8);
    return *this;
}

// Code units are written as they come, so a character outside the basic plane takes two units and
// four bytes.
Body& Body::utf16(QStringView text)
{
    const qsizetype at = m_data.size();
    m_data.resize(at + 2 * text.size());
    char* p = m_data.data() + at;
    for (QChar c : text) {
        qToLittleEndian(quint16(c.unicode()), p);
        p += 2;
    }
    return *this;
}

void Body::put16(QByteArray& b, qsizetype at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}

void Body::put32(QByteArray& b, qsizetype at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

RecordStream::RecordStream(QIODevice* device, QString name)
    : m_device(device), m_name(std::move(name))
{
    m_buffer.reserve(device ? kFlushAt + kMaxRecordBody + 8 : 4096);
}

RecordStream::~RecordStream() = default;

RecordStream::RecordStream(CountOnly) : m_device(nullptr), m_countOnly(true) {}

// Returns room for n bytes that the caller must fill completely. The flush comes before the space
// is taken, so a record is not split between two flushes: with 65530 bytes pending, a request for
// 18 empties the buffer first. When only counting, the buffer is scratch space that each call
// overwrites.
char* RecordStream::grow(qsizetype n)
{
    if (m_countOnly) {
        m_flushed += n;
        if (m_buffer.size() < n)
            m_buffer.resize(n);
        return m_buffer.data();
    }
    if (m_device && m_buffer.size() + n > kFlushAt)
        flush();
    const qsizetype at = m_buffer.size();
    m_buffer.resize(at + n);
    return m_buffer.data() + at;
}

void RecordStream::fail()
{
    throw Error(exportText(ExportText::CannotWriteFile,
                           {m_name, m_device ? m_device->errorString() : QString()}));
}

// The count advances only after the write has succeeded, and the buffer is emptied by resize to
// keep its memory for the next records.
void RecordStream::flush()
{
    if (!m_device || m_buffer.isEmpty())
        return;
    if (!writeAll(*m_device, m_buffer))
        fail();
    m_flushed += m_buffer.size();
    m_buffer.resize(0);
}

// The length field leaves out the 4 bytes of id and length. The size limit is only asserted, so
// longer bodies must go through longRecord.
void RecordStream::record(quint16 id, QByteArrayView body)
{
    Q_ASSERT(body.size() <= kMaxRecordBody);
    char* p = grow(4 + body.size());
    qToLittleEndian(id, p);
    qToLittleEndian(quint16(body.size()), p + 2);
    if (!body.isEmpty())
        std::memcpy(p + 4, body.data(), size_t(body.size()));
}

void RecordStream::wordRecord(quint16 id, int value)
{
    char* p = grow(6);
    qToLittleEndian(id, p);
    qToLittleEndian(quint16(2), p + 2);
    qToLittleEndian(quint16(value), p + 4);
}

// The loop runs at least once, so an empty body still gives one record. A body of 10000 bytes
// becomes pieces of 8220 and 1780.
void RecordStream::longRecord(quint16 id, QByteArrayView body)
{
    qsizetype at = 0;
    do {
        const qsizetype n = qMin<qsizetype>(body.size() - at, kMaxSplitBody);
        record(at == 0 ? id : quint16(ridContinue), body.sliced(at, n));
        at += n;
    } while (at < body.size());
}

void RecordStream::raw(QByteArrayView bytes)
{
    if (m_countOnly) {
        m_flushed += bytes.size();
        return;
    }
    // A large block goes straight to the device; pending bytes must be written before it to keep
    // the stream in order.
    if (m_device && bytes.size() > kFlushAt) {
        flush();
        if (!writeAll(*m_device, bytes))
            fail();
        m_flushed += bytes.size();
        return;
    }
    std::memcpy(grow(bytes.size()), bytes.data(), size_t(bytes.size()));
}

namespace {
// Fills the first 10 bytes of a cell record; the value follows at offset 10. The length excludes
// the 4-byte record head, hence 14 for the 18 bytes of a number.
inline void cellHead(char* p, quint16 id, quint16 len, int row, int col, int xf)
{
    qToLittleEndian(id, p);
    qToLittleEndian(len, p + 2);
    qToLittleEndian(quint16(row), p + 4);
    qToLittleEndian(quint16(col), p + 6);
    qToLittleEndian(quint16(xf), p + 8);
}
} // namespace

void RecordStream::number(int row, int col, int xf, double value)
{
    char* p = grow(18);
    cellHead(p, ridNumber, 14, row, col, xf);
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    qToLittleEndian(bits, p + 10);
}

void RecordStream::labelSst(int row, int col, int xf, quint32 index)
{
    char* p = grow(14);
    cellHead(p, ridLabelSst, 10, row, col, xf);
    qToLittleEndian(index, p + 10);
}

void RecordStream::blank(int row, int col, int xf)
{
    cellHead(grow(10), ridBlank, 6, row, col, xf);
}

void RecordStream::boolErr(int row, int col, int xf, bool value)
{
    char* p = grow(12);
    cellHead(p, ridBoolErr, 8, row, col, xf);
    p[10] = value ? 1 : 0;
    // A zero here marks the value as a boolean and not an error code.
    p[11] = 0;
}

void RecordStream::patch(qint64 at, QByteArrayView bytes)
{
    if (at >= m_flushed) {
        std::memcpy(m_buffer.data() + (at - m_flushed), bytes.data(), size_t(bytes.size()));
        return;
    }
    // Flushing first lets the patched range run past what was already written. The device must be
    // seekable with the stream starting at its position 0, and it is moved back to the end so that
    // later records append.
    flush();
    const qint64 end = m_flushed;
    if (!m_device->seek(at) || !writeAll(*m_device, bytes) || !m_device->seek(end))
        fail();
}

QByteArray bofBody(quint16 substreamType)
{
    return Body(16)
        .u16(0x0600)
        .u16(substreamType)
        .u16(0x0DBB)
        .u16(0x07CC)
        .u32(0)
        .u32(0x0206)
        .data();
}

} // namespace calvenor::exporter::xls
