#pragma once

#include "export/ExportColumn.h"

#include <QList>

namespace calvenor::exporter {

struct ColumnSettings;

// The columns of a run in the order they are written.
class ExportColumns
{
public:
    // Clears and refills the list; BLOB columns only when named or `allowBlobs`.
    void build(const ColumnSettings& settings, bool allowBlobs);
    void clear() { m_items.clear(); }
    int count() const { return int(m_items.size()); }
    ExportColumn& operator[](int i) { return m_items[i]; }
    const ExportColumn& operator[](int i) const { return m_items[i]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    // position of the column named `name` (any case), or -1.
    int indexOf(const QString& name) const;
    bool hasBlob() const;
    void resetWriterSlots();

private:
    QList<ExportColumn> m_items;
};

} // namespace calvenor::exporter
