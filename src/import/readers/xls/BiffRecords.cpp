/*
 * Turns a forward-only byte source into records and reads typed fields out of them. BiffStream
 * keeps a window over the source: the inline next() serves records that already lie in it, and
 * nextWithRead() refills it and collects the CONTINUE parts. RecordCursor then reads numbers and
 * strings across those parts, from the record's list or, for a record read in place, straight from
 * the stream. A refill moves the window, so views into it must be used before the next record or
 * part is taken.
 */
#include "import/readers/xls/BiffRecords.h"

#include "import/readers/xls/Workbook.h"
#include "import/readers/xls/XlsError.h"

#include <cstring>

namespace calvenor::importer::xls {

bool readU16(QByteArrayView data, qsizetype at, quint16& out)
{
    if (at < 0 || at + 2 > data.size())
        return false;
    out = u16At(data, at);
    return true;
}

PiecesSource::PiecesSource(std::vector<QByteArrayView> pieces)
{
    for (QByteArrayView piece : pieces) {
        // An empty piece would make read() return 0, which callers take as the end of the stream.
        if (piece.isEmpty())
            continue;
        m_pieces.push_back(piece);
        m_total += piece.size();
    }
}

qsizetype PiecesSource::read(char* out, qsizetype max)
{
    if (m_piece >= m_pieces.size())
        return 0;
    const QByteArrayView piece = m_pieces[m_piece];
    // Stops at the piece's end, so a caller may get less than it asked for: with pieces of 3 and 5
    // bytes, read(out, 8) gives 3, then 5.
    const qsizetype n = std::min(max, piece.size() - m_at);
    std::memcpy(out, piece.data() + m_at, size_t(n));
    m_at += n;
    if (m_at == piece.size()) {
        ++m_piece;
        m_at = 0;
    }
    return n;
}

BiffStream::BiffStream(ByteSource& source, qsizetype window)
    : m_source(source), m_capacity(std::max<qsizetype>(window, 16)), m_total(source.size())
{
    m_window.reset(static_cast<char*>(allocateLargePages(size_t(m_capacity))));
}

void BiffStream::fill(qsizetype count)
{
    // Near the stream's end fewer than `count` bytes may be there afterwards, so callers check
    // left() themselves.
    count = std::min(count, left());
    if (m_end - m_at >= count)
        return;
    // The unread tail moves to the front of the window, which ends the views into it.
    const qsizetype kept = m_end - m_at;
    if (count > m_capacity) {
        std::unique_ptr<char, Free> wider(static_cast<char*>(allocateLargePages(size_t(count))));
        std::memcpy(wider.get(), m_window.get() + m_at, size_t(kept));
        m_window = std::move(wider);
        m_capacity = count;
    } else {
        std::memmove(m_window.get(), m_window.get() + m_at, size_t(kept));
    }
    m_at = 0;
    m_end = kept;
    // As much as the window takes, and at least `count`; never past the stream's end.
    const qsizetype unread = m_total - (m_pos + kept);
    // m_pos is the stream place of m_at, so m_pos + kept is how far the source has been read.
    qsizetype wanted = std::min(m_capacity - m_end, unread);
    while (wanted > 0) {
        const qsizetype n = m_source.read(m_window.get() + m_end, wanted);
        if (n <= 0) {
            if (m_end >= count)
                break;
            throwInvalid(0, m_pos + m_end); // a source shorter than it said
        }
        m_end += n;
        wanted -= n;
    }
}

bool BiffStream::nextWithRead(BiffRecord& record)
{
    m_joined.clear();
    if (left() < 4)
        return false;
    fill(4);
    record.id = windowU16(0);
    record.offset = m_pos;
    const quint16 size = windowU16(2);
    // Checked before the fill, which would quietly cut the count down to what is left.
    if (left() - 4 < size)
        throwInvalid(record.id, record.offset);
    fill(4 + qsizetype(size) + 4); // with the next record's header
    record.data = QByteArrayView(m_window.get() + m_at + 4, size);
    record.continues.clear();
    advance(4 + qsizetype(size));
    // The CONTINUE records stay unread; m_partsLeft makes next() skip those the caller has not
    // taken.
    if (record.id == m_inPlaceId) {
        m_partsLeft = true;
        return true;
    }
    // The fill above also brought in the following header, so this look ahead needs no read and
    // leaves the record's view valid.
    if (left() < 4 || windowU16(0) != ContinueId)
        return true;
    // The next read moves the window: the record's parts go into buffers of their own.
    record.data = m_joined.emplace_back(record.data.data(), size);
    while (left() >= 4) {
        fill(4);
        if (windowU16(0) != ContinueId)
            break;
        const qsizetype at = m_pos;
        const quint16 partSize = windowU16(2);
        if (left() - 4 < partSize)
            throwInvalid(ContinueId, at);
        fill(4 + qsizetype(partSize));
        record.continues.push_back(
            m_joined.emplace_back(m_window.get() + m_at + 4, qsizetype(partSize)));
        advance(4 + qsizetype(partSize));
    }
    return true;
}

bool BiffStream::nextContinue(QByteArrayView& part)
{
    if (!m_partsLeft || left() < 4)
        return false;
    fill(4);
    // The header of another record is looked at but not passed, so next() starts on it.
    if (windowU16(0) != ContinueId) {
        m_partsLeft = false;
        return false;
    }
    const qsizetype at = m_pos;
    const quint16 size = windowU16(2);
    if (left() - 4 < size)
        throwInvalid(ContinueId, at);
    fill(4 + qsizetype(size));
    part = QByteArrayView(m_window.get() + m_at + 4, size);
    advance(4 + qsizetype(size));
    return true;
}

void BiffStream::skipContinues()
{
    QByteArrayView part;
    while (nextContinue(part)) {
    }
    m_partsLeft = false;
}

void RecordCursor::fail() const
{
    throwInvalid(m_record.id, m_record.offset);
}

bool RecordCursor::nextPart()
{
    // A record read in place has an empty list, so its parts come from the stream at once; taking
    // one ends the view of the part before.
    if (m_part >= m_record.continues.size()) {
        if (m_stream && m_stream->nextContinue(m_bytes)) {
            m_pos = 0;
            return true;
        }
        return false;
    }
    m_bytes = m_record.continues[m_part++];
    m_pos = 0;
    return true;
}

void RecordCursor::readBytes(char* out, qsizetype count)
{
    while (count > 0) {
        // A field may straddle parts: a u32 with 1 byte left takes 1 here and 3 from the next
        // part. An empty part just leads to another round.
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
    QString text;
    appendUnicodeString(text, lengthWidth);
    return text;
}

void RecordCursor::appendUnicodeString(QString& text, int lengthWidth)
{
    struct Into
    {
        QString& text;
        void latin1(const char* p, qsizetype n) { text.append(QLatin1StringView(p, n)); }
        void wide(const char* p, qsizetype n)
        {
            // `n` counts characters, so 2 * n bytes are read from `p`.
            const qsizetype at = text.size();
            text.resize(at + n);
            qFromLittleEndian<quint16>(p, n, text.data() + at);
        }
    } into{text};
    readUnicodeString(into, lengthWidth);
}

double rkToDouble(quint32 rk)
{
    double value;
    // Bit 1 marks a signed 30-bit integer, otherwise the upper 30 bits of a double; bit 0 divides
    // by 100. 0xC0E7 has both bits set: 49383 >> 2 = 12345, which gives 123.45.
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
    // Code 0 and codes not listed above end here.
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
    // Base 26 with digits 1 to 26: IV is 9 * 26 + 22 = 256.
    for (QChar c : letters)
        n = n * 26 + value(c);
    return n;
}

} // namespace calvenor::importer::xls
