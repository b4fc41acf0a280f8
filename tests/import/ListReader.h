#pragma once

#include "import/Importer.h"

#include <QList>
#include <QStringList>

namespace calvenor::importer::test {

// Rows of texts from lines of comma-separated values ("1,a").
inline QList<QStringList> splitRows(std::initializer_list<const char*> lines)
{
    QList<QStringList> rows;
    for (const char* line : lines)
        rows.append(QString::fromUtf8(line).split(QLatin1Char(',')));
    return rows;
}

// Rows 1..n holding just their number.
inline QList<QStringList> numberedRows(int n)
{
    QList<QStringList> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({QString::number(i)});
    return rows;
}

// A reader over rows held in memory: map values are column numbers from 1, the value "<NULL>"
// is a NULL, and the row "THROW" makes fillRow fail. It imports through the same run as every file
// reader.
class ListReader : public Importer
{
public:
    explicit ListReader(QList<QStringList> rows = {}) : m_rows(std::move(rows))
    {
        setFileName(QStringLiteral(CALVENOR_FIXTURES_DIR));
    }
    void setRows(QList<QStringList> rows) { m_rows = std::move(rows); }
    int closed = 0;

protected:
    void openSource() override { m_pos = 0; }
    bool hasMoreRows() override { return m_pos < m_rows.size(); }
    bool skipCurrentRow() override { return false; }
    void fillRow() override
    {
        const QStringList& source = m_rows[m_pos];
        if (source.value(0) == QLatin1String("THROW"))
            throw ImportError(QStringLiteral("cannot read row %1").arg(m_pos + 1));
        ImportRow& row = importRow();
        row.clearValues();
        for (int k = 0; k < map().size() && k < row.count(); ++k) {
            const QString value = source.value(mapValue(map()[k]).toInt() - 1);
            if (value == QLatin1String("<NULL>")) // a source's NULL, as typed files give it
                row[k].isNull = true;
            else
                row.setValueAt(k, value);
        }
        for (int i = 0; i < row.count(); ++i)
            applyFieldFormat(row[i]);
    }
    void nextRow() override { ++m_pos; }
    void closeSource() override
    {
        ++closed;
        commitOnClose();
    }

private:
    QList<QStringList> m_rows;
    int m_pos = 0;
};

} // namespace calvenor::importer::test
