#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace calvenor::exporter {

// One value of the current row.
struct ExportCell
{
    QString name;
    QString value;
    int columnIndex = -1;
    bool isNull = false;
};

// The current row: one value per column, found by position or by name.
class ExportRow
{
public:
    int count() const { return int(m_cols.size()); }
    ExportCell& operator[](int i) { return m_cols[i]; }
    const ExportCell& operator[](int i) const { return m_cols[i]; }
    // position of the value named `name` (any case), or -1.
    int indexOf(const QString& name) const;
    QString value(const QString& name) const;
    // Sets the value of `name` as it is; a name not in the row is ignored.
    void setValue(const QString& name, const QString& value);
    void add(const QString& name, int columnIndex);
    void remove(int i);
    void clear();

private:
    QList<ExportCell> m_cols;
    QHash<QString, int> m_index; // lower-case name -> first position
};

} // namespace calvenor::exporter
