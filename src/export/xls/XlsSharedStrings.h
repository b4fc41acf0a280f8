#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace calvenor::exporter::xls {

class RecordStream;

// The shared string table of a workbook: every distinct text once, in the order first seen.
// The texts are kept packed in large blocks (one byte a character when they are Latin-1) and
// found again through an open-addressing hash table of their indexes, so that a string costs
// little more than its characters.
class XlsSharedStrings
{
public:
    XlsSharedStrings();
    ~XlsSharedStrings();
    XlsSharedStrings(const XlsSharedStrings&) = delete;
    XlsSharedStrings& operator=(const XlsSharedStrings&) = delete;

    // The index of `text`, added when new. Matching is exact (case-sensitive).
    quint32 addString(QStringView text);
    quint32 totalCount() const { return m_total; }
    quint32 distinctCount() const { return quint32(m_entries.size()); }
    QString at(quint32 index) const;

    // Each string is count (16 bits), flags 1 (UTF-16) and its characters; a string that does
    // not fit the rest of a record moves whole into the next one; a string longer than a record
    // is cut at whole characters, each further piece starting with the flag byte 1.
    void writeSST(RecordStream& out) const;
    // The bytes writeSST writes.
    qint64 byteSize() const;

private:
    struct Entry
    {
        quint32 block;
        quint32 offset; // bytes
        quint32 length; // characters
        bool wide;      // UTF-16, else Latin-1
    };
    void grow();
    bool equals(const Entry& e, QStringView text) const;
    size_t hashOf(const Entry& e) const;
    const char* bytesOf(const Entry& e) const { return m_blocks[e.block].get() + e.offset; }

    std::vector<std::unique_ptr<char[]>> m_blocks;
    quint32 m_blockUsed = 0;
    quint32 m_blockSize = 0;
    std::vector<Entry> m_entries;
    std::vector<quint32> m_table; // index + 1, 0 for a free slot
    quint32 m_total = 0;
};

} // namespace calvenor::exporter::xls
