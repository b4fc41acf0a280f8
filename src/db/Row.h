#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

namespace calvenor::db {

// One row as the server sent it (text protocol): every cell's bytes, or NULL. Stored in one
// allocation: a table of cell end offsets (the top bit marks NULL), then the cell bytes, so a
// million fetched rows cost little more than their data.
class Row
{
public:
    Row() = default;
    // A row of `count` NULL cells.
    explicit Row(int count);
    // From the client library's row: cells[i] is null for a NULL cell.
    Row(const char* const* cells, const unsigned long* lengths, int count);

    int size() const { return m_count; }
    bool isNull(int i) const { return offsetAt(i) & NullBit; }
    QByteArrayView cell(int i) const
    {
        const quint32 begin = i == 0 ? 0 : endAt(i - 1);
        return QByteArrayView(m_data.constData() + qsizetype(m_count) * OffsetSize + begin,
                              endAt(i) - begin);
    }

    void setCell(int i, QByteArrayView bytes);
    void setNull(int i);

private:
    static constexpr quint32 NullBit = 0x80000000u;
    static constexpr int OffsetSize = sizeof(quint32);
    quint32 offsetAt(int i) const
    {
        quint32 v;
        std::memcpy(&v, m_data.constData() + qsizetype(i) * OffsetSize, OffsetSize);
        return v;
    }
    quint32 endAt(int i) const { return offsetAt(i) & ~NullBit; }
    void rebuild(int changed, QByteArrayView bytes, bool null);

    QByteArray m_data;
    int m_count = 0;
};

// One row as the client library holds it, handed out while a result is read: valid only until
// the next row is read. A null cell pointer is SQL NULL.
struct RowCells
{
    const char* const* cells = nullptr;
    const unsigned long* lengths = nullptr;
    int count = 0;

    bool isNull(int i) const { return cells[i] == nullptr; }
    QByteArrayView cell(int i) const { return {cells[i], qsizetype(lengths[i])}; }
};

} // namespace calvenor::db
