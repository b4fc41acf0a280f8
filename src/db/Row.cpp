/*
 * Packs a row's cells into one byte array. Edits go through rebuild(), which copies each cell out,
 * swaps the changed one and packs a new row. Views taken from cell() do not outlive an edit.
 */
#include "db/Row.h"

#include <cstring>

#include <QList>

namespace calvenor::db {

Row::Row(int count) : m_count(count)
{
    m_data.resize(qsizetype(count) * OffsetSize);
    auto* offsets = reinterpret_cast<quint32*>(m_data.data());
    for (int i = 0; i < count; ++i)
        offsets[i] = NullBit;
}

Row::Row(const char* const* cells, const unsigned long* lengths, int count) : m_count(count)
{
    // Summed first so that one resize() fits all. The cell bytes must total less than 0x80000000,
    // as an end's top bit is the NULL flag.
    qsizetype total = qsizetype(count) * OffsetSize;
    for (int i = 0; i < count; ++i)
        total += cells[i] ? qsizetype(lengths[i]) : 0;
    m_data.resize(total);
    char* base = m_data.data();
    quint32 end = 0;
    char* bytes = base + qsizetype(count) * OffsetSize;
    for (int i = 0; i < count; ++i) {
        quint32 offset;
        if (cells[i]) {
            std::memcpy(bytes + end, cells[i], lengths[i]);
            end += quint32(lengths[i]);
            offset = end;
        } else {
            // A NULL cell repeats the end before it, so the next cell begins right: "ab", NULL,
            // "c" store 2, 2 | NullBit, 3.
            offset = end | NullBit;
        }
        std::memcpy(base + qsizetype(i) * OffsetSize, &offset, OffsetSize);
    }
}

void Row::setCell(int i, QByteArrayView bytes)
{
    rebuild(i, bytes, false);
}

void Row::setNull(int i)
{
    rebuild(i, {}, true);
}

void Row::rebuild(int changed, QByteArrayView bytes, bool null)
{
    QList<QByteArray> values;
    QList<bool> nulls;
    values.reserve(m_count);
    for (int i = 0; i < m_count; ++i) {
        if (i == changed) {
            values.append(null ? QByteArray() : bytes.toByteArray());
            nulls.append(null);
        } else {
            values.append(cell(i).toByteArray());
            nulls.append(isNull(i));
        }
    }
    QList<const char*> ptrs(m_count);
    QList<unsigned long> lengths(m_count);
    for (int i = 0; i < m_count; ++i) {
        // An empty value may be a null QByteArray; "" keeps it from being stored as NULL.
        ptrs[i] = nulls[i] ? nullptr : (values[i].isNull() ? "" : values[i].constData());
        lengths[i] = nulls[i] ? 0 : static_cast<unsigned long>(values[i].size());
    }
    *this = Row(ptrs.constData(), lengths.constData(), m_count);
}

} // namespace calvenor::db
