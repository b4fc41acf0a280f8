#pragma once

#include "import/Importer.h"
#include "import/readers/xls/RangeMap.h"
#include "import/readers/xls/Workbook.h"

#include <memory>
#include <vector>

namespace calvenor::importer {

// Imports an Excel 97-2003 workbook. Each map value is a range map ("[SALES]A2-A100;B2-COLFINISH;")
// whose cells feed that destination column, one value per imported row; a range without a sheet
// reads the first worksheet. Values come typed (Workbook::appendCellValue): numbers, dates, times
// and booleans as values of their kind, never through the import's text formats; formulas give
// their cached value.
class XlsImporter : public Importer
{
    Q_OBJECT
public:
    // How many rows a run has when the fields give different numbers of values.
    enum class RangeRows
    {
        Longest, // as many as the field with the most values; shorter ones give empty values
        Shortest
    };

    explicit XlsImporter(QObject* parent = nullptr);
    ~XlsImporter() override;

    // Columns of every sheet skipped from the left (rows: skipFirstRows()).
    int skipFirstCols() const { return m_skipFirstCols; }
    void setSkipFirstCols(int n) { m_skipFirstCols = n; }
    RangeRows importRange() const { return m_importRange; }
    void setImportRange(RangeRows r) { m_importRange = r; }

    void readTemplate(IniFile& ini) override;
    void writeTemplate(IniFile& ini) override;

protected:
    void prepareImport() override;
    void openSource() override;
    bool hasMoreRows() override { return m_current <= m_last; }
    bool skipCurrentRow() override { return false; }
    void fillRow() override;
    void nextRow() override { ++m_current; }
    void finishImport() override;

private:
    void release();

    int m_skipFirstCols = 0;
    RangeRows m_importRange = RangeRows::Longest;
    std::unique_ptr<xls::Workbook> m_workbook;
    std::unique_ptr<xls::RangeMaps> m_maps;
    QStringList m_mapNames;         // map line names, in map order
    std::vector<int> m_columnLines; // per import row column: its map line, or -1
    std::vector<int> m_lineTargets; // per map line: where the import row takes its value
    int m_last = -1;
    int m_current = 0;
};

} // namespace calvenor::importer
