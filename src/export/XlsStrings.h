#pragma once

#include <QHash>
#include <QString>

#include <vector>

namespace calvenor::exporter::xls {

class RecordStream;

// The shared string table of a workbook: every distinct text once, in the order first seen,
// found again through a hash table. Written as one SST record with CONTINUE records.
class TsstStrings
{
public:
    // The index of `text`, added when new. Matching is exact (case-sensitive).
    quint32 AddString(const QString& text);
    quint32 totalCount() const { return m_total; }
    quint32 distinctCount() const { return quint32(m_strings.size()); }
    const QString& at(quint32 index) const { return m_strings[index]; }

    // Each string is count (16 bits), flags 1 (UTF-16) and its characters; a string that does
    // not fit the rest of a record moves whole into the next one; a string longer than a record
    // is cut at whole characters, each further piece starting with the flag byte 1.
    void WriteSST(RecordStream& out) const;

private:
    QHash<QString, quint32> m_index;
    std::vector<QString> m_strings;
    quint32 m_total = 0;
};

} // namespace calvenor::exporter::xls
