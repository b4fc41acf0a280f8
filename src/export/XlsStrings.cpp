#include "export/XlsStrings.h"

#include "export/XlsRecords.h"

namespace calvenor::exporter::xls {

quint32 TsstStrings::AddString(const QString& text)
{
    ++m_total;
    const auto it = m_index.constFind(text);
    if (it != m_index.constEnd())
        return it.value();
    const quint32 index = quint32(m_strings.size());
    m_strings.push_back(text);
    m_index.insert(text, index);
    return index;
}

void TsstStrings::WriteSST(RecordStream& out) const
{
    Body body(kMaxRecordBody);
    body.u32(m_total).u32(quint32(m_strings.size()));
    quint16 id = ridSst;
    auto close = [&] {
        out.record(id, body);
        body.clear();
        id = ridContinue;
    };
    for (const QString& s : m_strings) {
        const qsizetype size = 2 * s.size() + 3;
        if (body.size() + size > kMaxRecordBody && body.size() > 0)
            close();
        body.u16(int(s.size())).u8(1);
        if (size <= kMaxRecordBody) {
            body.utf16(s);
            continue;
        }
        // Too long for one record: whole characters per piece.
        qsizetype at = 0;
        qsizetype room = (kMaxRecordBody - 3) / 2;
        while (s.size() - at > room) {
            body.utf16(QStringView(s).sliced(at, room));
            at += room;
            close();
            body.u8(1);
            room = (kMaxRecordBody - 1) / 2;
        }
        body.utf16(QStringView(s).sliced(at));
    }
    close();
}

} // namespace calvenor::exporter::xls
