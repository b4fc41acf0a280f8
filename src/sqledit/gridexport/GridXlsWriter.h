#pragma once

#include "sqledit/gridexport/GridExportProvider.h"

#include <QList>
#include <QPoint>

#include <array>
#include <memory>
#include <vector>

class QSaveFile;

namespace calvenor::sqledit {

// The grid's Excel writer: one worksheet (BIFF8) built in memory and written at writeOutput() as
// the "Workbook" stream of a compound file. The file is written under a temporary name and takes
// its own name only when complete. A grid larger than a sheet (256 columns, 65536 rows) or a text
// longer than 4096 characters is refused with an error before anything is written.
class GridXlsWriter : public GridExportProvider
{
public:
    explicit GridXlsWriter(QString fileName);
    ~GridXlsWriter() override;

    void writeOutput() override;
    const GridCellStyle* cellStyleAt(int col, int row) override;
    void putDouble(int col, int row, double value) override;
    void putInteger(int col, int row, qint32 value) override;
    void putText(int col, int row, const QByteArray& text) override;
    void putWideText(int col, int row, const QString& text) override;
    void applyStyleIndex(int col, int row, int index) override;
    void copyCellStyle(int col, int row, int srcCol, int srcRow) override;
    void styleArea(int col, int row, int height, int width, int index) override;
    void mergeArea(int col, int row, int height, int width) override;
    void putValue(int col, int row, const QVariant& value) override;
    void setColSize(int col, int width) override;
    void setBaseStyle(const GridCellStyle& style) override;
    void setTableSize(int cols, int rows, bool showLines) override;
    void setRowSize(int row, int height) override;

    // The Workbook stream as writeOutput() writes it (for tests), and its length as computed
    // from the parts before writing.
    QByteArray workbookStream();
    qint64 computedStreamLength();

    // Vertical pixels per inch / 96, at least 1 (set once by the window side).
    static void setScreenScale(double scale);
    static double screenScale();

    struct Cell
    {
        quint16 type = 0x0201; // record type; 0x1000..0x1003 date, date only, time, currency
        bool merged = false;
        int xf = 16; // style index + 16 until the XFs are resolved
        double number = 0;
        bool flag = false;
        QByteArray text; // LABEL: characters; flags in textWide
        bool textWide = false;
        quint32 sst = 0;
    };

private:
    bool inside(int col, int row) const
    {
        return col >= 0 && row >= 0 && col < m_cols && row < m_rows;
    }
    Cell* cellAt(int col, int row);
    void checkSize() const;
    void putLabel(int col, int row, const QString& text, bool wide);
    void putShared(int col, int row, const QString& text);
    void putDate(int col, int row, double serial, quint16 kind);
    int paletteIndex(ExportRgb color, int use);
    int makeFont(const GridCellStyle& style);
    int makeXf(const GridCellStyle& style, const Cell& cell, bool merged);
    void resolveXfs();
    QByteArray buildStream();

    std::unique_ptr<QSaveFile> m_file;
    QString m_sheetName;
    int m_cols = -1;
    int m_rows = -1;
    bool m_showLines = false;
    std::vector<Cell> m_cells;
    std::vector<QByteArray> m_fonts;
    std::vector<QByteArray> m_xfs;
    std::vector<std::pair<int, QByteArray>> m_colInfo; // column, body
    std::vector<QByteArray> m_rowInfo;
    std::vector<std::array<int, 4>> m_ranges; // first row, last row, first col, last col
    std::vector<std::array<int, 4>> m_styledRanges;
    std::vector<QByteArray> m_sstBlocks;
    std::vector<std::pair<int, int>> m_sstPlaces; // block, offset in its body
    quint32 m_sstCount = 0;
    std::array<ExportRgb, 56> m_palette{};
    int m_cursor = 55;
    QList<QPoint> m_longTexts;
    bool m_resolved = false;
};

} // namespace calvenor::sqledit
