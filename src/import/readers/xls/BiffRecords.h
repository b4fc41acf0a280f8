#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <cstdlib>
#include <cstring>

#include <deque>
#include <memory>
#include <vector>

namespace calvenor::importer::xls {

// Fixed-place reads inside one part; false when the bytes are not there.
bool readU16(QByteArrayView data, qsizetype at, quint16& out);
// at + 2 (4, 8) <= size checked by the caller. Read for every cell: inline.
inline quint16 u16At(QByteArrayView data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.data() + at);
}
inline quint32 u32At(QByteArrayView data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.data() + at);
}
inline double f64At(QByteArrayView data, qsizetype at)
{
    const quint64 bits = qFromLittleEndian<quint64>(data.data() + at);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// One BIFF8 record of a workbook stream with the CONTINUE records that follow it. The parts are
// views into the stream, which outlives them.
struct BiffRecord
{
    quint16 id = 0;
    qsizetype offset = 0; // of the record header in the stream
    QByteArrayView data;
    std::vector<QByteArrayView> continues;
};

// A workbook stream read from its start to its end, a part at a time.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // The stream's length.
    virtual qsizetype size() const = 0;
    // Copies the next bytes of the stream, at most `max`, to `out`; returns how many, more than
    // 0 while the stream has bytes left. Fails (XlsFileError) where the file holds fewer bytes
    // than the stream needs.
    virtual qsizetype read(char* out, qsizetype max) = 0;
};

// A stream held in memory in pieces, one after another; each read stays within one piece.
class PiecesSource : public ByteSource
{
public:
    explicit PiecesSource(std::vector<QByteArrayView> pieces);
    qsizetype size() const override { return m_total; }
    qsizetype read(char* out, qsizetype max) override;

private:
    std::vector<QByteArrayView> m_pieces;
    size_t m_piece = 0;
    qsizetype m_at = 0;
    qsizetype m_total = 0;
};

// Cuts a workbook stream into records, one at a time; every length is checked against the end of
// the stream. The stream is read into a window of its own a part at a time, so the whole stream
// is never in memory at once: a record is a view into the window, valid until the next record is
// asked for; one with CONTINUE records is copied into buffers of the stream's own, kept as long.
// Records of the kind given to readPartsInPlace are not copied: their CONTINUE records stay in the
// stream, to be taken one at a time (nextContinue), each a view into the window valid until the
// next one is taken.
class BiffStream
{
public:
    static constexpr qsizetype DefaultWindow = qsizetype(128) << 10;

    // The window grows where one record (with the next one's header) needs more.
    explicit BiffStream(ByteSource& source, qsizetype window = DefaultWindow);

    void readPartsInPlace(quint16 id) { m_inPlaceId = id; }

    // False at the end of the stream (fewer than 4 bytes left).
    bool next(BiffRecord& record)
    {
        if (m_partsLeft)
            skipContinues();
        // Read for every cell: a record inside the window, followed by one that is not a
        // CONTINUE, is taken at once.
        const qsizetype available = m_end - m_at;
        if (available >= 4) {
            const char* at = m_window.get() + m_at;
            const quint16 size = u16At(QByteArrayView(at, 4), 2);
            const qsizetype end = 4 + qsizetype(size);
            if (available - end >= 4 && u16At(QByteArrayView(at + end, 2), 0) != ContinueId) {
                record.id = u16At(QByteArrayView(at, 2), 0);
                record.offset = m_pos;
                record.data = QByteArrayView(at + 4, size);
                record.continues.clear();
                m_at += end;
                m_pos += end;
                return true;
            }
        }
        return nextWithRead(record);
    }
    // The next CONTINUE part of the record read in place; false where the record has no more.
    bool nextContinue(QByteArrayView& part);
    // The place in the whole stream, and its length.
    qsizetype position() const { return m_pos; }
    qsizetype size() const { return m_total; }

private:
    static constexpr quint16 ContinueId = 0x003C;

    bool nextWithRead(BiffRecord& record);
    void skipContinues();
    qsizetype left() const { return m_total - m_pos; }
    // Makes the next `count` bytes (at most what is left) lie in the window; moves the views
    // into it.
    void fill(qsizetype count);
    quint16 windowU16(qsizetype at) const
    {
        return u16At(QByteArrayView(m_window.get() + m_at + at, 2), 0);
    }
    void advance(qsizetype count)
    {
        m_at += count;
        m_pos += count;
    }

    ByteSource& m_source;
    struct Free
    {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> m_window;
    qsizetype m_capacity = 0;
    qsizetype m_at = 0;  // the place in the window
    qsizetype m_end = 0; // the end of what the window holds
    qsizetype m_pos = 0;
    qsizetype m_total = 0;
    std::deque<QByteArray> m_joined; // the current record's parts that have CONTINUE records
    quint16 m_inPlaceId = 0xFFFF;
    bool m_partsLeft = false; // a record read in place may have CONTINUE records not yet taken
};

// Reads the fields of one record across its CONTINUE parts; a read past the last part is a damaged
// file naming the record. Given the stream, the parts of a record read in place are taken from it
// as the reads get there.
class RecordCursor
{
public:
    explicit RecordCursor(const BiffRecord& record, qsizetype position = 0,
                          BiffStream* stream = nullptr)
        : m_record(record), m_stream(stream), m_bytes(record.data), m_pos(position)
    {
    }

    quint8 u8();
    quint16 u16();
    quint32 u32();
    double f64();
    void skip(qsizetype count);
    // A unicode string with a character count of lengthWidth (1 or 2) bytes; or its characters
    // appended to `out`.
    QString unicodeString(int lengthWidth);
    void appendUnicodeString(QString& out, int lengthWidth);
    // The same string's characters handed to `out` a run at a time: out.latin1(const char*, n)
    // for 8-bit characters, out.wide(const char*, n) for n 16-bit little-endian ones.
    template <class Out> void readUnicodeString(Out& out, int lengthWidth);
    [[noreturn]] void fail() const;

private:
    void need(qsizetype count);
    bool nextPart();
    void readBytes(char* out, qsizetype count);

    const BiffRecord& m_record;
    BiffStream* m_stream;
    QByteArrayView m_bytes;
    std::size_t m_part = 0; // 0: the record, k: continues[k - 1]
    qsizetype m_pos = 0;
};

template <class Out> void RecordCursor::readUnicodeString(Out& out, int lengthWidth)
{
    const int count = lengthWidth == 1 ? u8() : u16();
    quint8 options = u8();
    const quint16 runs = (options & 0x08) ? u16() : 0;
    const quint32 phonetic = (options & 0x04) ? u32() : 0;
    int got = 0;
    while (got < count) {
        if (m_pos >= m_bytes.size()) {
            // The characters go on in the next CONTINUE, which begins with their width.
            if (!nextPart() || m_bytes.isEmpty())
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
            out.wide(p, n);
            m_pos += 2 * n;
        } else {
            out.latin1(p, n);
            m_pos += n;
        }
        got += int(n);
    }
    skip(qsizetype(runs) * 4);
    skip(qsizetype(phonetic));
}

double rkToDouble(quint32 rk);
QString errorCodeText(quint8 code);
// 1 → A, 26 → Z, 27 → AA, 256 → IV.
QString columnLetters(int column);
// A → 1, AB → 28; capital letters only (any other character adds 0); empty → 0.
int columnNumber(QStringView letters);

} // namespace calvenor::importer::xls
