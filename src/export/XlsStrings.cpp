/*
 * Stores each distinct text once and writes them all as an SST record with CONTINUE records.
 * AddString probes a table whose slots hold the entry index plus 1, with 0 for a free slot, and
 * copies new text into blocks. The blocks do not move when more are added, so views from at() stay
 * valid. WriteSST writes the entries in index order.
 */
#include "export/XlsStrings.h"

#include "export/XlsRecords.h"

#include <QHashFunctions>

#include <cstring>

namespace calvenor::exporter::xls {

namespace {
constexpr quint32 kBlockChars = 32768;
}

TsstStrings::TsstStrings() : m_table(1024, 0) {}

TsstStrings::~TsstStrings() = default;

QStringView TsstStrings::at(quint32 index) const
{
    const Entry& e = m_entries[index];
    return QStringView(m_blocks[e.block].get() + e.offset, e.length);
}

void TsstStrings::grow()
{
    std::vector<quint32> table(m_table.size() * 2, 0);
    const size_t mask = table.size() - 1;
    for (quint32 i = 0; i < m_entries.size(); ++i) {
        // The entries are distinct, so any free slot will do and no texts are compared. Doubling
        // keeps the size a power of two, as the mask requires.
        size_t slot = qHash(at(i)) & mask;
        while (table[slot])
            slot = (slot + 1) & mask;
        table[slot] = i + 1;
    }
    m_table.swap(table);
}

quint32 TsstStrings::AddString(QStringView text)
{
    ++m_total;
    const size_t mask = m_table.size() - 1;
    size_t slot = qHash(text) & mask;
    while (const quint32 held = m_table[slot]) {
        if (at(held - 1) == text)
            return held - 1;
        slot = (slot + 1) & mask;
    }
    const quint32 length = quint32(text.size());
    // A text is not split over blocks; one longer than kBlockChars gets a block of its own length.
    if (m_blocks.empty() || m_blockUsed + length > m_blockSize) {
        m_blockSize = qMax(kBlockChars, length);
        m_blocks.push_back(std::make_unique<char16_t[]>(m_blockSize));
        m_blockUsed = 0;
    }
    std::memcpy(m_blocks.back().get() + m_blockUsed, text.utf16(), size_t(length) * 2);
    const quint32 index = quint32(m_entries.size());
    m_entries.push_back({quint32(m_blocks.size() - 1), m_blockUsed, length});
    m_blockUsed += length;
    m_table[slot] = index + 1;
    // At most half of the slots stay filled, so each probe meets a free slot and ends.
    if (m_entries.size() * 2 > m_table.size())
        grow();
    return index;
}

void TsstStrings::WriteSST(RecordStream& out) const
{
    Body body(kMaxRecordBody);
    body.u32(m_total).u32(quint32(m_entries.size()));
    quint16 id = ridSst;
    auto close = [&] {
        out.record(id, body);
        body.clear();
        id = ridContinue;
    };
    for (quint32 i = 0; i < m_entries.size(); ++i) {
        const QStringView s = at(i);
        const qsizetype size = 2 * s.size() + 3;
        if (body.size() + size > kMaxRecordBody && body.size() > 0)
            close();
        body.u16(int(s.size())).u8(1);
        if (size <= kMaxRecordBody) {
            body.utf16(s);
            continue;
        }
        // Too long for one record: whole characters per piece.
        qsizetype done = 0;
        // Such a string starts a fresh record, as close() has just run. Count and flag take 3
        // bytes there; later pieces spend 1 on the flag.
        qsizetype room = (kMaxRecordBody - 3) / 2;
        while (s.size() - done > room) {
            body.utf16(s.sliced(done, room));
            done += room;
            close();
            body.u8(1);
            room = (kMaxRecordBody - 1) / 2;
        }
        body.utf16(s.sliced(done));
    }
    close();
}

qint64 TsstStrings::byteSize() const
{
    // Running the real writer keeps this size equal to what WriteSST puts out.
    RecordStream counter{RecordStream::CountOnly{}};
    WriteSST(counter);
    return counter.pos();
}

} // namespace calvenor::exporter::xls
