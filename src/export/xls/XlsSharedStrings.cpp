/*
 * Collects the texts of a workbook's cells, each distinct one once, and writes them as the shared
 * string table. addString hashes a text and probes the table for an equal one; a new text is
 * packed into the last block and described by an Entry. The table holds only indexes, so grow can
 * rebuild it from the entries. writeSST goes through the entries in order, which makes the index
 * from addString the text's position in the written table.
 */
#include "export/xls/XlsSharedStrings.h"

#include "export/xls/XlsRecords.h"

#include <QtEndian>

#include <cstring>

namespace calvenor::exporter::xls {

namespace {

constexpr quint32 kBlockBytes = 65536;

// FNV-1a over the UTF-16 code units, the same for either way a text is kept.
struct Fnv
{
    size_t h = 14695981039346656037ULL;
    void add(char16_t c)
    {
        h = (h ^ (c & 0xff)) * 1099511628211ULL;
        h = (h ^ (c >> 8)) * 1099511628211ULL;
    }
};

size_t hashText(QStringView text)
{
    Fnv f;
    for (QChar c : text)
        f.add(c.unicode());
    return f.h;
}

bool isLatin1(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() > 0xff)
            return false;
    return true;
}

} // namespace

// The number of slots must be a power of two, because a hash is reduced with size - 1 as a mask;
// grow doubles it and so keeps this true.
XlsSharedStrings::XlsSharedStrings() : m_table(1024, 0) {}

XlsSharedStrings::~XlsSharedStrings() = default;

QString XlsSharedStrings::at(quint32 index) const
{
    const Entry& e = m_entries[index];
    if (!e.wide)
        return QString::fromLatin1(bytesOf(e), e.length);
    QString s(e.length, Qt::Uninitialized);
    std::memcpy(s.data(), bytesOf(e), size_t(e.length) * 2);
    return s;
}

bool XlsSharedStrings::equals(const Entry& e, QStringView text) const
{
    if (e.length != quint32(text.size()))
        return false;
    if (e.wide)
        return std::memcmp(bytesOf(e), text.utf16(), size_t(e.length) * 2) == 0;
    // Read as unsigned, a byte such as 0xE9 compares equal to its code unit; a signed char would
    // be negative.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytesOf(e));
    for (quint32 i = 0; i < e.length; ++i)
        if (text[i].unicode() != b[i])
            return false;
    return true;
}

// Packed bytes are widened before hashing so that the result equals hashText of the same text. If
// the two differed, a text would no longer be found after grow and would be added again.
size_t XlsSharedStrings::hashOf(const Entry& e) const
{
    Fnv f;
    const char* p = bytesOf(e);
    for (quint32 i = 0; i < e.length; ++i)
        f.add(e.wide ? char16_t(qFromUnaligned<char16_t>(p + 2 * i)) : char16_t(quint8(p[i])));
    return f.h;
}

void XlsSharedStrings::grow()
{
    std::vector<quint32> table(m_table.size() * 2, 0);
    const size_t mask = table.size() - 1;
    // The entries are distinct, so the first free slot will do and no texts are compared.
    for (quint32 i = 0; i < m_entries.size(); ++i) {
        size_t slot = hashOf(m_entries[i]) & mask;
        while (table[slot])
            slot = (slot + 1) & mask;
        table[slot] = i + 1;
    }
    m_table.swap(table);
}

quint32 XlsSharedStrings::addString(QStringView text)
{
    // Repeats count too: adding "a", "b", "a" returns 0, 1, 0 and leaves a total of 3 with 2
    // distinct texts.
    ++m_total;
    const size_t mask = m_table.size() - 1;
    size_t slot = hashText(text) & mask;
    // Probing ends at an equal text or a free slot, and a free slot exists because the table is
    // kept at most three quarters full.
    while (const quint32 held = m_table[slot]) {
        if (equals(m_entries[held - 1], text))
            return held - 1;
        slot = (slot + 1) & mask;
    }
    const quint32 length = quint32(text.size());
    const bool wide = !isLatin1(text);
    const quint32 bytes = wide ? 2 * length : length;
    // A text lies within one block. With 65000 bytes used, 600 more would pass 65536, so a new
    // block is begun and the rest of the old one stays unused; a text of 70000 bytes gets a block
    // of its own size.
    if (m_blocks.empty() || m_blockUsed + bytes > m_blockSize) {
        m_blockSize = qMax(kBlockBytes, bytes);
        m_blocks.push_back(std::make_unique<char[]>(m_blockSize));
        m_blockUsed = 0;
    }
    char* to = m_blocks.back().get() + m_blockUsed;
    if (wide) {
        std::memcpy(to, text.utf16(), bytes);
    } else {
        for (quint32 i = 0; i < length; ++i)
            to[i] = char(text[i].unicode());
    }
    const quint32 index = quint32(m_entries.size());
    m_entries.push_back({quint32(m_blocks.size() - 1), m_blockUsed, length, wide});
    m_blockUsed += bytes;
    m_table[slot] = index + 1;
    // At most three quarters full.
    if (m_entries.size() * 4 > m_table.size() * 3)
        grow();
    return index;
}

void XlsSharedStrings::writeSST(RecordStream& out) const
{
    Body body(kMaxRecordBody);
    body.u32(m_total).u32(quint32(m_entries.size()));
    quint16 id = ridSst;
    auto close = [&] {
        out.record(id, body);
        body.clear();
        id = ridContinue;
    };
    QString wide;
    for (const Entry& e : m_entries) {
        // Latin-1 texts are widened one at a time as they are written.
        QStringView s;
        if (e.wide) {
            s = QStringView(reinterpret_cast<const char16_t*>(bytesOf(e)), e.length);
        } else {
            wide = QString::fromLatin1(bytesOf(e), e.length);
            s = wide;
        }
        // The 3 extra bytes are the 16-bit count and the flag byte.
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
        // A string this long finds the body empty, since anything pending was closed above. The
        // first piece holds (8224 - 3) / 2 = 4110 characters and the later ones 4111, as they
        // repeat only the flag: 10000 characters are cut into 4110, 4111 and 1779.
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
    // With no texts at all this still writes one record holding the two counts.
    close();
}

// Runs the whole of writeSST against a counting stream, so record heads are included and each call
// costs a full pass.
qint64 XlsSharedStrings::byteSize() const
{
    RecordStream counter{RecordStream::CountOnly{}};
    writeSST(counter);
    return counter.pos();
}

} // namespace calvenor::exporter::xls
