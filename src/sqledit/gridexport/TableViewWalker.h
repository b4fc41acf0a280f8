#pragma once

#include "sqledit/gridexport/GridViewWalker.h"

namespace calvenor::sqledit {

// The walker of a table view: output columns from the header geometry and the grouping indent;
// header, data rows, group rows, previews, group footers and the footer, in the order shown.
class TableViewWalker : public GridViewWalker
{
public:
    using GridViewWalker::GridViewWalker;

    struct MapItem
    {
        int viewColumn = 0;
        int first = 0;
        int span = 1;
        QString caption;
    };

    void prepare() override;
    void execute() override;

    // Output column widths and the header items (built by prepare()).
    const std::vector<int>& columnWidths() const { return m_widths; }
    const std::vector<MapItem>& headerItems() const { return m_items; }
    // The lines the export writes for the rows it exports.
    virtual int rowCount() const;

protected:
    enum class LineKind
    {
        Header,
        Record,
        Footer,
        GroupFooter
    };

    virtual int linesPerRecord() const { return 1; }
    // Lines above the first row: the header (and band headers).
    virtual int headerLines() const;
    virtual void writeHeaderArea(int& r);
    virtual bool hasContent() const { return m_view.columnCount() > 0; }
    virtual void buildColumnMap();
    void addBoundary(int x);
    int columnAt(int pixel) const;
    void exportRows();
    void pickRows();
    virtual void writeLine(LineKind kind, int r, int row = -1, int level = 0);
    void indentCells(int r, int n, int row);
    void previewLine(int& r, int row, int level);
    void masterPreviewLine(int& r, int row, int level);
    void flushGroupFooters(int& r, int remaining);
    GridCellStyle gridLineBorders(GridCellStyle style) const;
    GridCellStyle cellStyle(int row, int viewColumn) const;
    GridCellStyle previewStyle(int row) const;
    bool previewShown() const;
    void putArea(int col, int r, int width, const GridCellStyle& style, const QString& text,
                 const QVariant& value, bool useValue);

    std::vector<int> m_widths;
    std::vector<MapItem> m_items;
    std::vector<int> m_rows;                           // the rows to export
    std::vector<std::pair<int, int>> m_pendingFooters; // level, row
    int m_tableRows = 0;
};

} // namespace calvenor::sqledit
