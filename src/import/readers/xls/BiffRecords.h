#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <cstring>

#include <deque>
#include <vector>

namespace calvenor::importer::xls {

// One BIFF8 record of a workbook stream with the CONTINUE records that follow it. The parts are
// views into the stream, which outlives them.
struct BiffRecord
{
    quint16 id = 0;
    qsizetype offset = 0; // of the record header in the stream
    QByteArrayView data;
    std::vector<QByteArrayView> continues;
};

// Cuts a workbook stream into records, one at a time; every length is checked against the end of
// the stream. The stream may come in pieces (the runs of a compound file's sectors): a record
// inside one piece is a view into it, one that runs over into the next piece is copied into a
// buffer of the stream's own, kept until the next record is asked for.
class BiffStream
{
public:
    explicit BiffStream(QByteArrayView stream) : BiffStream(std::vector<QByteArrayView>{stream}) {}
    explicit BiffStream(std::vector<QByteArrayView> pieces);

    // False at the end of the stream (fewer than 4 bytes left).
    bool next(BiffRecord& record);
    // The place in the whole stream, and its length.
    qsizetype position() const { return m_pos; }
    qsizetype size() const { return m_total; }

private:
    qsizetype left() const { return m_total - m_pos; }
    // The next `count` bytes (count <= left()), as a view that stays valid until the next record.
    QByteArrayView take(qsizetype count);
    // The 16-bit value `at` bytes ahead (at + 2 <= left()), without moving on.
    quint16 peekU16(qsizetype at) const;
    void copyOut(char* out, qsizetype count);

    std::vector<QByteArrayView> m_pieces;
    size_t m_piece = 0;       // the piece the position is in
    qsizetype m_piecePos = 0; // and the place in it
    qsizetype m_pos = 0;
    qsizetype m_total = 0;
    std::deque<QByteArray> m_joined; // the current record's parts that straddle pieces
};

// Reads the fields of one record across its CONTINUE parts; a read past the last part is a damaged
// file naming the record.
class RecordCursor
{
public:
    explicit RecordCursor(const BiffRecord& record, qsizetype position = 0)
        : m_record(record), m_bytes(record.data), m_pos(position)
    {
    }

    quint8 u8();
    quint16 u16();
    quint32 u32();
    double f64();
    void skip(qsizetype count);
    // A unicode string with a character count of lengthWidth (1 or 2) bytes.
    QString unicodeString(int lengthWidth);
    [[noreturn]] void fail() const;

private:
    void need(qsizetype count);
    bool nextPart();
    void readBytes(char* out, qsizetype count);

    const BiffRecord& m_record;
    QByteArrayView m_bytes;
    std::size_t m_part = 0; // 0: the record, k: continues[k - 1]
    qsizetype m_pos = 0;
};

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

double rkToDouble(quint32 rk);
QString errorCodeText(quint8 code);
// 1 → A, 26 → Z, 27 → AA, 256 → IV.
QString columnLetters(int column);
// A → 1, AB → 28; capital letters only (any other character adds 0); empty → 0.
int columnNumber(QStringView letters);

} // namespace calvenor::importer::xls
