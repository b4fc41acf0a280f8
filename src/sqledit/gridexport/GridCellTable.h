#pragma once

#include "sqledit/gridexport/GridExportProvider.h"

#include <QList>

#include <memory>
#include <vector>

namespace calvenor::sqledit {

// The in-memory cell table the HTML, XML and text writers share: values, styles, merged areas
// and nested tables per cell; column widths and row heights.
class GridCellTable : public GridExportProvider, public GridCellCache
{
public:
    enum class Kind
    {
        None = 0,
        Text8 = 1,
        Text16 = 2,
        Double = 3,
        Integer = 4
    };

    struct Cell
    {
        std::shared_ptr<GridExportProvider> cache;
        QByteArray data; // 8-bit text, UTF-16 bytes, double or integer bytes
        bool hasData = false;
        Kind kind = Kind::None;
        int style = -1;
        bool hidden = false;
        bool merged = false;
        int colSpan = 1;
        int rowSpan = 1;
    };

    explicit GridCellTable(QString fileName);
    ~GridCellTable() override;

    const GridCellStyle* cellStyleAt(int col, int row) override;
    const GridCellStyle& styleAt(int index) override;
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

    GridCellCache* cellCache() override { return this; }
    void writeStyles(QIODevice&) override {}
    void clearCellCache(int col, int row) override;
    void setCellCache(int col, int row, std::shared_ptr<GridExportProvider> cache) override;

    int columnCount() const { return m_cols; }
    int rowCount() const { return m_rows; }
    const Cell& cell(int col, int row) const { return m_cells[index(col, row)]; }
    int columnWidth(int col) const { return m_widths[size_t(col)]; }
    const GridCellStyle& baseStyle() const { return m_base; }
    // A cell's value as text: `floats` formats doubles (the locale's general format).
    QString valueText(const Cell& cell) const;

protected:
    size_t index(int col, int row) const { return size_t(col) * size_t(m_rows) + size_t(row); }
    Cell& checkedCell(int col, int row);
    void checkStyleIndex(int index) const;

private:
    int m_cols = 0;
    int m_rows = 0;
    std::vector<Cell> m_cells;
    std::vector<int> m_widths;
    std::vector<int> m_heights;
    GridCellStyle m_base;
    QList<std::shared_ptr<GridExportProvider>> m_caches;
};

// The page: <HTML> with a CSS class per style and the table.
class GridHtmlWriter : public GridCellTable
{
public:
    using GridCellTable::GridCellTable;
    void writeOutput() override;
    void writeBody(QIODevice& out) override;
    void writeStyles(QIODevice& out) override;
    // The CSS of one style (".StyleN {…}" holds it).
    static QByteArray styleCss(const GridCellStyle& style);
    static QByteArray cellText(const GridCellTable& table, const Cell& cell);
};

// The XML document (CACHE with TITLE, STYLES and LINES) and its stylesheet beside it.
class GridXmlWriter : public GridCellTable
{
public:
    using GridCellTable::GridCellTable;
    void writeOutput() override;
    void writeBody(QIODevice& out) override;
    void writeStyles(QIODevice& out) override;
    // The stylesheet's path for an output file: directory + the name with every character other
    // than blank, "-", digits, letters and "_" made "_", + ".xsl".
    static QString stylesheetPath(const QString& fileName);
    static QByteArray stylesheet();

private:
    void prepass();
    QString m_sheetName = QStringLiteral("_");
    bool m_prepass = true;
};

// Plain text: a fixed-width table, or separated values with texts around each.
class GridTextWriter : public GridCellTable, public GridSeparatorReceiver
{
public:
    using GridCellTable::GridCellTable;
    void writeOutput() override;
    void writeBody(QIODevice& out) override;
    GridSeparatorReceiver* separatorReceiver() override { return this; }
    void addSeparator(const QString& text) override;

private:
    QString cellText(const Cell& cell) const;
    QString m_separator;
    QString m_begin;
    QString m_end;
    int m_separators = 0;
};

} // namespace calvenor::sqledit
