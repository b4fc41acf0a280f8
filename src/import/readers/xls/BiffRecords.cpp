#include "import/readers/xls/BiffRecords.h"

#include "import/readers/xls/XlsError.h"

#include <cstring>

namespace calvenor::importer::xls {

namespace {
constexpr quint16 ContinueId = 0x003C;
}

bool readU16(QByteArrayView data, qsizetype at, quint16& out)
{
    if (at < 0 || at + 2 > data.size())
        return false;
    out = u16At(data, at);
    return true;
}

bool BiffStream::next(BiffRecord& record)
{
    if (m_stream.size() - m_pos < 4)
        return false;
    record.id = u16At(m_stream, m_pos);
    record.offset = m_pos;
    const quint16 size = u16At(m_stream, m_pos + 2);
    if (m_stream.size() - m_pos - 4 < size)
        throwInvalid(record.id, record.offset);
    record.data = m_stream.sliced(m_pos + 4, size);
    record.continues.clear();
    m_pos += 4 + size;
    while (m_stream.size() - m_pos >= 4 && u16At(m_stream, m_pos) == ContinueId) {
        const quint16 partSize = u16At(m_stream, m_pos + 2);
        if (m_stream.size() - m_pos - 4 < partSize)
            throwInvalid(ContinueId, m_pos);
        record.continues.push_back(m_stream.sliced(m_pos + 4, partSize));
        m_pos += 4 + partSize;
    }
    return true;
}

void RecordCursor::fail() const
{
    throwInvalid(m_record.id, m_record.offset);
}

bool RecordCursor::nextPart()
{
    if (m_part >= m_record.continues.size())
        return false;
    m_bytes = m_record.continues[m_part++];
    m_pos = 0;
    return true;
}

void RecordCursor::readBytes(char* out, qsizetype count)
{
    while (count > 0) {
        if (m_pos >= m_bytes.size() && !nextPart())
            fail();
        const qsizetype n = std::min(count, m_bytes.size() - m_pos);
        if (out) {
            std::memcpy(out, m_bytes.data() + m_pos, size_t(n));
            out += n;
        }
        m_pos += n;
        count -= n;
    }
}

quint8 RecordCursor::u8()
{
    char b[1];
    readBytes(b, 1);
    return quint8(b[0]);
}

quint16 RecordCursor::u16()
{
    char b[2];
    readBytes(b, 2);
    return u16At(QByteArrayView(b, 2), 0);
}

quint32 RecordCursor::u32()
{
    char b[4];
    readBytes(b, 4);
    return u32At(QByteArrayView(b, 4), 0);
}

double RecordCursor::f64()
{
    char b[8];
    readBytes(b, 8);
    return f64At(QByteArrayView(b, 8), 0);
}

void RecordCursor::skip(qsizetype count)
{
    readBytes(nullptr, count);
}

QString RecordCursor::unicodeString(int lengthWidth)
{
    const int count = lengthWidth == 1 ? u8() : u16();
    quint8 options = u8();
    const quint16 runs = (options & 0x08) ? u16() : 0;
    const quint32 phonetic = (options & 0x04) ? u32() : 0;
    QString text;
    text.reserve(count);
    int got = 0;
    while (got < count) {
        if (m_pos >= m_bytes.size()) {
            // The characters go on in the next CONTINUE, which begins with their width.
            if (!nextPart())
                fail();
            if (m_bytes.isEmpty())
                fail();
            options = quint8(m_bytes[0]);
            m_pos = 1;
        }
        const bool wide = options & 0x01;
        const qsizetype avail = (m_bytes.size() - m_pos) / (wide ? 2 : 1);
        if (avail == 0) {
            if (wide && m_pos < m_bytes.size())
                fail(); // half a character
            continue;
        }
        const qsizetype n = std::min<qsizetype>(avail, count - got);
        const char* p = m_bytes.data() + m_pos;
        if (wide) {
            for (qsizetype i = 0; i < n; ++i)
                text.append(QChar(u16At(QByteArrayView(p, 2 * n), 2 * i)));
            m_pos += 2 * n;
        } else {
            for (qsizetype i = 0; i < n; ++i)
                text.append(QChar(uchar(p[i])));
            m_pos += n;
        }
        got += int(n);
    }
    skip(qsizetype(runs) * 4);
    skip(qsizetype(phonetic));
    return text;
}

double rkToDouble(quint32 rk)
{
    double value;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

QString errorCodeText(quint8 code)
{
    switch (code) {
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#NULL!");
    }
}

QString columnLetters(int column)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (column < 1)
        return {};
    QString out;
    const int high = (column - 1) / 26;
    if (high > 0)
        out += QLatin1Char(letters[(high - 1) % 26]);
    out += QLatin1Char(letters[(column - 1) % 26]);
    return out;
}

int columnNumber(QStringView letters)
{
    auto value = [](QChar c) { return c >= u'A' && c <= u'Z' ? c.unicode() - u'A' + 1 : 0; };
    int n = 0;
    for (QChar c : letters)
        n = n * 26 + value(c);
    return n;
}

} // namespace calvenor::importer::xls
