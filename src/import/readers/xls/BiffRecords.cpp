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

BiffStream::BiffStream(std::vector<QByteArrayView> pieces)
{
    for (QByteArrayView piece : pieces) {
        if (piece.isEmpty())
            continue;
        m_pieces.push_back(piece);
        m_total += piece.size();
    }
}

void BiffStream::copyOut(char* out, qsizetype count)
{
    while (count > 0) {
        const QByteArrayView piece = m_pieces[m_piece];
        const qsizetype n = std::min(count, piece.size() - m_piecePos);
        std::memcpy(out, piece.data() + m_piecePos, size_t(n));
        out += n;
        count -= n;
        m_pos += n;
        m_piecePos += n;
        if (m_piecePos == piece.size() && m_piece + 1 < m_pieces.size()) {
            ++m_piece;
            m_piecePos = 0;
        }
    }
}

QByteArrayView BiffStream::take(qsizetype count)
{
    if (count == 0)
        return {};
    const QByteArrayView piece = m_pieces[m_piece];
    if (piece.size() - m_piecePos > count) {
        const QByteArrayView out = piece.sliced(m_piecePos, count);
        m_piecePos += count;
        m_pos += count;
        return out;
    }
    if (piece.size() - m_piecePos == count) {
        const QByteArrayView out = piece.sliced(m_piecePos, count);
        m_pos += count;
        m_piecePos += count;
        if (m_piece + 1 < m_pieces.size()) {
            ++m_piece;
            m_piecePos = 0;
        }
        return out;
    }
    QByteArray& joined = m_joined.emplace_back(count, Qt::Uninitialized);
    copyOut(joined.data(), count);
    return joined;
}

quint16 BiffStream::peekU16(qsizetype at) const
{
    const QByteArrayView piece = m_pieces[m_piece];
    if (m_piecePos + at + 2 <= piece.size())
        return u16At(piece, m_piecePos + at);
    char b[2];
    size_t k = m_piece;
    qsizetype p = m_piecePos + at;
    for (char& c : b) {
        while (p >= m_pieces[k].size()) {
            p -= m_pieces[k].size();
            ++k;
        }
        c = m_pieces[k][p++];
    }
    return u16At(QByteArrayView(b, 2), 0);
}

bool BiffStream::next(BiffRecord& record)
{
    m_joined.clear();
    if (left() < 4)
        return false;
    record.id = peekU16(0);
    record.offset = m_pos;
    const quint16 size = peekU16(2);
    if (left() - 4 < size)
        throwInvalid(record.id, record.offset);
    take(4);
    record.data = take(size);
    record.continues.clear();
    while (left() >= 4 && peekU16(0) == ContinueId) {
        const qsizetype at = m_pos;
        const quint16 partSize = peekU16(2);
        if (left() - 4 < partSize)
            throwInvalid(ContinueId, at);
        take(4);
        record.continues.push_back(take(partSize));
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
            const qsizetype at = text.size();
            text.resize(at + n);
            qFromLittleEndian<quint16>(p, n, text.data() + at);
            m_pos += 2 * n;
        } else {
            text.append(QLatin1StringView(p, n));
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
